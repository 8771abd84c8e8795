// The real programs under faults of their environment: no X server, no AVI
// module beside them, a working directory they cannot write, a user's
// "output.avi" or a link of that name, a clip cut off mid-stream, and video
// targets that may not be replaced.
// The demo's own window tests (tests/app) cover closing, Escape, a user's
// file under the demo, the demo without its module and without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/avifile/riff_reader.h"
#include "tests/hardening/directory_watch.h"
#include "tests/hardening/program_run.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

namespace hardening {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"};

std::string Picture(const fs::path& out, long pass) {
    char name[32];
    std::snprintf(name, sizeof name, "pass-%06ld.png", pass);
    return ReadFile(out / name);
}

bool IsPng(const std::string& bytes) { return bytes.size() > 8 && bytes.compare(0, 4, "\x89PNG") == 0; }

void MakeWritableByAll(const fs::path& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all);
}

// The capture program, headless, with no X server to be found: a few passes
// with the cube still, so that pictures differ only where the video does.
struct Capture {
    TempDir root;
    fs::path work = root / "work";  // its working directory
    fs::path out = root / "out";    // its pictures
    fs::path temp = root / "tmp";   // its TMPDIR

    Capture() {
        MakeWritableByAll(work);
        MakeWritableByAll(out);
        MakeWritableByAll(temp);
        workWatch = std::make_unique<DirectoryWatch>(work);
        tempWatch = std::make_unique<DirectoryWatch>(temp);
    }

    ProgramRun Run(long passes, std::vector<std::string> extra = {}, bool unprivileged = false,
                   const std::string& program = ProgramPath("cube_capture")) {
        std::vector<std::string> argv{program, "--frames", std::to_string(passes), "--fixed-step", "0",
                                      "--out", out.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        RunOptions options;
        options.set = {{"TMPDIR", temp.string()}, {"SDL_AUDIODRIVER", "dummy"}};
        options.unset = kNoDisplay;
        options.directory = work;
        options.unprivileged = unprivileged;
        return RunProgram(argv, options);
    }

    std::unique_ptr<DirectoryWatch> workWatch, tempWatch;  // where the clip was unpacked
};

// One temporary copy of the clip was made (and, as the callers check, removed).
void ExpectOneTemporaryClip(DirectoryWatch& temp) {
    const std::vector<std::string> made = temp.Created();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind("cube-clip-", 0), 0u) << made[0];
}

// Where the program ran as "nobody", its pictures belong to that user.
void ExpectUnprivileged(const fs::path& file) {
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    if (geteuid() == 0) {
        EXPECT_EQ(info.st_uid, 65534u);
    }
}

TEST(EnvironmentFault, CaptureNeedsNoXServer) {
    Capture capture;
    const ProgramRun run = capture.Run(3);
    ASSERT_TRUE(run.ok()) << run.errors;
    for (long pass = 1; pass <= 3; ++pass) EXPECT_TRUE(IsPng(Picture(capture.out, pass))) << "pass " << pass;
    // Frames 0 and 2 of the clip on a still cube: the video plays.
    EXPECT_NE(Picture(capture.out, 1), Picture(capture.out, 3));
    // The clip went to "output.avi" in the working directory, and is gone.
    EXPECT_EQ(capture.workWatch->Created(), std::vector<std::string>{"output.avi"});
    EXPECT_TRUE(Entries(capture.work).empty());
    EXPECT_TRUE(capture.tempWatch->Created().empty());
}

// No module beside the program, or a file of its name that is no library:
// a still cube, and a message that says what the loader found.
TEST(EnvironmentFault, CaptureWithoutAUsableAviModuleShowsAStillCubeAndSaysWhy) {
    struct Case {
        const char* name;
        const char* moduleBytes;  // null: no file at all
        const char* says;
    };
    const Case cases[] = {
        {"missing", nullptr, "cannot open shared object file"},
        {"not a library", "not a shared object, just text\n", "avifil32.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        const fs::path alone = capture.root / "cube_capture";
        fs::copy_file(ProgramPath("cube_capture"), alone);
        if (c.moduleBytes) std::ofstream(capture.root / "avifil32.so") << c.moduleBytes;
        const ProgramRun run = capture.Run(3, {}, false, alone.string());
        ASSERT_TRUE(run.ok()) << run.errors;
        EXPECT_NE(run.errors.find("the embedded clip cannot be played: the AVI module cannot be loaded: "),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        ASSERT_TRUE(IsPng(Picture(capture.out, 1)));
        EXPECT_EQ(Picture(capture.out, 1), Picture(capture.out, 3));  // no video: nothing changes
        EXPECT_TRUE(Entries(capture.work).empty());
        EXPECT_TRUE(Entries(capture.temp).empty());
    }
}

TEST(EnvironmentFault, AReadOnlyWorkingDirectoryStillPlaysTheClip) {
    Capture capture;
    fs::permissions(capture.work, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const ProgramRun run = capture.Run(3, {}, /*unprivileged=*/true);
    ASSERT_TRUE(run.ok()) << run.errors;
    ExpectUnprivileged(capture.out / "pass-000001.png");
    EXPECT_NE(Picture(capture.out, 1), Picture(capture.out, 3));  // the clip, unpacked elsewhere, plays
    EXPECT_TRUE(capture.workWatch->Created().empty());
    EXPECT_TRUE(Entries(capture.work).empty());
    ExpectOneTemporaryClip(*capture.tempWatch);
    EXPECT_TRUE(Entries(capture.temp).empty());  // and that copy is gone
}

TEST(EnvironmentFault, AUsersOutputAviOrALinkOfThatNameIsLeftAlone) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& work, const fs::path& root);
        void (*check)(const fs::path& work, const fs::path& root);
    };
    const Case cases[] = {
        {"file", [](const fs::path& w, const fs::path&) { std::ofstream(w / "output.avi") << "mine"; },
         [](const fs::path& w, const fs::path&) {
             EXPECT_FALSE(fs::is_symlink(w / "output.avi"));
             EXPECT_EQ(ReadFile(w / "output.avi"), "mine");
         }},
        {"link to a file",
         [](const fs::path& w, const fs::path& r) {
             std::ofstream(r / "target") << "mine";
             fs::create_symlink(r / "target", w / "output.avi");
         },
         [](const fs::path& w, const fs::path& r) {
             EXPECT_EQ(fs::read_symlink(w / "output.avi"), r / "target");
             EXPECT_EQ(ReadFile(r / "target"), "mine");
         }},
        {"dangling link", [](const fs::path& w, const fs::path& r) { fs::create_symlink(r / "nowhere", w / "output.avi"); },
         [](const fs::path& w, const fs::path& r) {
             EXPECT_EQ(fs::read_symlink(w / "output.avi"), r / "nowhere");
             EXPECT_FALSE(fs::exists(r / "nowhere"));  // nothing written through the link
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        c.make(capture.work, capture.root.path());
        capture.workWatch->Created();  // what the test itself made
        const ProgramRun run = capture.Run(3);
        ASSERT_TRUE(run.ok()) << run.errors;
        c.check(capture.work, capture.root.path());
        EXPECT_TRUE(capture.workWatch->Created().empty());
        EXPECT_EQ(Entries(capture.work), std::vector<std::string>{"output.avi"});
        EXPECT_NE(Picture(capture.out, 1), Picture(capture.out, 3));  // the clip plays from a copy of its own
        ExpectOneTemporaryClip(*capture.tempWatch);
        EXPECT_TRUE(Entries(capture.temp).empty());
    }
}

// The embedded clip cut off in the middle of a video chunk, as a broken
// download or copy leaves it: no index, the last chunk incomplete.
TEST(EnvironmentFault, AClipCutOffMidStreamPlaysWhatItHasAndHoldsTheLastPicture) {
    const std::string clip = ReadFile(CLIP_FILE);
    ASSERT_GT(clip.size(), 200000u);
    Capture capture;
    const fs::path cut = capture.root / "cut.avi";
    std::ofstream(cut, std::ios::binary).write(clip.data(), 100000);
    // How many whole video chunks survive, by the reader's own count.
    const auto layout = platform::avi::ReadAviLayout(
        {reinterpret_cast<const std::uint8_t*>(clip.data()), std::size_t(100000)});
    ASSERT_TRUE(layout && layout->video);
    const long frames = long(layout->video->chunks.size());
    ASSERT_GT(frames, 5);
    ASSERT_LT(frames, 375);

    // Pass p asks for frame p/2 (halves to even); pass 2 * frames asks for
    // frame `frames`, one past the end; the next pass wraps to frame 0.
    const long last = 2 * (frames - 1), pastEnd = 2 * frames, wrapped = pastEnd + 1;
    const ProgramRun run = capture.Run(wrapped, {"--clip", cut.string()});
    ASSERT_TRUE(run.ok()) << run.errors;
    EXPECT_NE(Picture(capture.out, last), Picture(capture.out, last - 2));  // it plays up to its last frame
    EXPECT_EQ(Picture(capture.out, pastEnd), Picture(capture.out, last));   // then holds that picture
    EXPECT_EQ(Picture(capture.out, wrapped), Picture(capture.out, 1));      // and starts again
    ASSERT_TRUE(IsPng(Picture(capture.out, wrapped)));
    EXPECT_TRUE(Entries(capture.work).empty());
}

// Every name under dir with its type, owner, mode bits, inode, link count
// and content (for a link: where it leads), to tell that nothing changed.
std::string Snapshot(const fs::path& dir) {
    std::string text;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(dir, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        struct stat info {};
        if (lstat(it->path().c_str(), &info) != 0) continue;
        text += it->path().string() + " " + std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                std::to_string(info.st_ino) + " " + std::to_string(info.st_nlink) + " ";
        if (S_ISREG(info.st_mode)) text += ReadFile(it->path());
        if (S_ISLNK(info.st_mode)) text += fs::read_symlink(it->path()).string();
        text += "\n";
    }
    return text;
}

constexpr uid_t kNobody = 65534;

void MakeFile(const fs::path& path, const std::string& content, uid_t owner, fs::perms mode) {
    std::ofstream(path) << content;
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    fs::permissions(path, mode);
}

// What a user's --video may name, run as a user who is not root: whatever
// may not be replaced is refused before the demo starts (no clip is
// unpacked, no pass rendered), with the reason, and left as it was.
TEST(EnvironmentFault, AVideoTargetThatMayNotBeReplacedIsRefusedBeforeTheRun) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make files of other users and run as another";
    using fs::perms;
    struct Case {
        const char* name;
        std::string video;  // relative to the working directory
        void (*make)(const fs::path& work);
        const char* says;
    };
    const Case cases[] = {
        {"another user's file", "v.mp4",
         [](const fs::path& w) { MakeFile(w / "v.mp4", "theirs", 0, perms::owner_read | perms::owner_write | perms::others_read); },
         "cannot write the video 'v.mp4': it may not be written (Permission denied)"},
        {"the user's write-protected file", "v.mp4",
         [](const fs::path& w) { MakeFile(w / "v.mp4", "mine", kNobody, perms::owner_read | perms::others_read); },
         "it may not be written (Permission denied)"},
        {"a FIFO", "v.mp4", [](const fs::path& w) { ASSERT_EQ(mkfifo((w / "v.mp4").c_str(), 0666), 0); },
         "it is a FIFO, not a regular file"},
        {"a directory", "v.mp4", [](const fs::path& w) { fs::create_directory(w / "v.mp4"); },
         "it is a directory, not a regular file"},
        {"a link to a device", "v.mp4", [](const fs::path& w) { fs::create_symlink("/dev/null", w / "v.mp4"); },
         "the file its link leads to, '/dev/null', is a character device, not a regular file"},
        {"another user's file in a sticky directory", "tmp/v.mp4",
         [](const fs::path& w) {
             fs::create_directory(w / "tmp");
             fs::permissions(w / "tmp", perms::all | perms::sticky_bit);
             MakeFile(w / "tmp" / "v.mp4", "theirs", 0, perms::all);  // even writable by all
         },
         "it belongs to another user in the sticky directory 'tmp', where only its owner may replace it"},
        {"the user's file with a second name", "v.mp4",
         [](const fs::path& w) {
             MakeFile(w / "v.mp4", "mine", kNobody, perms::owner_read | perms::owner_write);
             fs::create_hard_link(w / "v.mp4", w / "also.mp4");
         },
         "it has 2 names (hard links), and a video replaces a file of one name only"},
        {"a new file in a directory the user may not write", "closed/v.mp4",
         [](const fs::path& w) { fs::create_directory(w / "closed"); },
         "cannot make a file in 'closed': Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        c.make(capture.work);
        const std::string before = Snapshot(capture.work);
        capture.workWatch->Created();  // what the test itself made
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = capture.Run(3, {"--video", c.video}, /*unprivileged=*/true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: exit %d after %.2f s\n", c.name, run.outcome.exitCode, seconds);
        EXPECT_TRUE(run.outcome.exited);
        EXPECT_EQ(run.outcome.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_EQ(Snapshot(capture.work), before);
        EXPECT_TRUE(capture.workWatch->Created().empty());  // not even the clip: the demo never started
        EXPECT_TRUE(Entries(capture.out).empty());
    }
}

// A link is followed: the file it leads to gets the video, with its mode,
// and the link stays as it was.
TEST(EnvironmentFault, AVideoThroughALinkReplacesTheFileItLeadsTo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
    Capture capture;
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    MakeFile(capture.work / "old.mp4", "the last run", kNobody, mode);
    fs::create_symlink("old.mp4", capture.work / "latest.mp4");
    const ProgramRun run = capture.Run(3, {"--video", "latest.mp4"}, /*unprivileged=*/true);
    ASSERT_TRUE(run.ok()) << run.errors;
    EXPECT_EQ(fs::read_symlink(capture.work / "latest.mp4"), "old.mp4");
    const std::string video = ReadFile(capture.work / "old.mp4");
    ASSERT_GT(video.size(), 1000u);
    EXPECT_EQ(video.substr(4, 4), "ftyp");  // an MP4 file
    EXPECT_EQ(fs::status(capture.work / "old.mp4").permissions(), mode);
    ExpectUnprivileged(capture.work / "old.mp4");
    EXPECT_EQ(Entries(capture.work), (std::vector<std::string>{"latest.mp4", "old.mp4"}));
}

// The demo itself, on its own X server, run by a user who cannot write its
// working directory: it comes up, ends on a close request with 0, and
// leaves nothing behind.
TEST(EnvironmentFault, DemoRunsInAReadOnlyWorkingDirectory) {
    test_support::XServer server;
    ASSERT_TRUE(server.running()) << server.error();
    TempDir root;
    const fs::path work = root / "work", temp = root / "tmp";
    fs::create_directories(work);
    MakeWritableByAll(temp);
    fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    RunOptions options;
    options.set = {{"DISPLAY", server.displayName()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"},
                   {"TMPDIR", temp.string()}};
    options.directory = work;
    options.unprivileged = true;
    DirectoryWatch workWatch(work), tempWatch(temp);
    test_support::ChildProcess demo;
    ASSERT_TRUE(StartProgram(demo, {ProgramPath("cube_demo")}, options, (root / "stderr").string()));
    const auto window = test_support::FindWindowByTitle(server.display(), "3D Darstellung eine W\xC3\xBCrfels", 30s);
    ASSERT_TRUE(window.has_value()) << ReadFile(root / "stderr");
    ASSERT_TRUE(test_support::SendCloseRequest(server.display(), *window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0) << ReadFile(root / "stderr");
    EXPECT_TRUE(workWatch.Created().empty());
    EXPECT_TRUE(Entries(work).empty());
    ExpectOneTemporaryClip(tempWatch);
    EXPECT_TRUE(Entries(temp).empty());
}

}  // namespace
}  // namespace hardening
