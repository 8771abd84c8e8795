#include "fuzz/linked_avi_module.h"

#include <strings.h>

#include <cstring>

// Defined by platform/avifile/avifile_exports.cpp, linked in.
#define FUZZ_AVI_DECLARE(name, ret, args) extern "C" ret name args;
AVIFILE_FUNCTIONS(FUZZ_AVI_DECLARE)
#undef FUZZ_AVI_DECLARE

namespace fuzz {
namespace {

// Any non-null address serves as the module handle; it is never followed.
int module_token;

HMODULE Load(LPCSTR name) {
    return name && strcasecmp(name, "AVIFIL32.DLL") == 0 ? reinterpret_cast<HMODULE>(&module_token) : nullptr;
}

FARPROC Find(HMODULE module, LPCSTR name) {
    if (module != reinterpret_cast<HMODULE>(&module_token) || name == nullptr) return nullptr;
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

const platform::ModuleLoader& LinkedAviLoader() {
    static const platform::ModuleLoader loader{&Load, &Find, &Free};
    return loader;
}

}  // namespace fuzz
