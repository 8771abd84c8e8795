// A text waiting for the next text pass.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object_list.h"

struct TextItem {
    std::int32_t x;       // left end, already moved for right and centred alignment
    std::int32_t y;
    std::int32_t pivotX;  // rotation centre in the text's own space
    float scaleX;
    float scaleY;
    float angle;  // radians
    float depth;  // z translation
    std::int32_t drawFormat;
    std::uint32_t color;
    std::string text;  // Windows-1252
    ObjectHandle font;
};
