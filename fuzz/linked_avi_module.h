// The AVI module's functions linked into this program (from the module's own
// sources) instead of loaded from avifil32.so: the fuzz targets run the
// module's code under the fuzzer's instrumentation, and the regression test
// runs without a module file beside it.
#pragma once

#include <string>

#include "platform/seams.h"
#include "platform/vfw.h"

// Defined by platform/avifile/avifile_exports.cpp, linked in: why the
// module refused its last call or gave no frame.
extern "C" const char* AVIFileErrorText();

namespace fuzz {

// The module's exported functions, called directly.
struct AviFunctions {
#define FUZZ_AVI_MEMBER(name, ret, args) name##Fn name;
    AVIFILE_FUNCTIONS(FUZZ_AVI_MEMBER)
#undef FUZZ_AVI_MEMBER
};
const AviFunctions& LinkedAvi();

// A module loader for platform::SetModuleLoader: "AVIFIL32.DLL" loads the
// linked functions, any other name loads nothing. Its AVIStreamGetFrame
// checks the guard behind every frame it hands to the caller
// (CheckFrameGuard); the first broken check is kept for TakeFrameProblem.
const platform::ModuleLoader& LinkedAviLoader();

// What the loader's frames broke since the last call; empty if nothing.
std::string TakeFrameProblem();

}  // namespace fuzz
