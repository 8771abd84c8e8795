#include "platform/system/system_services.h"

#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <stdlib.h>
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

EngineLocation LocateEngine() {
    // The loader's record of the file this function was loaded from. The
    // program's own record has an empty name.
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&LocateEngine), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ==
            0 ||
        map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0')
        return {ProgramDirectory(), true};
    // The path the loader opened (absolute, unless a relative search path
    // found it), with its links resolved: the library's real directory.
    char* real = realpath(map->l_name, nullptr);
    std::string path = real ? real : map->l_name;
    free(real);
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", false};
    return {path.substr(0, slash == 0 ? 1 : slash), false};
}

std::string ModulePath(const EngineLocation& engine, const std::string& name) {
    // Installed: lib/libcube-engine.so.2 and lib/cube-demo/module, or
    // bin/program and lib/cube-demo/module (the relative paths come from the
    // install layout). In the build tree: all in one directory.
    const char* installedDir = engine.inProgram ? CUBE_MODULE_DIR_FROM_PROGRAM : CUBE_MODULE_DIR_FROM_LIBRARY;
    const std::string installed = engine.directory + "/" + installedDir + "/" + name;
    if (access(installed.c_str(), F_OK) == 0) return installed;
    return engine.directory + "/" + name;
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
    static const EngineLocation engine = LocateEngine();
    const std::string path = ModulePath(engine, name);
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
