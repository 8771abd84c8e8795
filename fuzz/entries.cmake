# The fuzz entries (fuzz_entries.h) with the AVI module's code linked in
# statically. Included by fuzz/CMakeLists.txt (the libFuzzer targets, clang)
# and by tests/hardening (the regression test, any compiler). Needs the
# targets avi_riff, engine, platform_recording and PkgConfig::FFMPEG, and the
# repository root on the include path.
set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(FUZZ_AVI_SOURCES ${FUZZ_DIR}/../platform/avifile)

# The module's exported functions as a plain library: the same sources as
# avifil32.so, called directly instead of through dlopen.
add_library(avi_module_linked STATIC
  ${FUZZ_AVI_SOURCES}/avifile_exports.cpp
  ${FUZZ_AVI_SOURCES}/frame_decoder.cpp)
target_link_libraries(avi_module_linked PUBLIC avi_riff PkgConfig::FFMPEG)

add_library(fuzz_entries STATIC
  ${FUZZ_DIR}/allocation_watch.cpp
  ${FUZZ_DIR}/avi_file_entry.cpp
  ${FUZZ_DIR}/linked_avi_module.cpp
  ${FUZZ_DIR}/memory_file.cpp
  ${FUZZ_DIR}/narrowed_file.cpp
  ${FUZZ_DIR}/packed_dib_entry.cpp
  ${FUZZ_DIR}/result_checks.cpp
  ${FUZZ_DIR}/video_texture_entry.cpp)
target_link_libraries(fuzz_entries PUBLIC engine platform_recording avi_module_linked)
