// cube_capture --video: the video decoded back as a player would, each
// frame checked through the clip frame number the cube's front face carries;
// pictures and video from one run; names it cannot write; and the progress
// line, which shows on a terminal only.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/capture/capture_runner.h"
#include "tests/capture/cube_view.h"
#include "tests/capture/video_reader.h"

namespace {

namespace fs = std::filesystem;
using capture_test::DecodedVideo;
using capture_test::RunCapture;
using capture_test::ScratchDirectory;

// The clip frame pass k shows: half a frame a pass, rounded half to even.
int ClipFrameOfPass(long pass) { return int(std::nearbyint(0.5 * double(pass))); }

// The cube's turn after k passes of the step: 0.1 degree per 1/60 s.
double TurnAfter(double stepSeconds, long pass) { return 0.1 * 60 * stepSeconds * double(pass); }

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

DecodedVideo Decode(const fs::path& path) {
    DecodedVideo video;
    std::string error;
    EXPECT_TRUE(capture_test::DecodeVideo(path.string(), &video, &error)) << error;
    return video;
}

struct VideoCase {
    const char* name;
    const char* step;
    double stepSeconds;
    long passes;
    const char* codec;
    int rateNum, rateDen;  // 1/60 s -> 60 fps; step 0 -> the clip's 15 fps
};

TEST(CaptureVideo, FrameKIsPassKAtTheRateOfTheStep) {
    const VideoCase cases[] = {
        {"run.mp4", "1/60", 1.0 / 60, 40, "h264", 60, 1},
        {"run.webm", "0", 0.0, 24, "vp9", 15, 1},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const auto result = RunCapture({"--frames", std::to_string(c.passes), "--fixed-step", c.step, "--video", c.name},
                                       scratch.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");  // no terminal: no progress line
        EXPECT_NE(result.out.find(std::string("video ") + c.name + " (" + std::to_string(c.passes) + " frames"),
                  std::string::npos)
            << result.out;
        // Only the video was asked for: no pictures, no temporary file left.
        EXPECT_EQ(Entries(scratch.path()), (std::vector<std::string>{".stderr", ".stdout", c.name}));
        const DecodedVideo video = Decode(scratch.path() / c.name);
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(video.rateNum * c.rateDen, c.rateNum * video.rateDen) << video.rateNum << "/" << video.rateDen;
        ASSERT_EQ(video.frames.size(), std::size_t(c.passes));
        for (std::size_t k = 0; k < video.frames.size(); ++k) {
            const long pass = long(k) + 1;
            EXPECT_NEAR(video.seconds[k], double(k) * c.rateDen / c.rateNum, 1e-3) << "frame " << k;
            const capture_test::CubeView view(TurnAfter(c.stepSeconds, pass));
            EXPECT_EQ(capture_test::FrontFaceFrameNumber(video.frames[k], view), ClipFrameOfPass(pass))
                << "frame " << k;
        }
    }
}

TEST(CaptureVideo, PicturesAndVideoComeFromOneRun) {
    ScratchDirectory scratch;
    const auto result = RunCapture(
        {"--frames", "6", "--fixed-step", "0", "--every", "3", "--out", "shots", "--video", "shots/run.mkv"},
        scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const DecodedVideo video = Decode(scratch.path() / "shots/run.mkv");
    EXPECT_EQ(video.codec, "h264");
    ASSERT_EQ(video.frames.size(), 6u);
    EXPECT_EQ(Entries(scratch.path() / "shots"),
              (std::vector<std::string>{"pass-000003.png", "pass-000006.png", "run.mkv"}));
    // The video's frames are the pictures: close to them pixel for pixel,
    // and far from the pass before (which shows another clip frame).
    auto difference = [](const capture::RgbPicture& a, const capture::RgbPicture& b) {
        double sum = 0;
        for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
        return sum / double(a.rgb.size());
    };
    for (long pass : {3L, 6L}) {
        const capture::RgbPicture picture = capture_test::LoadPass(scratch.path() / "shots", pass);
        const double same = difference(video.frames[pass - 1], picture);
        EXPECT_LT(same, 2.0) << "pass " << pass;
        EXPECT_LT(2 * same, difference(video.frames[pass - 2], picture)) << "pass " << pass;
    }
}

TEST(CaptureVideo, NamesItCannotWriteFailBeforeTheRun) {
    struct Case {
        const char* video;
        const char* says;
    } const cases[] = {
        {"run.notavideo", "cannot tell a video container from the name 'run.notavideo'"},
        {"frame.png", "cannot tell a video container"},
        {"missing/run.mp4", "cannot write the video 'missing/run.mp4'"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        const auto result = RunCapture({"--frames", "2", "--video", c.video}, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << c.video;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(Entries(scratch.path()), (std::vector<std::string>{".stderr", ".stdout"})) << c.video;
    }
}

// Runs cube_capture on a new terminal and returns everything it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& arguments, const fs::path& directory) {
    const std::string program = std::string(ProgramDirectory()) + "/cube_capture";
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (chdir(directory.c_str()) != 0) _exit(126);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::string text;
    if (pid < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    return text;
}

TEST(CaptureProgress, ALongRunShowsPassesRateAndTimeLeftOnATerminal) {
    ScratchDirectory scratch;
    // 600 passes with nothing to write: a few seconds, several updates.
    const std::string shown = RunOnTerminal({"--frames", "600", "--fixed-step", "0", "--every", "1000"}, scratch.path());
    EXPECT_NE(shown.find("\rcube_capture: pass "), std::string::npos) << shown;
    EXPECT_NE(shown.find("/600, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" passes/s, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" left\x1b[K"), std::string::npos) << shown;
    // The line is wiped before the summary, which stands alone on its line.
    const std::size_t summary = shown.find("cube_capture: 600 passes in ");
    ASSERT_NE(summary, std::string::npos) << shown;
    EXPECT_EQ(shown.compare(summary - 4, 4, "\r\x1b[K"), 0) << shown;
}

}  // namespace
