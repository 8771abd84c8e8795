// The AVIFile shaped video file interface, as the AVI module (avifil32.so,
// built from platform/avifile) exports it. The engine loads the module at run
// time with LoadLibraryA and looks each function up by the name below with
// GetProcAddress; nothing links against it.
//
// A stream hands out frames as packed DIBs: a BITMAPINFOHEADER followed by
// bottom-up BGR rows padded to 4 bytes. The DIB stays valid until the next
// AVIStreamGetFrame or AVIStreamGetFrameClose on the same decompressor.
#pragma once

#include "platform/win_types.h"

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // > 0: rows bottom-up; < 0: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;  // may be 0 for BI_RGB
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;

struct IAVIFile : IUnknown {};
struct IAVIStream : IUnknown {};
struct IGetFrame : IUnknown {};

using PAVIFILE = IAVIFile*;
using PAVISTREAM = IAVIStream*;
using PGETFRAME = IGetFrame*;

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}
constexpr DWORD streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');

// Passed in place of a wanted format: decode into the format that suits the
// display best (for us: 24-bit bottom-up BGR).
constexpr std::uintptr_t AVIGETFRAMEF_BESTDISPLAYFMT = 1;

constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x80044073u);
constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406Du);
constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066u);
constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x80044071u);
// The file is well-formed but beyond what the module plays (too many
// frames, pictures too large).
constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065u);

// Exported names and their signatures.
#define AVIFILE_FUNCTIONS(X)                                                                        \
    X(AVIFileInit, void, (void))                                                                    \
    X(AVIFileExit, void, (void))                                                                    \
    X(AVIFileOpen, HRESULT, (PAVIFILE * file, LPCSTR fileName, UINT mode, const GUID* handler))    \
    X(AVIFileRelease, ULONG_, (PAVIFILE file))                                                      \
    X(AVIFileGetStream, HRESULT, (PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index))       \
    X(AVIStreamRelease, ULONG_, (PAVISTREAM stream))                                                \
    X(AVIStreamStart, LONG, (PAVISTREAM stream))                                                    \
    X(AVIStreamLength, LONG, (PAVISTREAM stream))                                                   \
    X(AVIStreamGetFrameOpen, PGETFRAME, (PAVISTREAM stream, BITMAPINFOHEADER * wanted))             \
    X(AVIStreamGetFrame, void*, (PGETFRAME getFrame, LONG position))                                \
    X(AVIStreamGetFrameClose, HRESULT, (PGETFRAME getFrame))

using ULONG_ = unsigned long;

#define AVIFILE_DECLARE_POINTER(name, ret, args) using name##Fn = ret(*) args;
AVIFILE_FUNCTIONS(AVIFILE_DECLARE_POINTER)
#undef AVIFILE_DECLARE_POINTER

// Beyond the AVIFile functions the module exports the reason for its last
// refusal, for messages: why the calling thread's most recent AVIFileOpen,
// AVIFileGetStream or AVIStreamGetFrameOpen failed ("it is a FIFO, not a
// regular file", "not a RIFF AVI file", "no decoder for the video format
// 'ZZZZ'", ...), or "" when it succeeded. Valid until the next such call.
#define AVIFILE_ERROR_TEXT_NAME "AVIFileErrorText"
using AVIFileErrorTextFn = const char* (*)();
