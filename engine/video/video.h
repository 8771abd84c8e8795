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
// Releases the stream and its file; the module is unloaded with the last
// open stream. A stream that is not open (already closed, or never opened
// here) is left alone: nothing is released twice.
int CloseVideoStream(VideoStream stream);

// Why the last OpenVideoStream gave no stream, or the last ShowVideoFrame
// showed no new frame, for a person ("the AVI module cannot be loaded: ...",
// "not a RIFF AVI file", "no decompressor: no decoder for the video format
// 'ZZZZ' ..."); empty when it worked. Only names the cause: the commands'
// results are what they are without it.
const char* GetVideoErrorText();
