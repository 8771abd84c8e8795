/*
 * Turns the capture tool's command line into a CaptureOptions record. ParseCaptureOptions walks
 * argv once, takes a value either after '=' in the same argument or from the next argument, and
 * sends whole numbers to ParseCount and frame times to ParseStep, which reads each side of an
 * optional fraction with ParseDecimal. A later option overwrites an earlier one of the same name,
 * and the first bad argument stops the walk with a message meant for a person. pictureOptions
 * records that --every, --out or --contact-sheet appeared, which WritesPictures weighs against
 * --video.
 */
#include "tools/capture/capture_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace capture {

const char* const kCaptureUsage =
    "Usage: cube_capture [OPTION]...\n"
    "Runs the cube demo headless (no window, no X server) and writes what it\n"
    "would show as PNG pictures, one for each chosen pass of its main loop.\n"
    "\n"
    "  --frames N        passes to run (default 751: one full cycle of the clip)\n"
    "  --every K         write the picture of every K-th pass (default 1: all)\n"
    "  --out DIR         directory for the pictures, made when missing\n"
    "                    (default ./capture); files are named pass-NNNNNN.png\n"
    "  --clip FILE       play this AVI file instead of the embedded clip: a regular\n"
    "                    file, pictures at most 4096 a side and 4096 x 2160 in all\n"
    "  --fixed-step S    frame time of S seconds for every pass instead of the\n"
    "                    clock, so that every run gives the same pictures\n"
    "                    (default 1/60; fractions such as 1/30 are accepted;\n"
    "                    0 stops the cube with its front face to the camera)\n"
    "  --contact-sheet   also write DIR/contact-sheet.png: the written pictures\n"
    "                    as small tiles labelled with their pass numbers\n"
    "  --video FILE      write every pass as a frame of a video file; the name\n"
    "                    gives the container: .mp4, .mkv and .avi hold H.264,\n"
    "                    .webm VP9 (MPEG-4 Part 2 where those encoders are\n"
    "                    missing); one frame per step (1/60: 60 fps), the\n"
    "                    clip's own rate with a step of 0. With --video,\n"
    "                    pictures are written only when --every, --out or\n"
    "                    --contact-sheet asks for them\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "The pictures are the 640 x 480 back buffer read at each Present, exactly\n"
    "what the window shows. On a terminal a progress line shows the passes\n"
    "done, passes per second and the time left. SDL_VIDEODRIVER=offscreen is\n"
    "used unless the environment names another video driver.\n"
    "\n"
    "Example: cube_capture --video run.mp4  (one clip cycle, 751 frames at 60 fps)\n"
    "\n"
    "Exit status: 0 done; 1 the run failed (display, clip, pictures, video);\n"
    "2 the command line is wrong.\n";

namespace {

// Upper bound for --frames and --every, also the largest pass number a picture name is built from.
constexpr long kMaxPasses = 100'000'000;
// Upper bound for --fixed-step, matched by the '0 to 10' in its error message.
constexpr double kMaxStepSeconds = 10.0;

// Accepts only plain digits, so a sign, spaces or a fraction are refused rather than read partly.
bool ParseCount(const std::string& text, long low, long high, long* value) {
    // At most 18 digits stays below the long long limit of about 9.2e18, so strtoll cannot
    // overflow and the range test below sees the true value.
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    // The range is checked on the long long before it is narrowed to long.
    if (parsed < low || parsed > high) return false;
    *value = long(parsed);
    return true;
}

bool ParseDecimal(const std::string& text, double* value) {
    // The first character is checked because strtod would otherwise skip leading white space.
    if (text.empty() || std::strchr("+-0123456789.", text[0]) == nullptr) return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // end must reach the end of the text, so '1x' or '1/' are refused; errno catches out-of-range
    // values and isfinite catches infinities.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
    // strtod also reads hexadecimal floats, "inf" and "nan"; only plain
    // decimals are meant here.
    for (char c : text)
        if (std::strchr("0123456789.eE+-", c) == nullptr) return false;
    *value = parsed;
    return true;
}

}  // namespace

// Seconds become 100 ns ticks rounded to nearest: 1/60 gives 0.0166667 s, 166666.7 ticks, stored
// as 166667, the header's default.
bool ParseStep(const std::string& text, std::int64_t* ticks, double* stepSeconds) {
    double seconds = 0.0;
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        if (!ParseDecimal(text, &seconds)) return false;
    } else {
        double numerator = 0.0, denominator = 0.0;
        // A second slash fails ParseDecimal on the denominator, so '1/2/3' is refused; a zero or
        // negative denominator is refused before the division.
        if (!ParseDecimal(text.substr(0, slash), &numerator) || !ParseDecimal(text.substr(slash + 1), &denominator) ||
            !(denominator > 0.0))
            return false;
        seconds = numerator / denominator;
    }
    // Both a negative result ('-1', '1/-2' never gets here) and anything over 10 s are refused;
    // '0' and '20/2' pass.
    if (!(seconds >= 0.0 && seconds <= kMaxStepSeconds)) return false;
    *ticks = std::llround(seconds * 1e7);
    *stepSeconds = seconds;
    return true;
}

bool ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        // Only arguments that start with '--' are split at '=': '--out=' yields an empty value
        // that is refused further down, and '-h=x' stays whole and is unknown.
        if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const bool takesValue =
            name == "--frames" || name == "--every" || name == "--out" || name == "--clip" || name == "--fixed-step" ||
                                name == "--video";
        // Flags are handled here and the loop moves on; giving a flag a value is an error.
        if (!takesValue) {
            if (hasValue) {
                *error = "option " + name + " takes no value";
                return false;
            }
            if (name == "--help" || name == "-h") {
                options->help = true;
            } else if (name == "--version") {
                options->version = true;
            } else if (name == "--contact-sheet") {
                options->contactSheet = true;
                options->pictureOptions = true;
            } else {
                *error = "unknown option '" + name + "'";
                return false;
            }
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                *error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken as is, even when it starts with '--': '--out --help' sets
            // out to '--help'.
            value = argv[++i];
        }
        // Marked before the value is checked, but a bad value ends the parse anyway.
        if (name == "--every" || name == "--out") options->pictureOptions = true;
        if (name == "--frames") {
            if (!ParseCount(value, 1, kMaxPasses, &options->frames)) {
                *error = "--frames wants a whole number of passes from 1 to " + std::to_string(kMaxPasses) +
                         ", not '" + value + "'";
                return false;
            }
        } else if (name == "--every") {
            if (!ParseCount(value, 1, kMaxPasses, &options->every)) {
                *error = "--every wants a whole number from 1 to " + std::to_string(kMaxPasses) + ", not '" +
                         value + "'";
                return false;
            }
        } else if (name == "--fixed-step") {
            if (!ParseStep(value, &options->stepTicks, &options->stepSeconds)) {
                *error = "--fixed-step wants seconds from 0 to 10 (such as 0.02 or 1/60), not '" + value + "'";
                return false;
            }
        } else if (value.empty()) {
            *error = "option " + name + " needs a non-empty value";
            return false;
        } else if (name == "--out") {
            options->out = value;
        } else if (name == "--video") {
            options->video = value;
        } else {
            options->clip = value;
        }
    }
    // No option is checked against another here; that is left to the caller, as with --video on
    // Windows.
    return true;
}

}  // namespace capture
