// Sprite and font stand-ins: they draw nothing and log their calls under
// their own name, so a test sees which font drew what through which sprite.
#include <algorithm>
#include <cstring>

#include "platform/recording/recording_internal.h"

namespace platform::recording {
namespace {

// A null vector logs as "null" instead of being dereferenced.
std::string FormatVectorPointer(const D3DXVECTOR3* v) { return v ? Format(*v) : std::string("null"); }

// Textures made by a recording device carry their log name.
std::string TextureName(IDirect3DTexture9* texture) {
    if (!texture) return "null";
    // Only textures made by a recording device have a log name. Any other texture logs as
    // "texture".
    if (auto* recorded = dynamic_cast<RecordingTexture*>(texture)) return recorded->core.name;
    return "texture";
}

}  // namespace

RecordingSprite::RecordingSprite(std::shared_ptr<CallLog> log, std::string name)
    : log_(std::move(log)), name_(std::move(name)) {
    transform_._11 = transform_._22 = transform_._33 = transform_._44 = 1.0f;
}

unsigned long RecordingSprite::Release() {
    // The sprite keeps its own count apart from ResourceCore. At zero it logs Destroy with its
    // name before deleting itself.
    const unsigned long left = --refs_;
    if (left == 0) {
        log_->Add("Destroy(" + name_ + ")");
        delete this;
    }
    return left;
}

HRESULT RecordingSprite::Begin(DWORD flags) {
    // The call is logged before the check, so a second Begin without End still shows up in the log
    // even though it is refused.
    log_->Add(name_ + ".Begin(" + std::to_string(flags) + ")");
    if (begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    return S_OK;
}

HRESULT RecordingSprite::SetTransform(const D3DXMATRIX* transform) {
    // A null transform is logged as "null" and refused; the stored transform then stays as it was.
    log_->Add(name_ + ".SetTransform(" + (transform ? Format(*transform) : std::string("null")) + ")");
    if (!transform) return D3DERR_INVALIDCALL;
    transform_ = *transform;
    return S_OK;
}

// Reads are not logged; only calls that change or draw appear in the log.
HRESULT RecordingSprite::GetTransform(D3DXMATRIX* transform) {
    if (!transform) return D3DERR_INVALIDCALL;
    *transform = transform_;
    return S_OK;
}

HRESULT RecordingSprite::Draw(IDirect3DTexture9* texture, const RECT* src, const D3DXVECTOR3* center,
                              const D3DXVECTOR3* position, D3DCOLOR color) {
    log_->Add(name_ + ".Draw(" + TextureName(texture) + ", " + FormatRect(src) + ", " + FormatVectorPointer(center) +
              ", " + FormatVectorPointer(position) + ", " + FormatColor(color) + ")");
    // Drawing succeeds only between Begin and End and with a texture. The call is logged either
    // way.
    return begun_ && texture ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingSprite::End() {
    // As with Begin, End is logged before the check, so an End without a Begin is both recorded
    // and refused.
    log_->Add(name_ + ".End()");
    if (!begun_) return D3DERR_INVALIDCALL;
    begun_ = false;
    return S_OK;
}

// OnLostDevice and OnResetDevice only log the call; the sprite keeps its Begin state and transform
// across them.
HRESULT RecordingSprite::OnLostDevice() {
    log_->Add(name_ + ".OnLostDevice()");
    return S_OK;
}

HRESULT RecordingSprite::OnResetDevice() {
    log_->Add(name_ + ".OnResetDevice()");
    return S_OK;
}

unsigned long RecordingFont::Release() {
    // Same counting as the sprite: the Destroy line is logged before the font deletes itself.
    const unsigned long left = --refs_;
    if (left == 0) {
        log_->Add("Destroy(" + name_ + ")");
        delete this;
    }
    return left;
}

INT RecordingFont::DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                             D3DCOLOR color) {
    std::string body;
    // A count longer than the text stops at its terminator.
    if (text) body = count < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<std::size_t>(count)));
    std::string spriteName = "null";
    if (sprite) {
        auto* recorded = dynamic_cast<RecordingSprite*>(sprite);
        // A sprite made by the recording backend is logged under its name; any other sprite logs
        // as "sprite", and no sprite logs as "null".
        spriteName = recorded ? recorded->Name() : "sprite";
    }
    log_->Add(name_ + ".DrawTextA(" + spriteName + ", \"" + body + "\", " + std::to_string(count) + ", " +
              std::to_string(format) + ", " + FormatColor(color) + ")");
    // Null or empty text returns 0 and leaves rect untouched, but the call is still logged.
    if (!text || body.empty()) return 0;

    // Every character is charWidth wide; each line feed starts a new line.
    int lines = 1, longest = 0, current = 0;
    // For example, "ab\ncde" gives 2 lines with the longest at 3 characters. A trailing line feed
    // adds a line, so "ab\n" counts as 2 lines.
    for (char c : body) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    // With lineHeight_ 16 and charWidth_ 8, "ab\ncde" gives height 32. Under DT_CALCRECT the rect
    // becomes 24 wide and 32 tall.
    const int height = lines * lineHeight_;
    // Only right and bottom are written, from the caller's left and top. Without DT_CALCRECT or
    // with a null rect, only the height is returned.
    if ((format & DT_CALCRECT) && rect) {
        rect->right = rect->left + longest * charWidth_;
        rect->bottom = rect->top + height;
    }
    return height;
}

HRESULT RecordingFont::GetDescA(D3DXFONT_DESCA* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DXFONT_DESCA{};
    desc->Height = lineHeight_;
    desc->Width = static_cast<UINT>(charWidth_);
    desc->Weight = FW_NORMAL;
    desc->MipLevels = 1;
    desc->CharSet = DEFAULT_CHARSET;
    desc->OutputPrecision = OUT_TT_PRECIS;
    return S_OK;
}

HRESULT RecordingFont::OnLostDevice() {
    log_->Add(name_ + ".OnLostDevice()");
    return S_OK;
}

HRESULT RecordingFont::OnResetDevice() {
    log_->Add(name_ + ".OnResetDevice()");
    return S_OK;
}

}  // namespace platform::recording
