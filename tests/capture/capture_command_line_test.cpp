// cube_capture's command line: help, wrong input and unusable files get a
// clear message and the usual exit codes (2 wrong command line, 1 failed).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/avifile/avi_builder.h"
#include "tests/capture/capture_runner.h"

namespace {

namespace fs = std::filesystem;
using capture_test::RunCapture;
using capture_test::ScratchDirectory;

// The help text must name every option on stdout, leave stderr empty and exit 0.
TEST(CaptureCommandLine, HelpDescribesEveryOptionAndSucceeds) {
    ScratchDirectory scratch;
    const auto result = RunCapture({"--help"}, scratch.path());
    EXPECT_EQ(result.exitCode, 0);
    for (const char* option : {"--frames", "--every", "--out", "--clip", "--fixed-step", "--contact-sheet", "--video"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(scratch.path() / "capture"));  // nothing run, nothing made
}

TEST(CaptureCommandLine, VersionAnswersWithoutRunning) {
    ScratchDirectory scratch;
    const auto result = RunCapture({"--version"}, scratch.path());
    EXPECT_EQ(result.exitCode, 0);
    // CUBE_DEMO_VERSION is pasted into the literal at compile time, so the whole line is compared
    // exactly.
    EXPECT_EQ(result.out, "cube_capture " CUBE_DEMO_VERSION "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(scratch.path() / "capture"));
}

struct UsageCase {
    std::vector<std::string> arguments;
    const char* says;  // part of the message
};

// Each case is one malformed or unknown argument. The run must exit 2, name the problem, point to
// --help and create nothing.
TEST(CaptureCommandLine, WrongArgumentsExitWithTwoBeforeDoingAnything) {
    // The number checks cover trailing junk ("12x"), zero and negatives. For --fixed-step they
    // also cover nan, a division, a hex form and a value above its range (11).
    const UsageCase cases[] = {
        {{"--frames", "abc"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-5"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--frames"}, "needs a value"},
        {{"--every", "0"}, "--every"},
        {{"--every=1.5"}, "--every"},
        {{"--fixed-step", "-0.1"}, "--fixed-step"},
        {{"--fixed-step", "nan"}, "--fixed-step"},
        {{"--fixed-step", "1/0"}, "--fixed-step"},
        {{"--fixed-step", "0x10"}, "--fixed-step"},
        {{"--fixed-step", "11"}, "--fixed-step"},
        {{"--out", ""}, "non-empty"},
        {{"--video"}, "needs a value"},
        {{"--video", ""}, "non-empty"},
        {{"--contact-sheet=yes"}, "takes no value"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"frames"}, "unknown option 'frames'"},
    };
    for (const UsageCase& c : cases) {
        // Each case gets a fresh scratch directory, so the final existence check sees only that
        // case's output.
        ScratchDirectory scratch;
        const auto result = RunCapture(c.arguments, scratch.path());
        std::string shown;
        // The arguments joined with spaces label each failure message.
        for (const auto& a : c.arguments) shown += a + " ";
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << shown << "-> " << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos) << shown;
        EXPECT_FALSE(fs::exists(scratch.path() / "capture")) << shown << "made its output directory";
    }
}

// The demo's clip with fields changed (each the value's bytes at an offset
// from the first place of a fourcc), written to path.
struct Patch {
    // A four-character tag; only its first four bytes are searched for.
    const char* anchor;
    // The distance from the tag's first byte to where the value is written.
    int offset;
    std::string value;
};
void WritePatchedClip(const fs::path& path, const std::vector<Patch>& patches) {
    std::ifstream in(AVI_ASSETS_DIR "/clip.avi", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    for (const Patch& p : patches) {
        // std::search finds only the first match, so each patch touches the first chunk that
        // carries the tag.
        const auto at = std::search(bytes.begin(), bytes.end(), p.anchor, p.anchor + 4);
        ASSERT_NE(at, bytes.end());
        // The bytes are overwritten in place, so the file keeps its size.
        std::copy(p.value.begin(), p.value.end(), at + p.offset);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Each case must exit 1 with exactly one line on stderr and nothing on stdout.
TEST(CaptureCommandLine, UnusableFilesExitWithOneAndSayWhy) {
    ScratchDirectory scratch;
    const fs::path dir = scratch.path();
    std::ofstream(dir / "notes.txt") << "not a video\n";
    fs::create_directory(dir / "folder");
    // Twelve bytes past 'strf' come the chunk size, then biSize, so these eight bytes replace the
    // picture's width and height.
    WritePatchedClip(dir / "huge.avi", {{"strf", 12, std::string("\x00\x20\x00\x00\x00\x08\x00\x00", 8)}});
    // Relabelling the first stream type leaves the file with no video stream.
    WritePatchedClip(dir / "sound.avi", {{"vids", 0, "auds"}});
    // Twelve bytes past 'strh' is the stream handler and 24 past 'strf' is biCompression, so both
    // name a format with no decoder.
    WritePatchedClip(dir / "zzzz.avi", {{"strh", 12, "ZZZZ"}, {"strf", 24, "ZZZZ"}});
    auto save = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    save("empty.avi", BuildAvi({.frames = {}}));
    // The same stream as the work-bound test: 2000 chunks, none giving a picture.
    save("placeholders.avi", BuildPlaceholderAvi(2000, 2000, false));

    struct FileCase {
        std::vector<std::string> arguments;
        std::string says;
    };
    const FileCase cases[] = {
        {{"--clip", "missing.avi", "--frames", "1"}, "cannot read the clip 'missing.avi': No such file or directory"},
        {{"--clip", "folder", "--frames", "1"}, "cannot read the clip 'folder': it is a directory, not a regular file"},
        {{"--out", "notes.txt", "--frames", "1"}, "'notes.txt'"},
        {{"--out", "notes.txt/shots", "--frames", "1"}, "notes.txt/shots"},
        // Readable, but not to be played: found out once the demo opens it.
        {{"--clip", "notes.txt", "--frames", "1", "--out", "shots"},
         "cannot play the clip 'notes.txt': not a RIFF AVI file"},
        {{"--clip", "sound.avi", "--frames", "1", "--out", "shots"},
         "cannot play the clip 'sound.avi': the file has no video stream"},
        {{"--clip", "huge.avi", "--frames", "1", "--out", "shots"},
         "cannot play the clip 'huge.avi': the video's pictures are 8192 x 2048 pixels"},
        {{"--clip", "zzzz.avi", "--frames", "1", "--out", "shots"},
         "cannot decode the first frame of 'zzzz.avi': no decompressor: no decoder for the video format 'ZZZZ'"},
        {{"--clip", "empty.avi", "--frames", "1", "--out", "shots"},
         "cannot decode the first frame of 'empty.avi': the video stream has no frames"},
        // With a step of 0 the video's rate is read from the clip, by FFmpeg,
        // which has its own words on such a file; only ours are shown.
        {{"--clip", "placeholders.avi", "--frames", "1", "--out", "shots", "--fixed-step", "0", "--video", "v.mp4"},
         "cannot decode the first frame of 'placeholders.avi': frame 0 cannot be decoded"},
    };
    // All cases share one directory, so the check after the loop shows that no case wrote a
    // picture.
    for (const FileCase& c : cases) {
        const auto result = RunCapture(c.arguments, dir);
        EXPECT_EQ(result.exitCode, 1) << c.says << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // The first newline must be the last character: one line, ending in a newline.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "more than our one line: " << result.err;
        EXPECT_EQ(result.out, "") << c.says;
    }
    EXPECT_FALSE(fs::exists(dir / "shots" / "pass-000001.png"));
}

// A FIFO (with or without a writer), a device, a directory or a socket as
// the clip: a message and exit 1 at once, nothing read from the FIFO.
TEST(CaptureCommandLine, AClipThatIsNoRegularFileIsRefusedAtOnce) {
    ScratchDirectory scratch;
    const fs::path dir = scratch.path();
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    // Binding alone creates the socket node on disk; no listen is needed for the clip path to be a
    // socket.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size - 1 bytes leaves the zeroed last byte as the terminator.
    std::strncpy(address.sun_path, (dir / "socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string clip;
        const char* kind;
        bool writer;  // a writer holds the FIFO open with data waiting
    };
    const Case cases[] = {
        {"fifo", "a FIFO", false},
        {"fifo", "a FIFO", true},
        {"/dev/null", "a character device", false},
        {"folder", "a directory", false},
        {"socket", "a socket", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip + (c.writer ? " with a writer" : ""));
        int reader = -1, writer = -1;
        if (c.writer) {
            // The reader opens first: a nonblocking write-only open of a FIFO with no reader fails
            // with ENXIO.
            reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
            writer = open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
            // Four bytes wait in the FIFO; if the capture read them, they would be gone.
            ASSERT_EQ(write(writer, "RIFF", 4), 4);
        }
        const auto start = std::chrono::steady_clock::now();
        const auto result = RunCapture({"--clip", c.clip, "--frames", "1"}, dir, 10);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("cannot read the clip '" + c.clip + "': it is " + c.kind + ", not a regular file"),
                  std::string::npos)
            << result.err;
        EXPECT_LT(took, std::chrono::seconds(5));  // a hang guard; it takes a few milliseconds
        if (c.writer) {
            char left[8] = {};
            // Getting the same four bytes back shows that the capture never read from the FIFO.
            EXPECT_EQ(read(reader, left, sizeof left), 4);  // the data is still there
            close(writer);
            close(reader);
        }
    }
    close(listener);
    // The refusal comes before any output directory is made.
    EXPECT_FALSE(fs::exists(dir / "capture"));
}

}  // namespace
