/*
 * Exposes the linked-in clip as its first byte and its size, end minus start.
 */
#include "app/clip_file.h"

extern "C" const unsigned char cube_clip_data[];
extern "C" const unsigned char cube_clip_end[];

const unsigned char* EmbeddedClipData() { return cube_clip_data; }
std::size_t EmbeddedClipSize() { return std::size_t(cube_clip_end - cube_clip_data); }
