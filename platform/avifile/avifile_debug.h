// An extra export of the AVI module (avifil32.so) for tests and benchmarks,
// beside the AVIFile functions of platform/vfw.h. Look it up by name like
// those; the engine does not use it.
#pragma once

#include "platform/vfw.h"

// How many chunks the stream's decompressors have decoded since the stream
// was opened (dropped, zero-byte frames do not count). A repeated frame adds
// nothing, the next frame one, a seek the chunks from the key frame on.
// 0 for a null stream.
#define AVISTREAM_DECODE_COUNT_NAME "AVIStreamDecodeCount"
using AVIStreamDecodeCountFn = long long (*)(PAVISTREAM stream);
