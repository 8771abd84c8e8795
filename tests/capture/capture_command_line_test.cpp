// cube_capture's command line: help, wrong input and unusable files get a
// clear message and the usual exit codes (2 wrong command line, 1 failed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/capture/capture_runner.h"

namespace {

namespace fs = std::filesystem;
using capture_test::RunCapture;
using capture_test::ScratchDirectory;

TEST(CaptureCommandLine, HelpDescribesEveryOptionAndSucceeds) {
    ScratchDirectory scratch;
    const auto result = RunCapture({"--help"}, scratch.path());
    EXPECT_EQ(result.exitCode, 0);
    for (const char* option : {"--frames", "--every", "--out", "--clip", "--fixed-step", "--contact-sheet", "--video"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(scratch.path() / "capture"));  // nothing run, nothing made
}

struct UsageCase {
    std::vector<std::string> arguments;
    const char* says;  // part of the message
};

TEST(CaptureCommandLine, WrongArgumentsExitWithTwoBeforeDoingAnything) {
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
        ScratchDirectory scratch;
        const auto result = RunCapture(c.arguments, scratch.path());
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << shown << "-> " << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos) << shown;
        EXPECT_FALSE(fs::exists(scratch.path() / "capture")) << shown << "made its output directory";
    }
}

TEST(CaptureCommandLine, UnusableFilesExitWithOneAndNameTheFile) {
    ScratchDirectory scratch;
    const fs::path dir = scratch.path();
    std::ofstream(dir / "notes.txt") << "not a video\n";
    fs::create_directory(dir / "folder");

    struct FileCase {
        std::vector<std::string> arguments;
        std::string says;
    };
    const FileCase cases[] = {
        {{"--clip", "missing.avi", "--frames", "1"}, "cannot read the clip 'missing.avi'"},
        {{"--clip", "folder", "--frames", "1"}, "cannot read the clip 'folder'"},
        {{"--out", "notes.txt", "--frames", "1"}, "'notes.txt'"},
        {{"--out", "notes.txt/shots", "--frames", "1"}, "notes.txt/shots"},
        // Readable, but no AVI file: found out once the demo opens it.
        {{"--clip", "notes.txt", "--frames", "1", "--out", "shots"}, "cannot play the clip 'notes.txt'"},
    };
    for (const FileCase& c : cases) {
        const auto result = RunCapture(c.arguments, dir);
        EXPECT_EQ(result.exitCode, 1) << c.says << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.says;
    }
    EXPECT_FALSE(fs::exists(dir / "shots" / "pass-000001.png"));
}

}  // namespace
