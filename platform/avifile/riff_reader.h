// Reads the layout of an AVI file held in memory: its stream headers and the
// place, size and key-frame flag of every chunk of its first video stream.
//
// What it reads: the RIFF 'AVI ' form; LIST 'hdrl' with avih and one LIST
// 'strl' (strh, strf) per stream; LIST 'movi' with '##dc'/'##db' video and
// '##wb' audio chunks, also grouped in LIST 'rec '; the idx1 index, whose
// offsets count from the 'movi' fourcc or from the file start (the first
// entry tells which). A file without an index, or whose index lists no chunk
// of the video stream, is read by walking 'movi'.
// What it does not read: OpenDML extensions (RIFF 'AVIX' parts, 'ix##' and
// 'indx' indexes), palette changes ('##pc'), anything of a stream beyond its
// header except for the first video stream.
//
// Every size and count is read from an untrusted file: nothing here reads
// outside the given bytes, loops without bound, or allocates more than a
// small multiple of the file's size. A video chunk that the index places
// (partly) outside the file keeps its frame number but is marked unreadable.
#pragma once

#include "platform/vfw.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::avi {

constexpr DWORD kAviIndexKeyFrame = 0x10;  // AVIIF_KEYFRAME in idx1 flags

// One video chunk: where its data lies in the file.
struct VideoChunk {
    std::uint64_t offset = 0;  // of the data, past the 8-byte chunk header
    std::uint32_t size = 0;    // 0: a dropped frame, shows the previous picture
    bool key = false;
    bool readable = true;  // false: the data would reach outside the file
};

// What the stream headers say of each stream, in file order.
struct StreamHeader {
    DWORD type = 0;     // strh fccType: 'vids', 'auds', ...
    DWORD handler = 0;  // strh fccHandler
    WORD format_tag = 0;  // audio streams: the WAVEFORMATEX format tag
};

struct VideoTrack {
    int stream_number = 0;  // position among the streams: chunk ids "NNdc"
    DWORD handler = 0;
    DWORD scale = 0;
    DWORD rate = 0;
    LONG start = 0;            // first frame number (strh dwStart)
    DWORD header_length = 0;   // strh dwLength, as written
    BITMAPINFOHEADER format{};  // the first 40 bytes of strf
    std::vector<std::uint8_t> extradata;  // strf bytes past those 40
    std::vector<VideoChunk> chunks;       // frame n is chunks[n]
    bool indexed = false;  // chunks came from idx1 (else from walking 'movi')
};

struct AviLayout {
    std::vector<StreamHeader> streams;
    std::optional<VideoTrack> video;  // the first video stream, if any
    bool has_index = false;
};

// An opened file: its bytes and what they hold.
struct AviContents {
    std::vector<std::uint8_t> bytes;
    AviLayout layout;
};

// Reads the layout of a whole AVI file. Empty when the bytes are not a RIFF
// 'AVI ' file with a readable header list.
std::optional<AviLayout> ReadAviLayout(std::span<const std::uint8_t> file);

}  // namespace platform::avi
