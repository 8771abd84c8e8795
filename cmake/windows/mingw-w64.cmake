# Cross-compiling for Windows with Debian's MinGW-w64 (the -posix thread
# model, whose libstdc++ has std::thread and std::mutex). Included by the
# toolchain file of each architecture, which sets CUBE_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

set(CMAKE_C_COMPILER ${CUBE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CUBE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CUBE_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${CUBE_MINGW_TRIPLET}-dlltool)

# Libraries and headers come from the MinGW-w64 tree only; programs (the
# build's own tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CUBE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
