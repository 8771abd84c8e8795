/*
 * Stands in for loading the AVI module. Load answers only "AVIFIL32.DLL", in any case, with the
 * address of module_token; Free accepts only that token; Find maps an export name to the linked
 * function of that name. AVIStreamGetFrame is routed through CheckedGetFrame, which checks the
 * guard of each frame it returns. LinkedAvi gives the same functions as a table for direct calls.
 */
#include "fuzz/linked_avi_module.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "fuzz/result_checks.h"

// Defined by platform/avifile/avifile_exports.cpp, linked in.
#define FUZZ_AVI_DECLARE(name, ret, args) extern "C" ret name args;
AVIFILE_FUNCTIONS(FUZZ_AVI_DECLARE)
#undef FUZZ_AVI_DECLARE

namespace fuzz {
namespace {

// Any non-null address serves as the module handle; it is never followed.
int module_token;
// Holds only the first broken guard since the last TakeFrameProblem; while it is set, later frames
// are not checked.
std::string frame_problem;

void* CheckedGetFrame(PGETFRAME getFrame, LONG position) {
    void* dib = AVIStreamGetFrame(getFrame, position);
    if (dib && frame_problem.empty()) frame_problem = CheckFrameGuard(static_cast<const BITMAPINFOHEADER*>(dib));
    return dib;
}

HMODULE Load(LPCSTR name) {
    return name && strcasecmp(name, "AVIFIL32.DLL") == 0 ? reinterpret_cast<HMODULE>(&module_token) : nullptr;
}

FARPROC Find(HMODULE module, LPCSTR name) {
    if (module != reinterpret_cast<HMODULE>(&module_token) || name == nullptr) return nullptr;
    // Matched before the table's names, so the engine gets the checking wrapper rather than the
    // plain export.
    if (std::strcmp(name, "AVIStreamGetFrame") == 0) return reinterpret_cast<FARPROC>(&CheckedGetFrame);
    if (std::strcmp(name, AVIFILE_ERROR_TEXT_NAME) == 0) return reinterpret_cast<FARPROC>(&AVIFileErrorText);
#define FUZZ_AVI_FIND(function, ret, args) \
    if (std::strcmp(name, #function) == 0) return reinterpret_cast<FARPROC>(&function);
    AVIFILE_FUNCTIONS(FUZZ_AVI_FIND)
#undef FUZZ_AVI_FIND
    return nullptr;
}

BOOL Free(HMODULE module) { return module == reinterpret_cast<HMODULE>(&module_token); }

}  // namespace

const AviFunctions& LinkedAvi() {
#define FUZZ_AVI_ADDRESS(name, ret, args) &name,
    static const AviFunctions functions{AVIFILE_FUNCTIONS(FUZZ_AVI_ADDRESS)};
#undef FUZZ_AVI_ADDRESS
    return functions;
}

std::string TakeFrameProblem() {
    std::string problem;
    // Swapping leaves frame_problem empty, so the next input starts with no problem recorded.
    problem.swap(frame_problem);
    return problem;
}

const platform::ModuleLoader& LinkedAviLoader() {
    static const platform::ModuleLoader loader{&Load, &Find, &Free};
    return loader;
}

}  // namespace fuzz
