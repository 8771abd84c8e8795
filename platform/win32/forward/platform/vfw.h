// AVIFile from the SDK headers (see win_types.h in this folder). The engine
// never links against it: it loads AVIFIL32.DLL at run time and looks each
// function up by name, calling it through a pointer of the type below, which
// is the type of the SDK's own declaration.
#pragma once

#include "platform/win_types.h"

#include <vfw.h>

#define AVIFILE_DECLARE_POINTER(name) using name##Fn = decltype(&::name);
AVIFILE_DECLARE_POINTER(AVIFileInit)
AVIFILE_DECLARE_POINTER(AVIFileExit)
AVIFILE_DECLARE_POINTER(AVIFileOpenA)
AVIFILE_DECLARE_POINTER(AVIFileRelease)
AVIFILE_DECLARE_POINTER(AVIFileGetStream)
AVIFILE_DECLARE_POINTER(AVIStreamRelease)
AVIFILE_DECLARE_POINTER(AVIStreamStart)
AVIFILE_DECLARE_POINTER(AVIStreamLength)
AVIFILE_DECLARE_POINTER(AVIStreamGetFrameOpen)
AVIFILE_DECLARE_POINTER(AVIStreamGetFrame)
AVIFILE_DECLARE_POINTER(AVIStreamGetFrameClose)
#undef AVIFILE_DECLARE_POINTER
// AVIFileOpen is the ANSI entry under its exported name.
using AVIFileOpenFn = AVIFileOpenAFn;

// The system's AVIFile has no text of its own for a refusal: the engine's
// look-up of this name finds nothing and the result code says why.
#define AVIFILE_ERROR_TEXT_NAME "AVIFileErrorText"
using AVIFileErrorTextFn = const char* (*)();
