// Reads a video file back, every frame as a packed RGB picture, with
// libavformat and libavcodec: what a player would show.
#pragma once

#include <string>
#include <vector>

#include "tools/capture/png_file.h"

namespace capture_test {

struct DecodedVideo {
    std::string container;  // libavformat's name: "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", ...
    std::string codec;      // "h264", "vp9", ...
    int rateNum = 0, rateDen = 1;      // the stream's average frame rate
    std::vector<double> seconds;        // each frame's presentation time
    std::vector<capture::RgbPicture> frames;
};

// False, with *error, when the file cannot be read as a video.
bool DecodeVideo(const std::string& path, DecodedVideo* video, std::string* error);

}  // namespace capture_test
