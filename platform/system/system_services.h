// The real system services behind the seams of platform/seams.h.
#pragma once

#include "platform/win_types.h"

#include <string>

namespace platform::system {

std::int64_t MonotonicTime100ns();
void SleepMilliseconds(DWORD milliseconds);

// Sets ModuleLoadErrorText() when it fails.
HMODULE LoadProgramModule(LPCSTR fileName);
FARPROC FindModuleSymbol(HMODULE module, LPCSTR name);
BOOL FreeProgramModule(HMODULE module);

// The text ModuleLoadErrorText() returns.
std::string& ModuleLoadError();

// Maps a Windows module file name to the file name we ship: lower case,
// ".dll" replaced by ".so". Empty when the name carries a path or is unusable.
std::string ModuleFileName(const char* windowsName);

// Where the engine's code lies: the directory of the file that holds it (the
// engine library, or the program when the engine is linked into it).
struct EngineLocation {
    std::string directory;  // without a trailing slash
    bool inProgram = false;
};
EngineLocation LocateEngine();

// Where a module of that file name is loaded from: the installed module
// directory relative to the engine's file (cube-demo/ beside the library in
// lib/, lib/cube-demo/ beside bin/ for a program with the engine inside)
// when the file is there, else the engine's own directory (the build tree).
std::string ModulePath(const EngineLocation& engine, const std::string& name);

}  // namespace platform::system
