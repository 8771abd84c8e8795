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

// The AVI module on the bytes as a file: the RIFF reader alone (with its
// memory bound), then the module's functions as the engine calls them: open,
// the video stream, its start and length, frames fetched in both delivered
// formats, in and out of order and outside the stream.
std::string FeedAviFile(Bytes bytes);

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
