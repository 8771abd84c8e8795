// cube_capture: the cube demo run headless for a number of passes, the
// pictures of chosen passes written as PNG files (cube_capture --help).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/gl/gl_device.h"
#include "platform/regular_file.h"
#include "platform/seams.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/png_file.h"
#include "tools/capture/video_file.h"
#include "tools/capture/video_target.h"
#include "tools/common/headless_demo.h"

namespace {

using Clock = std::chrono::steady_clock;
using capture::CaptureOptions;
using capture::RgbPicture;

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;
constexpr const char* kProgram = "cube_capture";

// The engine's clock, replaced: every read is one fixed step later. The
// engine reads it once at start-up and once per Present, so every pass
// measures exactly that frame time. The clock seam takes a plain function,
// hence the static state.
class FixedStepClock {
public:
    explicit FixedStepClock(std::int64_t step) {
        step_ = step;
        now_ = 0;
        platform::SetClockSource(&Read);
    }
    ~FixedStepClock() { platform::SetClockSource(nullptr); }
    FixedStepClock(const FixedStepClock&) = delete;
    FixedStepClock& operator=(const FixedStepClock&) = delete;

    // The frame time the engine computes from one step.
    float StepSeconds() const { return float(double(step_) * double(1e-7f)); }

private:
    static std::int64_t Read() { return now_ += step_; }
    static inline std::int64_t step_ = 0;
    static inline std::int64_t now_ = 0;
};

// Takes the back buffer at Present, in the passes that want it: a picture
// at once, and for the video a copy that GL makes while the next pass runs
// (TakeVideoPicture hands it out a pass later).
class PresentGrabber {
public:
    PresentGrabber() {
        platform::gl::SetPresentHook([this](IDirect3DDevice9* device) {
            device_ = device;
            if (video_) taken_ = platform::gl::StartBackBufferCopy(device);
            if (!wanted_ || (video_ && !taken_)) return;
            int width = 0, height = 0;
            taken_ = platform::gl::ReadBackBuffer(device, rgba_, width, height);
            if (taken_) picture_ = capture::FromRgba(rgba_, width, height);
        });
    }
    ~PresentGrabber() { platform::gl::SetPresentHook({}); }
    PresentGrabber(const PresentGrabber&) = delete;
    PresentGrabber& operator=(const PresentGrabber&) = delete;

    void Want(bool wanted, bool video) {
        wanted_ = wanted;
        video_ = video;
        taken_ = false;
    }
    bool Taken() const { return taken_; }
    const RgbPicture& Picture() const { return picture_; }
    // Gives the oldest video copy not yet handed out to use; false when none.
    bool TakeVideoPicture(const std::function<void(const platform::gl::BackBufferRows&)>& use) {
        return device_ != nullptr && platform::gl::TakeBackBufferCopy(device_, use);
    }

private:
    IDirect3DDevice9* device_ = nullptr;
    bool wanted_ = false;
    bool video_ = false;
    bool taken_ = false;
    std::vector<std::uint8_t> rgba_;
    RgbPicture picture_;
};

// "cube_capture: pass N/M, R passes/s, T left" on stderr, rewritten in place
// four times a second, and only on a terminal: logs and pipes stay quiet.
class Progress {
public:
    explicit Progress(long total) : total_(total), terminal_(isatty(STDERR_FILENO)), start_(Clock::now()) {
        last_ = start_;
    }

    void Update(long pass) {
        if (!terminal_) return;
        const Clock::time_point now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(250)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? pass / seconds : 0.0;
        const long left = rate > 0 ? std::lround((total_ - pass) / rate) : 0;
        std::fprintf(stderr, "\r%s: pass %ld/%ld, %.1f passes/s, %ld:%02ld left\x1b[K", kProgram, pass, total_, rate,
                     left / 60, left % 60);
        shown_ = true;
    }
    void Finish() {
        if (shown_) std::fputs("\r\x1b[K", stderr);
        shown_ = false;
    }
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    long total_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_, last_;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return kExitFailed;
}

// Makes the directory when missing and proves that a file can be made in it.
bool PrepareOutputDirectory(const std::string& dir, std::string* error) {
    std::error_code code;
    std::filesystem::create_directories(dir, code);
    if (code) {
        *error = "cannot make the output directory '" + dir + "': " + code.message();
        return false;
    }
    if (!std::filesystem::is_directory(dir, code)) {
        *error = "the output path '" + dir + "' is not a directory";
        return false;
    }
    std::string why;
    if (!capture::CanMakeFileIn(dir, &why)) {
        *error = "cannot write into the output directory '" + dir + "': " + why;
        return false;
    }
    return true;
}

// Only a regular file that can be opened for reading is a clip; a FIFO or
// a device is refused before anything blocks on it or reads from it.
bool ClipReadable(const std::string& path, std::string* error) {
    const platform::OpenedFile file = platform::OpenRegularFile(path.c_str());
    if (file.fd < 0) {
        *error = "cannot read the clip '" + path + "': " + file.why;
        return false;
    }
    close(file.fd);
    return true;
}

std::string PicturePath(const std::string& dir, long pass) {
    char name[32];
    std::snprintf(name, sizeof name, "/pass-%06ld.png", pass);
    return dir + name;
}

IDirect3DTexture9* ClipTextureObject(const ClipPlayback& clip) {
    const auto* texture = reinterpret_cast<const Texture*>(clip.texture);
    return texture ? texture->texture : nullptr;
}

// The video's frame rate: one frame per step; with the clock stopped
// (step 0) the clip's own rate, or 30 when it has none to tell. The demo
// removed its unpacked clip once it was open: the embedded clip's rate is
// read from a copy of its own.
capture::FrameRate VideoRate(const CaptureOptions& options) {
    capture::FrameRate rate = capture::RateOfStep(options.stepSeconds);
    if (rate.num == 0 && !options.clip.empty()) rate = capture::ClipFrameRate(options.clip);
    if (rate.num == 0 && options.clip.empty()) {
        ClipFile copy = UnpackClipCopy(EmbeddedClipData(), EmbeddedClipSize());
        rate = capture::ClipFrameRate(copy.path);
        RemoveClip(copy);
    }
    if (rate.num == 0) rate = {30, 1};
    return rate;
}

int Run(const CaptureOptions& options) {
    std::string error;
    const bool pictures = options.WritesPictures();
    capture::VideoFile video;
    if (!options.video.empty() && !video.Choose(options.video, &error)) return Fail(error);
    if (!options.clip.empty() && !ClipReadable(options.clip, &error)) return Fail(error);
    if (pictures && !PrepareOutputDirectory(options.out, &error)) return Fail(error);
    // After the pictures' directory is made: the video may go into it.
    if (!options.video.empty()) {
        capture::VideoTarget target;
        if (!capture::CheckVideoTarget(options.video, &target, &error)) return Fail(error);
        video.WriteTo(target.path, target.mode);
    }

    tools::PreferHeadlessDrivers();
    FixedStepClock clock(options.stepTicks);
    tools::HeadlessDemo headless;
    if (!headless.Start(options.clip.empty() ? nullptr : options.clip.c_str(), &error))
        return Fail("cannot open the display: " + error);
    Demo& demo = headless.demo();
    // The demo itself tells what goes wrong with its embedded clip.
    if (demo.clip.stream == nullptr && !options.clip.empty())
        return Fail("cannot play the clip '" + options.clip + "': " + GetVideoErrorText());
    // The first pass turns the cube by the frame time of the pass before,
    // which the engine starts at a guess; with a fixed step it is that step.
    EngineState.FrameSeconds = clock.StepSeconds();
    const capture::FrameRate rate = options.video.empty() ? capture::FrameRate{} : VideoRate(options);

    PresentGrabber grabber;
    capture::ContactSheet sheet;
    Progress progress(options.frames);
    auto fail = [&progress](const std::string& message) {
        progress.Finish();
        return Fail(message);
    };
    // Each pass's video picture goes to the video a pass later, when GL has
    // copied it; the last one after the loop.
    auto addVideoPicture = [&](std::string* error) {
        bool added = false;
        grabber.TakeVideoPicture([&](const platform::gl::BackBufferRows& rows) {
            if (video.frames() == 0 && !video.Open(rows.width, rows.height, rate, error)) return;
            added = video.Add(rows.top, rows.stride, rows.width, rows.height, rows.bgra, error);
        });
        return added;
    };
    long written = 0;
    for (long pass = 1; pass <= options.frames; ++pass) {
        const bool picture = pictures && pass % options.every == 0;
        grabber.Want(picture, !options.video.empty());
        IDirect3DTexture9* textureBefore = ClipTextureObject(demo.clip);
        if (!DemoPass(demo)) return fail("the demo was asked to end in pass " + std::to_string(pass));
        if (pass == 1 && !options.clip.empty() && demo.clip.stream != nullptr &&
            ClipTextureObject(demo.clip) == textureBefore)
            return fail("cannot decode the first frame of '" + options.clip + "': " + GetVideoErrorText());
        if (!grabber.Taken()) {
            if (picture || !options.video.empty())
                return fail("pass " + std::to_string(pass) + " presented nothing (device lost)");
        } else if (!options.video.empty() && pass > 1 && !addVideoPicture(&error)) {
            return fail(error.empty() ? "the picture of pass " + std::to_string(pass - 1) + " was lost" : error);
        }
        if (picture) {
            const std::string path = PicturePath(options.out, pass);
            if (!capture::WritePng(path, grabber.Picture(), &error)) return fail("cannot write " + path + ": " + error);
            ++written;
            if (options.contactSheet && !sheet.Add(int(pass), grabber.Picture()))
                return fail("the picture of pass " + std::to_string(pass) + " does not fit the contact sheet");
        }
        progress.Update(pass);
    }
    if (!options.video.empty() && (!addVideoPicture(&error) || !video.Finish(&error)))
        return fail(error.empty() ? "the picture of the last pass was lost" : error);
    progress.Finish();
    const double seconds = progress.Seconds();

    std::string sheetNote;
    if (options.contactSheet) {
        const std::string path = options.out + "/contact-sheet.png";
        if (sheet.size() == 0) {
            sheetNote = "; no contact sheet (no picture written)";
        } else if (!capture::WritePng(path, sheet.Compose(), &error)) {
            return Fail("cannot write " + path + ": " + error);
        } else {
            sheetNote = "; contact sheet " + path;
        }
    }
    std::string outputs;
    if (pictures) outputs = "; " + std::to_string(written) + " pictures in " + options.out + "/" + sheetNote;
    if (!options.video.empty()) {
        char fps[32];
        std::snprintf(fps, sizeof fps, rate.den == 1 ? "%.0f" : "%.3f", double(rate.num) / rate.den);
        outputs += "; video " + options.video + " (" + std::to_string(video.frames()) + " frames at " + fps +
                   " fps, " + video.Description() + ")";
    }
    std::printf("%s: %ld passes in %.2f s (%.1f passes/s)%s\n", kProgram, options.frames, seconds,
                seconds > 0 ? options.frames / seconds : 0.0, outputs.c_str());
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader of stdout or stderr that went away makes a write fail, not
    // end the run halfway (its temporary video left behind).
    std::signal(SIGPIPE, SIG_IGN);
    CaptureOptions options;
    std::string error;
    if (!capture::ParseCaptureOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, error.c_str(), kProgram);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(capture::kCaptureUsage, stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("%s %s\n", kProgram, CUBE_DEMO_VERSION);
        return kExitOk;
    }
    return Run(options);
}
