/*
 * Turns a font description into fontconfig's ranked list of candidate font files. PatternFor
 * builds a pattern from the family, weight and slant; FindFaces runs the configuration's
 * substitutions and defaults on it, sorts every font the configuration knows against it, and keeps
 * each result's file and face index in that order. The unique_ptr aliases free each fontconfig
 * object on every return path, and a configuration loaded here is dropped when the call ends.
 */
#include "platform/text/face_lookup.h"

#include <cstring>
#include <memory>

#include "platform/system/cp1252.h"

namespace platform::text {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

std::string FamilyOf(const D3DXFONT_DESCA& desc) {
    // FaceName need not be terminated when it fills the array.
    const size_t length = strnlen(desc.FaceName, LF_FACESIZE);
    if (length == 0) return "sans-serif";
    return Cp1252ToUtf8(desc.FaceName, int(length));
}

Pattern PatternFor(const D3DXFONT_DESCA& desc) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return pattern;
    const std::string family = FamilyOf(desc);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FW_* weights are OpenType weight classes; 0 means "don't care".
    const double weight = desc.Weight == 0 ? FC_WEIGHT_REGULAR : FcWeightFromOpenTypeDouble(double(desc.Weight));
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, weight);
    FcPatternAddInteger(pattern.get(), FC_SLANT, desc.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    return pattern;
}

}  // namespace

std::vector<FaceFile> FindFaces(const D3DXFONT_DESCA& desc, FcConfig* config) {
    std::vector<FaceFile> faces;
    Config system;
    if (config == nullptr) {
        system.reset(FcInitLoadConfigAndFonts());
        if (!system) return faces;
        config = system.get();
    }
    Pattern pattern = PatternFor(desc);
    if (!pattern) return faces;
    // Configuration substitution must run before FcDefaultSubstitute and the sort: it applies the
    // configuration's rules, and the defaults then fill only what is still unset.
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return faces;
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    // Untrimmed: a face that adds no characters is still a fallback if the
    // ones before it cannot be loaded.
    FontSet set(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (!set) return faces;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        // Entries without a file name cannot be opened and are skipped; the rest keep the order of
        // the sort.
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
        int index = 0;
        // When an entry has no FC_INDEX, index stays 0, the first face of the file.
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        faces.push_back({reinterpret_cast<const char*>(file), index});
    }
    return faces;
}

}  // namespace platform::text
