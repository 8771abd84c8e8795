// The largest video the AVI module plays. A file beyond it is refused when
// it is opened, with the reason, so that what an open stream costs (the
// decoder's pictures, the frame handed out, the texture made from it) is
// bounded whatever a small file declares.
//
// The picture limit takes in DCI 4K (4096 x 2160) and every smaller size;
// at that size a frame costs about 35 MB in each of the decoder, the frame
// and the texture. The frame limit is the reader's (riff_reader.h).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/avifile/riff_reader.h"

namespace platform::avi {

constexpr std::int64_t kMaxPictureSide = 4096;
constexpr std::int64_t kMaxPicturePixels = 4096 * 2160;

// What one frame request costs is bounded by the stream's structure. A
// request decodes forward from the key frame at or before the frame to the
// frame, and where that gives no picture, from the key frame before that
// key to it, and so on towards the stream start: each chunk at most once.
// The one exception is a frame just after a key frame that needs the group
// before (a leading B-frame of an open group): up to kMaxLeadingFrames
// chunks after the key are decoded a second time, from the key before.
//
// A request that has handed kMaxChunksWithoutPicture chunks to the decoder
// without a picture coming out ends without a frame; when that happened
// decoding from the stream start, the stream "gives no picture in its first
// 1024 chunks", and later requests that would decode from the start end at
// once. 1024 lies far beyond the distance at which real streams give their
// first picture (a key frame every 250 or 300 frames at most by the common
// encoders' defaults, a reorder delay of at most 16 pictures), and a chunk
// that gives no picture costs microseconds, so a hostile stream (a million
// index entries of placeholder pictures) costs milliseconds a request, not
// seconds.
constexpr std::int64_t kMaxChunksWithoutPicture = 1024;
// The most pictures a decoder holds back to reorder them (H.264's limit).
constexpr std::int64_t kMaxLeadingFrames = 16;

// Why the file's first video stream is beyond the limits, for a person;
// empty when it is within them (or there is no video stream).
inline std::string LimitExceeded(const AviLayout& layout) {
    if (!layout.video) return {};
    const VideoTrack& video = *layout.video;
    if (video.too_many_chunks)
        return "the video stream has more than " + std::to_string(kMaxVideoChunks) +
               " frames, the most that are played";
    const std::int64_t width = video.format.biWidth;
    const std::int64_t height = std::llabs(std::int64_t(video.format.biHeight));
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        return "the video's pictures are " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; at most " + std::to_string(kMaxPictureSide) + " a side and " + std::to_string(kMaxPictureSide) +
               " x " + std::to_string(kMaxPicturePixels / kMaxPictureSide) + " in all are played";
    return {};
}

}  // namespace platform::avi
