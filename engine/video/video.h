// Video textures: the first video stream of an AVI file played into a
// Texture, through the AVIFile module loaded at run time. The commands are in
// <cube/engine.h>.
#pragma once

#include "engine/core/object_list.h"
#include "platform/vfw.h"

// A VideoStream is the stream interface that the AVI module handed out;
// outside the engine its type says nothing more than that.
inline PAVISTREAM StreamOf(VideoStream stream) { return reinterpret_cast<PAVISTREAM>(stream); }
inline VideoStream VideoStreamOf(PAVISTREAM stream) { return reinterpret_cast<VideoStream>(stream); }
