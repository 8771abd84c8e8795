#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"

namespace {

constexpr int kAlignRight = 1;
constexpr int kAlignCentre = 2;

// Rounds to the nearest integer, halves to the even neighbour.
std::int32_t RoundEven(double value) { return std::int32_t(std::nearbyint(value)); }

// The Font a text is queued for, with the FontList cursor index to return
// to afterwards. Null when there is none.
Font* ChooseFont(ObjectList<Font>& fonts, ObjectHandle handle, int* returnIndex) {
    if (handle == 0) {
        *returnIndex = 0;
        return fonts.Current();
    }
    *returnIndex = fonts.CursorIndex();
    fonts.Rewind();
    Font* chosen = nullptr;
    for (Font* f = fonts.Advance(); f; f = fonts.Advance()) {
        chosen = f;
        if (HandleOf(f) == handle) break;
    }
    // No match: the walk ended on the last Font, which is used.
    return chosen;
}

int MeasureWidth(Font& font, const std::string& text) {
    RECT rect{0, 0, 0, 0};
    font.font->DrawTextA(nullptr, text.c_str(), -1, &rect, DT_CALCRECT, 0xFF000000u);
    return rect.right;
}

void Align(TextItem& item, int x, int width, int alignment) {
    const double scaled = double(width) * double(item.scaleX);
    if (alignment == kAlignRight) {
        item.drawFormat = std::int32_t(DT_RIGHT);
        item.x = RoundEven(double(x) - scaled);
        item.pivotX = RoundEven(scaled);
    } else if (alignment == kAlignCentre) {
        item.drawFormat = std::int32_t(DT_CENTER);
        item.x = RoundEven(double(x) - scaled / 2.0);
        item.pivotX = RoundEven(scaled / 2.0);
    } else {
        item.drawFormat = 0;
        item.x = x;
        item.pivotX = 0;
    }
}

}  // namespace

int QueueText(int x, int y, const char* text) {
    const EngineRecord& e = EngineState;
    QueueTextEx(x, y, text, e.TextFont, e.TextColor, e.TextAlignment, e.TextAngle);
    return 0;
}

int QueueTextEx(int x, int y, const char* text, ObjectHandle font, std::uint32_t color, int alignment, float angle) {
    EngineRecord& e = EngineState;
    std::string copy(text ? text : "");
    if (copy.empty() || e.DeviceLost != S_OK || !e.FontList || !e.TextItemList) return 0;

    ObjectList<Font>& fonts = *e.FontList;
    int returnIndex = 0;
    Font* chosen = ChooseFont(fonts, font, &returnIndex);
    if (!FontUsable(chosen)) {
        // Nothing can measure or draw this text.
        if (font != 0) fonts.SeekIndex(returnIndex);
        return 0;
    }

    TextItem* item = e.TextItemList->InsertAfterCursor();
    item->angle = float(double(angle) * kDegreeFactor);
    item->scaleX = e.TextScaleX;
    item->scaleY = e.TextScaleY;
    item->depth = e.TextDepth;
    Align(*item, x, MeasureWidth(*chosen, copy), alignment);
    item->y = y;
    item->color = color;
    item->text = std::move(copy);
    item->font = HandleOf(chosen);

    fonts.SeekIndex(returnIndex);
    return 1;
}

namespace {

void DrawItemsOf(Font& font, ObjectList<TextItem>& items) {
    const ObjectHandle handle = HandleOf(&font);
    items.Rewind();
    for (TextItem* item = items.Advance(); item;) {
        if (item->font != handle) {
            item = items.Advance();
            continue;
        }
        const D3DXVECTOR2 scaling{item->scaleX, item->scaleY};
        const D3DXVECTOR2 pivot{float(item->pivotX), 0.0f};
        const D3DXVECTOR2 translation{float(item->x), float(item->y)};
        D3DXMATRIX transform;
        D3DXMatrixTransformation2D(&transform, nullptr, 0.0f, &scaling, &pivot, item->angle, &translation);
        transform._43 = item->depth;
        font.sprite->SetTransform(&transform);
        font.font->DrawTextA(font.sprite, item->text.c_str(), -1, nullptr, DWORD(item->drawFormat), item->color);
        // Removing moves the cursor back one (or unsets it at the head), so
        // the next Advance reaches the item after this one.
        items.RemoveAtCursor(false);
        item = items.Advance();
    }
}

}  // namespace

int DrawTextItems() {
    EngineRecord& e = EngineState;
    ObjectList<Font>& fonts = *e.FontList;
    fonts.Rewind();
    for (Font* font = fonts.Advance(); font; font = fonts.Advance()) {
        if (!FontUsable(font)) continue;
        font->sprite->Begin(D3DXSPRITE_ALPHABLEND);
        DrawItemsOf(*font, *e.TextItemList);
        font->sprite->End();
    }
    fonts.SeekIndex(0);
    return 0;
}

ObjectHandle AddFont(const char* faceName, int height, int weight, int italic) {
    EngineRecord& e = EngineState;
    if (!DisplayOpen() || height <= 0) return 0;
    ObjectList<Font>& fonts = *e.FontList;
    // Appended, with the cursor put back: the current Font stays current.
    const int current = fonts.CursorIndex();
    fonts.SeekIndex(fonts.Count() - 1);
    Font* font = fonts.InsertAfterCursor();
    D3DXFONT_DESCA& desc = font->description;
    desc.Height = height;
    desc.Weight = UINT(std::clamp(weight, 0, 1000));
    desc.Italic = italic ? TRUE : FALSE;
    desc.CharSet = DEFAULT_CHARSET;
    desc.OutputPrecision = OUT_TT_PRECIS;
    desc.Quality = DEFAULT_QUALITY;
    desc.PitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    if (faceName) std::strncpy(desc.FaceName, faceName, LF_FACESIZE - 1);

    if (D3DXCreateSprite(e.Device, &font->sprite) != S_OK) font->sprite = nullptr;
    if (D3DXCreateFontIndirectA(e.Device, &desc, &font->font) != S_OK) font->font = nullptr;
    if (!FontUsable(font)) {
        // Unlike the default Font, which stays to keep its place as the
        // first, a Font that cannot draw is not kept.
        if (font->sprite) font->sprite->Release();
        if (font->font) font->font->Release();
        fonts.RemoveAtCursor(false);
        fonts.SeekIndex(current);
        return 0;
    }
    fonts.SeekIndex(current);
    return HandleOf(font);
}
