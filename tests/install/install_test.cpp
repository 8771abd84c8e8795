// The programs as users get them: installed by `cmake --install` (with
// DESTDIR and --prefix) and unpacked from the Debian packages, each run where
// the source and build trees cannot be seen. They run inside a private mount
// namespace with an empty file system mounted over both trees, so anything
// that still reached into them (a module path, an RPATH, a clip file) fails.
// cube_capture runs headless from an unrelated directory; cube_demo runs on
// the test's own Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/hardening/program_run.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using hardening::ProgramRun;
using hardening::RunOptions;
using hardening::TempDir;

const std::string kTitle = "3D Darstellung eine W\xC3\xBCrfels";  // UTF-8
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"};

// Runs a tool of the build (cmake, cpack, dpkg-deb) and fails the test with
// what it said when it does not succeed.
bool RunTool(const std::vector<std::string>& argv, const RunOptions& options = {}) {
    const ProgramRun run = hardening::RunProgram(argv, options);
    EXPECT_TRUE(run.ok()) << argv[0] << " " << argv[1] << ": " << run.errors;
    return run.ok();
}

// The command that runs argv with the source and build trees hidden: a new
// mount namespace (as root, or as a user through a user namespace) with an
// empty tmpfs over each tree. Exit 125: a tree could not be hidden.
std::vector<std::string> Hidden(const std::vector<std::string>& argv) {
    std::vector<std::string> command{"unshare", "--mount"};
    if (geteuid() != 0) command.push_back("--map-root-user");
    command.insert(command.end(),
                   {"/bin/sh", "-c",
                    "for tree in \"$0\" \"$1\"; do mount -t tmpfs tmpfs \"$tree\" || exit 125; done; "
                    "[ ! -e \"$0/CMakeCache.txt\" ] || exit 125; shift; exec \"$@\"",
                    CUBE_BUILD_DIR, CUBE_SOURCE_DIR});
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

bool CanHideTrees() {
    static const bool can = hardening::RunProgram(Hidden({"true"}), {}).ok();
    return can;
}

// What every installed tree must hold, relative to its prefix. The module
// directory follows the install layout of the build (lib/ or a multiarch
// lib/<triplet>/ under /usr).
const std::vector<std::string> kInstalledFiles{
    "bin/cube_demo",
    "bin/cube_capture",
    CUBE_LIBRARY_DIR "/libcube-engine.so.2",
    CUBE_MODULE_DIR "/avifil32.so",
    "share/applications/cube-demo.desktop",
    "share/icons/hicolor/48x48/apps/cube-demo.png",
    "share/icons/hicolor/256x256/apps/cube-demo.png",
    "share/man/man1/cube_demo.1.gz",
    "share/man/man1/cube_capture.1.gz",
    "share/doc/cube-demo/copyright",
};

void ExpectInstalledFiles(const fs::path& prefix) {
    for (const std::string& file : kInstalledFiles) EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_FALSE(fs::exists(prefix / "bin/cube_bench"));  // the benchmark stays with the developers
}

// cube_capture from <prefix>/bin, run from a directory of its own with no
// display: three passes of a still cube, so the pictures differ only where
// the clip plays, which needs the installed module.
void ExpectCaptureWorks(const fs::path& prefix) {
    TempDir scratch;
    const fs::path work = scratch / "work";
    fs::create_directories(work);
    RunOptions options;
    options.unset = kNoDisplay;
    options.set = {{"SDL_AUDIODRIVER", "dummy"}};
    options.directory = work;
    const ProgramRun run = hardening::RunProgram(
        Hidden({(prefix / "bin/cube_capture").string(), "--frames", "3", "--fixed-step", "0", "--out", "shots"}),
        options);
    ASSERT_TRUE(run.ok()) << "exit " << run.outcome.exitCode << ": " << run.errors;
    EXPECT_EQ(run.errors.find("cannot be played"), std::string::npos) << run.errors;
    const std::string first = hardening::ReadFile(work / "shots/pass-000001.png");
    const std::string third = hardening::ReadFile(work / "shots/pass-000003.png");
    EXPECT_EQ(first.compare(0, 4, "\x89PNG"), 0);
    EXPECT_NE(first, third) << "the clip does not play: the module was not found";
    EXPECT_EQ(hardening::Entries(work), std::vector<std::string>{"shots"});  // the clip file is gone
}

// Whether the process has the module mapped, as /proc shows it.
bool ModuleLoaded(pid_t pid, const fs::path& module) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= module.string().size() &&
            line.compare(line.size() - module.string().size(), std::string::npos, module.string()) == 0)
            return true;
    return false;
}

// cube_demo from <prefix>/bin on the test's X server: its window appears,
// it loads the installed module, and a close request ends it with 0.
void ExpectDemoWorks(const test_support::XServer& server, const fs::path& prefix) {
    ASSERT_TRUE(server.running()) << server.error();
    TempDir scratch;
    RunOptions options;
    options.set = {{"DISPLAY", server.displayName()}, {"SDL_AUDIODRIVER", "dummy"}};
    options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    options.directory = scratch.path();
    test_support::ChildProcess demo;
    ASSERT_TRUE(hardening::StartProgram(demo, Hidden({(prefix / "bin/cube_demo").string()}), options,
                                        (scratch / "stderr").string()));
    const auto window = test_support::FindWindowByTitle(server.display(), kTitle, 30s);
    ASSERT_TRUE(window.has_value()) << "no window; the demo said: " << hardening::ReadFile(scratch / "stderr");
    const fs::path module = prefix / CUBE_MODULE_DIR / "avifil32.so";
    bool loaded = false;
    for (auto deadline = std::chrono::steady_clock::now() + 20s; !loaded && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms))
        loaded = ModuleLoaded(demo.pid(), module);
    EXPECT_TRUE(loaded) << module << " is not loaded";
    ASSERT_TRUE(test_support::SendCloseRequest(server.display(), *window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0) << hardening::ReadFile(scratch / "stderr");
}

class InstalledPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test_support::XServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        if (!CanHideTrees()) GTEST_SKIP() << "no mount namespace here (unshare --mount fails): cannot hide the trees";
    }
    static inline std::unique_ptr<test_support::XServer> server;
};

TEST_F(InstalledPrograms, CmakeInstallWithDestdirAndPrefixRunsWithoutTheTrees) {
    TempDir root;
    RunOptions options;
    options.set = {{"DESTDIR", (root / "stage").string()}};
    ASSERT_TRUE(RunTool({CUBE_CMAKE, "--install", CUBE_BUILD_DIR, "--prefix", "/opt/cube"}, options));
    const fs::path prefix = root / "stage/opt/cube";
    ExpectInstalledFiles(prefix);
    ExpectCaptureWorks(prefix);
    ExpectDemoWorks(*server, prefix);
}

// The three Debian packages, which the test make_debian_packages made with
// CPack: the programs (cube-demo), the engine library with the AVI module
// (libcube-engine2) and the development files (libcube-engine-dev).
class DebianPackages : public InstalledPrograms {
protected:
    static void SetUpTestSuite() {
        InstalledPrograms::SetUpTestSuite();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(CUBE_DEBIAN_DIR, error)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".deb") debs[name.substr(0, name.find('_'))] = entry.path().string();
        }
    }
    static void TearDownTestSuite() {
        debs.clear();
        InstalledPrograms::TearDownTestSuite();
    }
    void SetUp() override {
        InstalledPrograms::SetUp();
        if (IsSkipped()) return;
        const std::vector<std::string> names{"cube-demo", "libcube-engine-dev", "libcube-engine2"};
        std::vector<std::string> made;
        for (const auto& [name, path] : debs) made.push_back(name);
        ASSERT_EQ(made, names);
        // The programs' package keeps its name: cube-demo_<version>_<arch>.deb.
        EXPECT_EQ(fs::path(debs["cube-demo"]).filename().string().rfind("cube-demo_" CUBE_VERSION "_", 0), 0u);
    }

    // What a tool printed on stdout; the test fails when the tool does.
    static std::string Output(const std::vector<std::string>& argv) {
        const ProgramRun run = hardening::RunProgram(argv, {});
        EXPECT_TRUE(run.ok()) << argv[0] << " " << argv[1] << ": " << run.errors;
        return run.output;
    }

    static inline std::map<std::string, std::string> debs;  // package name -> file
};

// Depends comes from dpkg-shlibdeps (the libraries each package's files
// link, with versions), from the packages' own order (the programs and the
// development files on the library of the same version), and, for the
// library, the GL libraries that SDL loads by name.
TEST_F(DebianPackages, EachDependsOnWhatItsFilesNeed) {
    const std::map<std::string, std::vector<std::string>> needs{
        {"cube-demo", {"libcube-engine2 (= " CUBE_VERSION ")", "libavcodec", "libavformat", "libpng16", "libc6 (>="}},
        {"libcube-engine2",
         {"libsdl2-2", "libsdl2-image", "libfreetype6", "libfontconfig1", "libavcodec", "libgl1", "libegl1",
          "libc6 (>="}},
        {"libcube-engine-dev", {"libcube-engine2 (= " CUBE_VERSION ")"}},
    };
    for (const auto& [package, libraries] : needs) {
        const std::string field = Output({"dpkg-deb", "-f", debs[package], "Depends"});
        for (const std::string& library : libraries)
            EXPECT_NE(field.find(library), std::string::npos) << package << ": " << library << " missing from " << field;
    }
    EXPECT_EQ(Output({"dpkg-deb", "-f", debs["libcube-engine-dev"], "Section"}), "libdevel\n");
}

TEST_F(DebianPackages, ProgramsAndLibraryUnpackedRunWithoutTheTrees) {
    TempDir unpacked;
    for (const char* package : {"cube-demo", "libcube-engine2"})
        ASSERT_TRUE(RunTool({"dpkg-deb", "-x", debs[package], unpacked.path().string()}));
    const fs::path prefix = unpacked / "usr";
    ExpectInstalledFiles(prefix);
    ExpectCaptureWorks(prefix);
    ExpectDemoWorks(*server, prefix);
}

// Menus, docks and launchers read the desktop entry by freedesktop.org's
// Desktop Entry rules; an entry they reject leaves the demo out of the menu.
TEST(DesktopEntry, PassesDesktopFileValidateWithoutAWord) {
    const ProgramRun run =
        hardening::RunProgram({"desktop-file-validate", CUBE_SOURCE_DIR "/packaging/cube-demo.desktop"}, {});
    ASSERT_TRUE(run.outcome.exited);
    ASSERT_NE(run.outcome.exitCode, 127) << "desktop-file-validate is missing (desktop-file-utils)";
    EXPECT_EQ(run.outcome.exitCode, 0);
    EXPECT_EQ(run.output + run.errors, "");
}

// Installed into a dpkg database of their own (unpacked, so no maintainer
// script runs on this machine): dpkg refuses a file that two packages
// claim, and lists what each one owns.
TEST_F(DebianPackages, InstallSideBySideWithTheDevelopmentFilesListed) {
    TempDir scratch;
    const fs::path admin = scratch / "var/lib/dpkg";
    for (const char* dir : {"info", "updates", "triggers"}) fs::create_directories(admin / dir);
    std::ofstream(admin / "status").close();
    std::vector<std::string> unpack{"dpkg", "--root=" + scratch.path().string(), "--force-not-root",
                                    "--force-depends", "--force-script-chrootless", "--unpack"};
    for (const auto& [name, path] : debs) unpack.push_back(path);
    ASSERT_TRUE(RunTool(unpack));
    const std::string listed = Output({"dpkg", "--root=" + scratch.path().string(), "-L", "libcube-engine-dev"});
    const std::vector<std::string> files{"/usr/include/cube/engine.h",
                                         "/usr/include/cube/key_codes.h",
                                         "/usr/" CUBE_LIBRARY_DIR "/libcube-engine.so",
                                         "/usr/" CUBE_LIBRARY_DIR "/cmake/CubeEngine/CubeEngineConfig.cmake",
                                         "/usr/" CUBE_LIBRARY_DIR "/cmake/CubeEngine/CubeEngineConfigVersion.cmake",
                                         "/usr/" CUBE_LIBRARY_DIR "/cmake/CubeEngine/CubeEngineTargets.cmake",
                                         "/usr/" CUBE_LIBRARY_DIR "/pkgconfig/cube-engine.pc"};
    for (const std::string& file : files)
        EXPECT_NE(listed.find(file + "\n"), std::string::npos) << file << " not in libcube-engine-dev:\n" << listed;
    EXPECT_TRUE(fs::is_symlink(scratch / ("usr/" CUBE_LIBRARY_DIR "/libcube-engine.so")));
    // The pkg-config file names the prefix the packages install to.
    EXPECT_NE(hardening::ReadFile(scratch / ("usr/" CUBE_LIBRARY_DIR "/pkgconfig/cube-engine.pc")).find("prefix=/usr\n"),
              std::string::npos);
}

TEST_F(DebianPackages, LintianFindsNoErrors) {
    std::vector<std::string> lintian{"lintian", "--fail-on", "error"};
    for (const auto& [name, path] : debs) lintian.push_back(path);
    const ProgramRun run = hardening::RunProgram(lintian, {});
    EXPECT_TRUE(run.ok()) << "lintian (scripts/deps installs it) says:\n" << run.output << run.errors;
    // What it says below an error, for whoever reads the log.
    std::printf("%s", run.output.c_str());
}

// The module is looked up beside the program's own location and nowhere
// else: not in the working directory, not on LD_LIBRARY_PATH.
TEST(ModuleLookup, NeitherTheWorkingDirectoryNorLdLibraryPathServes) {
    TempDir root;
    const fs::path bin = root / "bin", work = root / "work", libs = root / "libs";
    for (const fs::path& dir : {bin, work, libs}) fs::create_directories(dir);
    fs::copy_file(hardening::ProgramPath("cube_capture"), bin / "cube_capture");
    fs::copy_file(hardening::ProgramPath("avifil32.so"), work / "avifil32.so");
    fs::copy_file(hardening::ProgramPath("avifil32.so"), libs / "avifil32.so");
    RunOptions options;
    options.unset = kNoDisplay;
    options.set = {{"SDL_AUDIODRIVER", "dummy"}, {"LD_LIBRARY_PATH", libs.string()}};
    options.directory = work;
    const std::vector<std::string> argv{(bin / "cube_capture").string(), "--frames", "1", "--fixed-step", "0",
                                        "--out", "shots"};
    ProgramRun run = hardening::RunProgram(argv, options);
    ASSERT_TRUE(run.ok()) << run.errors;
    EXPECT_NE(run.errors.find("cannot be played"), std::string::npos) << run.errors;

    // Placed where an installed program looks, the same module plays.
    fs::create_directories(root / CUBE_MODULE_DIR);
    fs::copy_file(libs / "avifil32.so", root / CUBE_MODULE_DIR / "avifil32.so");
    run = hardening::RunProgram(argv, options);
    ASSERT_TRUE(run.ok()) << run.errors;
    EXPECT_EQ(run.errors.find("cannot be played"), std::string::npos) << run.errors;
}

}  // namespace
