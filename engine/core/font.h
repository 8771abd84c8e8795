// The Font record: a font object and the sprite its texts are drawn through.
#pragma once

#include "platform/d3dx9.h"

// The first field is the font object, so that a Font handle reads it
// straight through.
struct Font {
    ID3DXFont* font;
    ID3DXSprite* sprite;
    D3DXFONT_DESCA description;
};

// A Font whose font or sprite could not be made draws nothing: the text
// commands and device recovery pass it by.
inline bool FontUsable(const Font* font) { return font && font->font && font->sprite; }
