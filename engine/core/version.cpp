#include <cube/engine.h>

// The version CMake gives the project; the library's soname follows its
// major number.
#ifndef CUBE_ENGINE_VERSION
#define CUBE_ENGINE_VERSION "0.0.0"
#endif

const char* GetEngineVersion() { return CUBE_ENGINE_VERSION; }
