// Video textures: the first video stream of an AVI file played into a
// Texture, through the AVIFile module loaded at run time.
#pragma once

#include "engine/core/object_list.h"
#include "platform/vfw.h"

// The stream interface of an open video stream; 0 = none.
using VideoStream = PAVISTREAM;

VideoStream OpenVideoStream(const char* fileName);
int GetVideoLength(VideoStream stream);
// Decodes frame (clamped to the stream) into the Texture. 1 when the Texture
// exists, else 0.
int ShowVideoFrame(VideoStream stream, ObjectHandle texture, int frame);
int CloseVideoStream(VideoStream stream);
