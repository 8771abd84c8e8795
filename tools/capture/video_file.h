// A video file of the captured passes, through libavformat and libavcodec.
//
// What it does: takes the container from the file's name (".mp4", ".mkv",
// ".webm", ".avi", or any other that FFmpeg writes) and the first video
// encoder the container holds from this list: H.264 (libx264), VP9
// (libvpx-vp9), MPEG-4 Part 2 (FFmpeg's own), then the container's default.
// Each RGBA or BGRA picture becomes the next frame at a constant frame rate,
// converted by libswscale to the encoder's pixel format (4:2:0 where it
// takes it, BT.601 limited range, as players assume for this size). Add only
// copies the rows and returns: the conversion, the encoder (with as many
// threads as it likes) and the container run on a thread of their own, so
// the caller draws the next picture meanwhile; a few pictures wait at most,
// then Add waits for room. The file is written under a temporary name beside
// it and renamed once complete: a run that fails leaves no broken video, and
// a file of that name is replaced only by a finished one.
//
// What it does NOT do: audio, a frame rate that changes, pictures whose size
// differs from the first one's (refused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/capture/png_file.h"

namespace capture {

// Frames per second as a fraction: 60/1, 30000/1001.
struct FrameRate {
    int num = 0;
    int den = 1;
};

// The frame rate of one frame per step of that many seconds, as the nearest
// small fraction (1/60 s -> 60/1, 1001/30000 s -> 30000/1001); {0, 1} for a
// step of 0.
FrameRate RateOfStep(double seconds);

// The frame rate of the first video stream of a clip file, as libavformat
// reads it; {0, 1} when the file is not a regular file (a pipe would lose
// what was read) or tells no rate.
FrameRate ClipFrameRate(const std::string& path);

class VideoFile {
public:
    VideoFile();
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Finds the container and the encoder for the name without touching any
    // file. False, with *error for a person, when the name gives no container
    // or none of its encoders is present.
    bool Choose(const std::string& path, std::string* error);
    // "H.264 (libx264) in MP4": what Choose found.
    std::string Description() const;
    // Writes the file at path (where the chosen name's links lead) with
    // these permission bits instead of under the chosen name. Before Open.
    void WriteTo(const std::string& path, unsigned mode);

    // Starts the file (Choose first): width x height pictures at the rate.
    bool Open(int width, int height, FrameRate rate, std::string* error);
    // The next frame: rows of the video's size, 8 bits a channel in the order
    // R, G, B, A or (bgra) B, G, R, A; top the top row and stride the bytes
    // to the row below (negative for rows kept bottom up).
    // False, with *error, once the encoding failed.
    bool Add(const std::uint8_t* top, std::ptrdiff_t stride, int width, int height, bool bgra, std::string* error);
    // Drains the encoder, ends the container and gives the file its name.
    bool Finish(std::string* error);

    long frames() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace capture
