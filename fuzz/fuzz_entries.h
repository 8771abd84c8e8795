// Entry points that hand untrusted bytes to the parsers of the engine's file
// formats. The libFuzzer targets in this folder call them for each generated
// input; the regression test (tests/hardening) calls them for every saved
// input, in the ordinary build.
//
// Each entry runs the bytes through the real code and checks what comes back:
// a frame is a well-formed DIB whose every byte can be read, a texture has the
// size it was asked for, nothing made is left alive, and the reader keeps to
// its memory bound. A broken check is returned as text (empty: all held); the
// fuzz targets turn it into a crash. Memory errors and undefined behaviour are
// left for the sanitizers to catch.
//
// Not thread-safe: the entries share process-wide state (the engine, the
// module loader seam, one in-memory file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

using Bytes = std::span<const std::uint8_t>;

// The RIFF reader alone on the bytes: its memory bound, the layout it reads
// (chunks marked readable lie inside the file, ...), and the same with every
// read past three quarters of the file failing, as when a file shrinks.
std::string FeedAviReader(Bytes bytes);

// How many of an entry's variants of one input a call runs: the fuzzers
// run one, picked by the input itself (each decoder made costs more than
// the rest of a run, and over millions of inputs every variant comes up),
// a replay of saved inputs runs them all.
enum class Variants { one, all };

// The AVI module on the bytes as a file: the RIFF reader alone (with its
// memory bound), then the module's functions as the engine calls them: open,
// the video stream, its start and length, frames fetched in and out of order
// and outside the stream, a frame not given always with its reason; in the
// 24- and the 32-bit format, and with the pictures declared 1, 2, 3 or 5
// pixels wide (narrowed_file.h).
std::string FeedAviFile(Bytes bytes, Variants variants = Variants::all);

// The packed-DIB texture loader (D3DXCreateTextureFromFileInMemoryEx) on the
// bytes, over the recording device: the engine's own call and a few other
// sizes, formats, filters and mip chains.
std::string FeedPackedDib(Bytes bytes);

// The whole path from file bytes to a texture: the engine's OpenVideoStream,
// GetVideoLength, ShowVideoFrame and CloseVideoStream on the recording
// device, with the AVI module's functions linked into this program.
std::string FeedVideoTexture(Bytes bytes);

// The most the RIFF reader may keep for a file of `file_size` bytes: a small
// multiple of the file plus a fixed allowance.
std::size_t ReaderMemoryBound(std::size_t file_size);

}  // namespace fuzz
