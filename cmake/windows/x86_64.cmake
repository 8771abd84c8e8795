# 64-bit Windows (x64): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/windows/x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CUBE_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
