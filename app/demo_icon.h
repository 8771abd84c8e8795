// The demo's own icon for its window: the picture of packaging/icons,
// compiled into the program so that a window started from anywhere shows it.
#pragma once

#include <cstdint>
#include <vector>

struct DemoIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // width * height pixels, top row first
};

// The embedded picture decoded; empty (0 x 0) if it cannot be.
DemoIcon LoadDemoIcon();
