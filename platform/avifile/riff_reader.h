// Reads the layout of an AVI file: its stream headers and the place, size
// and key-frame flag of every chunk of its first video stream.
//
// What it reads: the RIFF 'AVI ' form; LIST 'hdrl' with avih and one LIST
// 'strl' (strh, strf) per stream; LIST 'movi' with '##dc'/'##db' video and
// '##wb' audio chunks, also grouped in LIST 'rec '; the idx1 index, whose
// offsets count from the 'movi' fourcc or from the file start (the first
// entry tells which). A file without an index, or whose index lists no chunk
// of the video stream, is read by walking 'movi'.
// What it does not read: OpenDML extensions (RIFF 'AVIX' parts, 'ix##' and
// 'indx' indexes), palette changes ('##pc'), anything of a stream beyond its
// header except for the first video stream, frame data (the decoder reads
// each chunk when it needs it).
//
// The bytes come from a ByteSource, read in small windows as the walk goes:
// the reader never holds the file, only the layout, so what an open file
// costs does not grow with what the file claims to be. Every size and count
// is untrusted: nothing here reads outside the source, loops without bound,
// or keeps more than one record per video chunk, and it keeps no more than
// kMaxVideoChunks of them. A chunk id must be four printable characters; a
// walk (or the index) ends at the first one that is not, which is where a
// cut-off file, its zero-filled tail or a hole in a sparse file begins.
// A video chunk that the index places (partly) outside the file keeps its
// frame number but is marked unreadable.
#pragma once

#include "platform/vfw.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform::avi {

constexpr DWORD kAviIndexKeyFrame = 0x10;  // AVIIF_KEYFRAME in idx1 flags

// The most video chunks (frames) the reader keeps: about 9 hours at 30
// frames per second, 16 MB of chunk records. A stream with more is cut
// there and marked, and the AVI module refuses the file.
constexpr std::size_t kMaxVideoChunks = std::size_t(1) << 20;

// Where the reader (and the decoder) get a file's bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies n bytes from offset on into out; false when they are not all
    // there (also when the file shrank after it was opened).
    virtual bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const = 0;
};

// Bytes in memory, not owned.
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

// An open file, read with positioned reads (pread), so that several readers
// share the descriptor. Owns the descriptor: the file stays readable through
// it while the object lives, even once its name is removed.
class FileBytes final : public ByteSource {
public:
    FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileBytes() override;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    std::uint64_t size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const override;

private:
    int fd_;
    std::uint64_t size_;
};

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
    std::uint64_t format_at = 0;  // where those lie in the file (for tools that rewrite them)
    std::vector<std::uint8_t> extradata;  // strf bytes past those 40
    std::vector<VideoChunk> chunks;       // frame n is chunks[n]
    bool indexed = false;  // chunks came from idx1 (else from walking 'movi')
    bool too_many_chunks = false;  // cut at kMaxVideoChunks
};

struct AviLayout {
    std::vector<StreamHeader> streams;
    std::optional<VideoTrack> video;  // the first video stream, if any
    bool has_index = false;
};

// An opened file: where its bytes come from and what they hold.
struct AviContents {
    std::unique_ptr<const ByteSource> source;
    AviLayout layout;
};

// The stream number "NN" of a chunk id "NNxx"; -1 when it has none.
int ChunkStreamNumber(DWORD id);

// Reads the layout of an AVI file. Empty when the bytes are not a RIFF
// 'AVI ' file with a readable header list.
std::optional<AviLayout> ReadAviLayout(const ByteSource& file);
std::optional<AviLayout> ReadAviLayout(std::span<const std::uint8_t> file);

}  // namespace platform::avi
