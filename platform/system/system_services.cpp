#include "platform/system/system_services.h"

#include <dlfcn.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system.h"

namespace platform::system {

std::int64_t MonotonicTime100ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 10'000'000 + now.tv_nsec / 100;
}

void SleepMilliseconds(DWORD milliseconds) {
    timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1'000'000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

std::string ModuleFileName(const char* windowsName) {
    if (windowsName == nullptr || *windowsName == '\0') return {};
    std::string name;
    for (const char* p = windowsName; *p; ++p) {
        const char c = *p;
        // Only a bare file name: no directories, no way out of our folder.
        if (c == '/' || c == '\\' || c == ':') return {};
        name += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "." || name == "..") return {};
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.replace(name.size() - 4, 4, ".so");
    return name;
}

std::string ModulePath(const std::string& programDirectory, const std::string& name) {
    // Installed: bin/program and lib/cube-demo/module (the relative path comes
    // from the install layout). In the build tree: both in one directory.
    const std::string installed = programDirectory + "/" CUBE_MODULE_DIR_FROM_PROGRAM "/" + name;
    if (access(installed.c_str(), F_OK) == 0) return installed;
    return programDirectory + "/" + name;
}

std::string& ModuleLoadError() {
    static std::string text;
    return text;
}

HMODULE LoadProgramModule(LPCSTR fileName) {
    const std::string name = ModuleFileName(fileName);
    if (name.empty()) {
        ModuleLoadError() = std::string("not a module file name: '") + (fileName ? fileName : "") + "'";
        return nullptr;
    }
    // A path with a slash: dlopen takes it as it is and never searches
    // LD_LIBRARY_PATH or the working directory.
    const std::string path = ModulePath(ProgramDirectory(), name);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        ModuleLoadError() = why ? why : path + " cannot be loaded";
    }
    return reinterpret_cast<HMODULE>(handle);
}

FARPROC FindModuleSymbol(HMODULE module, LPCSTR name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(reinterpret_cast<void*>(module), name));
}

BOOL FreeProgramModule(HMODULE module) {
    if (module == nullptr) return FALSE;
    return dlclose(reinterpret_cast<void*>(module)) == 0 ? TRUE : FALSE;
}

}  // namespace platform::system

const char* ProgramDirectory() {
    static const std::string directory = [] {
        char path[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return std::string(".");
        path[n] = '\0';
        std::string full(path);
        const auto slash = full.rfind('/');
        return slash == std::string::npos ? std::string(".") : full.substr(0, slash == 0 ? 1 : slash);
    }();
    return directory.c_str();
}

HMODULE GetModuleHandleA(LPCSTR name) {
    // Only the program itself is asked for; any non-null value names it.
    static int self;
    return name == nullptr ? reinterpret_cast<HMODULE>(&self) : nullptr;
}
