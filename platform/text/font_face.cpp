/*
 * Wraps one FreeType library and one face per FontFace. Open walks the candidates with a single
 * library and keeps the first scalable face that SetSize can size. SetSize turns the Windows
 * height and width into em sizes, takes the ascent and line height from the face's vertical
 * metrics, and decides on synthetic emboldening and slanting. Render loads a glyph, applies those
 * synthetic styles, rasterises it and copies the bitmap as 8-bit coverage; GlyphIndex and Kerning
 * read the sized face directly. Open returns only faces that SetSize has accepted.
 */
#include "platform/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::text {
namespace {

// A cell height in pixels, used when Height is 0.
constexpr double kDefaultCellHeight = 12.0;
// Keeps one glyph within what an atlas page can hold.
constexpr double kMaxEmPixels = 1024.0;

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// 26.6 fixed point has 64 units a pixel, rounded to the nearest: 96 is 1.5 and rounds to 2.
int WholePixels(FT_Pos pos26_6) { return int(std::lround(double(pos26_6) / 64.0)); }

// Windows measures a cell from the OS/2 table's win metrics; faces without
// one (Type 1) use their ascender and descender.
struct VerticalMetrics {
    double ascent, cell;
};

VerticalMetrics VerticalMetricsOf(FT_Face face, const TT_OS2* os2) {
    double ascent = face->ascender, descent = -double(face->descender);
    // Version 0xFFFF marks an OS/2 table the face does not actually have, so its values are not
    // used.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    // Faces with no usable vertical metrics get an ascent of 0.8 em and a cell of one em.
    if (ascent + descent <= 0) return {0.8 * face->units_per_EM, double(face->units_per_EM)};
    return {ascent, ascent + descent};
}

int WeightOf(FT_Face face, const TT_OS2* os2) {
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass != 0) return os2->usWeightClass;
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
}

bool CopyCoverage(FT_Library library, const FT_Bitmap& bitmap, GlyphImage* image) {
    const unsigned width = bitmap.width, rows = bitmap.rows;
    image->coverage.assign(size_t(width) * rows, 0);
    if (width == 0 || rows == 0) return true;
    // Fast path: 8-bit grey rows stored top down are copied row by row, dropping any padding the
    // pitch holds beyond width.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256 && bitmap.pitch > 0) {
        for (unsigned y = 0; y < rows; ++y)
            std::memcpy(&image->coverage[size_t(y) * width], bitmap.buffer + size_t(y) * bitmap.pitch, width);
        return true;
    }
    // Monochrome, colour or upward bitmaps: FreeType turns them into one
    // byte a pixel with num_grays levels, top row first.
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const bool ok = FT_Bitmap_Convert(library, &bitmap, &converted, 1) == 0 && converted.num_grays > 1 &&
                    converted.width == width && converted.rows == rows;
    if (ok) {
        // Scales the levels to 0..255: a converted monochrome bitmap has 2 levels, so 1 becomes
        // 255.
        const unsigned levels = converted.num_grays - 1;
        for (unsigned y = 0; y < rows; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const unsigned v = converted.buffer[size_t(y) * converted.pitch + x];
                image->coverage[size_t(y) * width + x] = std::uint8_t(std::min(v, levels) * 255u / levels);
            }
    }
    // Runs on success and failure alike, releasing whatever Convert allocated.
    FT_Bitmap_Done(library, &converted);
    return ok;
}

}  // namespace

struct FontFace::Handles {
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face;  // declared after the library: goes first
};

FontFace::FontFace(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::vector<FaceFile>& candidates, const D3DXFONT_DESCA& desc) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->library.reset(library);

    for (const FaceFile& file : candidates) {
        FT_Face face = nullptr;
        // A face that fails to open is skipped; one that opens but is not scalable still replaces
        // the held face, which frees the previous one.
        if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) continue;
        handles->face.reset(face);
        if (!FT_IS_SCALABLE(face)) continue;
        // handles moves into the trial FontFace and is taken back when sizing fails, so one
        // library serves all candidates and each rejected face is freed by the next reset or when
        // Open returns.
        std::unique_ptr<FontFace> result(new FontFace(std::move(handles)));
        if (result->SetSize(desc)) return result;
        handles = std::move(result->handles_);
    }
    return nullptr;
}

bool FontFace::SetSize(const D3DXFONT_DESCA& desc) {
    const FT_Face face = handles_->face.get();
    if (face->units_per_EM == 0) return false;
    const double unitsPerEm = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const VerticalMetrics metrics = VerticalMetricsOf(face, os2);

    // Positive heights are cells, negative ones characters (em squares).
    double emPixels = desc.Height < 0 ? -double(desc.Height)
                                      : (desc.Height == 0 ? kDefaultCellHeight : double(desc.Height)) *
                                            unitsPerEm / metrics.cell;
    emPixels = std::clamp(emPixels, 1.0, kMaxEmPixels);
    double emPixelsX = emPixels;
    // Width fixes the horizontal em so that xAvgCharWidth becomes Width pixels: Width 8 with
    // xAvgCharWidth 1024 on 2048 units gives 16 pixels.
    if (desc.Width > 0 && os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        emPixelsX = std::clamp(double(desc.Width) * unitsPerEm / os2->xAvgCharWidth, 1.0, kMaxEmPixels);
    // At 72 dpi one point is one pixel, so these 26.6 sizes are pixel sizes.
    if (FT_Set_Char_Size(face, FT_F26Dot6(std::lround(emPixelsX * 64)), FT_F26Dot6(std::lround(emPixels * 64)), 72,
                         72) != 0)
        return false;

    // Ascent and line height follow the vertical em only, so stretching by Width leaves line
    // spacing unchanged.
    const double scale = emPixels / unitsPerEm;
    ascent_ = int(std::lround(metrics.ascent * scale));
    lineHeight_ = std::max(1, int(std::lround(metrics.cell * scale)));
    // A request of 700 on a face of weight class 400 is emboldened; on a face of 600 it is not.
    embolden_ = desc.Weight >= FW_SEMIBOLD && WeightOf(face, os2) < int(FW_SEMIBOLD);
    slant_ = desc.Italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    return true;
}

unsigned FontFace::GlyphIndex(char32_t codePoint) const {
    return FT_Get_Char_Index(handles_->face.get(), FT_ULong(codePoint));
}

int FontFace::Kerning(unsigned left, unsigned right) const {
    const FT_Face face = handles_->face.get();
    // Glyph 0 on either side, as at a line start where previous is 0, gives no kerning.
    if (!FT_HAS_KERNING(face) || left == 0 || right == 0) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return WholePixels(delta.x);
}

bool FontFace::Render(unsigned glyph, GlyphImage* image) const {
    const FT_Face face = handles_->face.get();
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (embolden_) FT_GlyphSlot_Embolden(slot);
    if (slant_) FT_GlyphSlot_Oblique(slot);
    // Slots already holding a bitmap (embedded bitmaps) are used as they are; outlines are
    // rendered to 8-bit grey.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;

    image->width = int(slot->bitmap.width);
    image->height = int(slot->bitmap.rows);
    image->left = slot->bitmap_left;
    image->top = slot->bitmap_top;
    // A negative advance is clamped to 0, so the pen never moves back.
    image->advance = std::max(0, WholePixels(slot->advance.x));
    return CopyCoverage(handles_->library.get(), slot->bitmap, image);
}

}  // namespace platform::text
