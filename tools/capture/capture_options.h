// The command line of the capture tool.
#pragma once

#include <cstdint>
#include <string>

namespace capture {

struct CaptureOptions {
    long frames = 751;                  // passes to run: one clip cycle
    long every = 1;                     // write passes every, 2 every, ...
    std::string out = "capture";        // directory for the pictures
    std::string clip;                   // empty: the embedded clip
    std::string video;                  // empty: no video file
    std::int64_t stepTicks = 166667;    // frame time in 100 ns units (1/60 s)
    double stepSeconds = 1.0 / 60;      // the same, as given (for the video's rate)
    bool contactSheet = false;
    bool pictureOptions = false;        // --every, --out or --contact-sheet given
    bool help = false;
    bool version = false;

    // Pictures are written unless only a video was asked for.
    bool WritesPictures() const { return video.empty() || pictureOptions; }
};

// Reads argv into *options. False, with *error saying what is wrong for a
// person, on an unknown option, a missing value or a number out of range.
bool ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, std::string* error);

// A frame time in seconds ("0.25", "1/60", "0") as 100 ns units and as
// seconds; false when the text is not such a number or lies outside 0..10
// seconds.
bool ParseStep(const std::string& text, std::int64_t* ticks, double* seconds);

extern const char* const kCaptureUsage;

}  // namespace capture
