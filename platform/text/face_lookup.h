// Picks font files for a D3DXFONT_DESCA with fontconfig.
//
// The face name (Windows-1252; empty asks for the default "sans-serif"),
// the weight (FW_* numbers, 0 = normal) and italic go into a fontconfig
// pattern; fontconfig's own matching decides what comes closest, so a missing
// face falls back to a similar one (600 -> semibold, else bold, else regular)
// and in the end to any face it knows. Sizes are not part of the match: every
// scalable face serves any size.
//
// Not here: loading the files (font_face.h), character coverage.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

#include "platform/d3dx9.h"

namespace platform::text {

struct FaceFile {
    std::string path;
    int index = 0;  // face index inside a collection file
};

// The candidate files, closest first; empty when the configuration knows no
// font at all. config null: the system's configuration, loaded for this call
// and dropped again (fontconfig's shared default one would stay allocated
// until the process ends).
std::vector<FaceFile> FindFaces(const D3DXFONT_DESCA& desc, FcConfig* config);

}  // namespace platform::text
