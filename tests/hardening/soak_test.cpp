// The capture program over a long run with the embedded clip: 30,000 passes,
// each decoding a frame into a new texture and releasing the one before.
// Its resident memory after pass 10,000 and after pass 30,000 must agree to
// within 2 MB, and it must leave no file behind. The first reading comes
// after the heap has settled: for some ten thousand passes glibc's main
// arena grows by about 2 MB of pieces left between what the passes allocate
// and free (the live heap stays the same; from pass 12,000 to 40,000 the
// resident memory grew by 32 kB).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/hardening/directory_watch.h"
#include "tests/hardening/program_run.h"

namespace hardening {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr long kEarly = 10000, kLate = 30000;
constexpr long kMaxGrowthKb = 2048;

// VmRSS of a process, in kB; -1 when it cannot be read.
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The program is stopped while its memory is read, so the reading belongs
// to the pass whose picture has just been written (give or take a pass).
long ResidentKbStopped(pid_t pid) {
    kill(pid, SIGSTOP);
    const long kb = ResidentKb(pid);
    kill(pid, SIGCONT);
    return kb;
}

std::string PictureName(long pass) {
    char name[32];
    std::snprintf(name, sizeof name, "pass-%06ld.png", pass);
    return name;
}

TEST(Soak, ThirtyThousandPassesKeepTheirMemoryAndLeaveNoFile) {
    TempDir root;
    const fs::path work = root / "work", out = root / "out", temp = root / "tmp";
    for (const fs::path& dir : {work, out, temp}) fs::create_directories(dir);
    DirectoryWatch pictures(out, /*closedToo=*/true);
    ASSERT_TRUE(pictures.ok());

    RunOptions options;
    // glibc's malloc otherwise keeps freed buffers (the PNG writer's, the
    // read-back picture's) in its heap or not, as its thresholds drift:
    // a megabyte or two of noise. Fixed thresholds hand them back at once,
    // so the readings show what the program holds.
    options.set = {{"TMPDIR", temp.string()},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"SDL_VIDEODRIVER", "offscreen"},
                   {"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=65536:glibc.malloc.trim_threshold=131072"}};
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.directory = work;
    // A few hundred passes beyond the last reading, so that the program is
    // still running when it is taken.
    const std::vector<std::string> argv{ProgramPath("cube_capture"), "--frames", std::to_string(kLate + 400),
                                        "--every", std::to_string(kEarly), "--out", out.string()};
    test_support::ChildProcess capture;
    ASSERT_TRUE(StartProgram(capture, argv, options, (root / "stderr").string()));

    ASSERT_TRUE(pictures.WaitForClosed(PictureName(kEarly), 300s)) << ReadFile(root / "stderr");
    const long early = ResidentKbStopped(capture.pid());
    ASSERT_TRUE(pictures.WaitForClosed(PictureName(kLate), 1200s)) << ReadFile(root / "stderr");
    const long late = ResidentKbStopped(capture.pid());
    const auto outcome = capture.Wait(300s);
    ASSERT_TRUE(outcome.exited);
    ASSERT_EQ(outcome.exitCode, 0) << ReadFile(root / "stderr");

    std::printf("resident memory: %ld kB after pass %ld, %ld kB after pass %ld (%+ld kB)\n", early, kEarly, late, kLate,
                late - early);
    RecordProperty("rss_kb_early", std::to_string(early));
    RecordProperty("rss_kb_late", std::to_string(late));
    ASSERT_GT(early, 0);
    ASSERT_GT(late, 0);
    EXPECT_LT(std::labs(late - early), kMaxGrowthKb);
    // The clip file went to the working directory and is gone; nothing else
    // was left there or in the temporary directory.
    EXPECT_TRUE(Entries(work).empty());
    EXPECT_TRUE(Entries(temp).empty());
}

}  // namespace
}  // namespace hardening
