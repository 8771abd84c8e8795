// The engine as someone else's programs use it. An outside project (copied
// out of the source tree) is built against the DESTDIR-staged install with
// find_package and with pkg-config, and against the source tree as a
// subproject; each plays the project's clip on a cube, which needs the AVI
// module found from the engine library's own place. The examples are built
// against the staged install the same way, and their pictures checked. All
// of them run on the test's own X server, as users run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <sstream>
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
using test_support::WindowPicture;

const fs::path kSource = CUBE_SOURCE_DIR;
const fs::path kPrefix = fs::path(CUBE_STAGE_DIR) / "usr";
const std::string kClip = (kSource / "assets/clip.avi").string();

// Builds with a compiler through pkg-config, reading the staged
// cube-engine.pc; the program finds the staged library by its RUNPATH.
// False, with what the compiler said, when it fails.
bool BuildWithPkgConfig(const fs::path& directory, const std::string& compiler, const std::string& arguments) {
    RunOptions options;
    options.set = {{"PKG_CONFIG_SYSROOT_DIR", CUBE_STAGE_DIR},
                   {"PKG_CONFIG_LIBDIR", (kPrefix / CUBE_LIBRARY_DIR / "pkgconfig").string()}};
    options.directory = directory;
    const ProgramRun build = hardening::RunProgram(
        {"/bin/sh", "-c",
         "exec \"$0\" " + arguments + " $(pkg-config --cflags --libs cube-engine) -Wl,-rpath,\"$1\"", compiler,
         (kPrefix / CUBE_LIBRARY_DIR).string()},
        options);
    EXPECT_TRUE(build.ok()) << compiler << " " << arguments << ":\n" << build.output << build.errors;
    return build.ok();
}

class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test_support::XServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { ASSERT_TRUE(server->running()) << server->error(); }

    // Configures and builds a CMake project; false, with what CMake said,
    // when either step fails.
    static bool Build(const fs::path& source, const fs::path& build, std::vector<std::string> arguments,
                      const std::string& target = {}) {
        std::vector<std::string> configure{CUBE_CMAKE, "-S", source.string(), "-B", build.string(), "-G", "Ninja"};
        configure.insert(configure.end(), arguments.begin(), arguments.end());
        std::vector<std::string> make{CUBE_CMAKE, "--build", build.string()};
        if (!target.empty()) make.insert(make.end(), {"--target", target});
        RunOptions options;
        options.timeout = 9min;  // a subproject compiles the engine again
        for (const auto& argv : {configure, make}) {
            const ProgramRun run = hardening::RunProgram(argv, options);
            if (!run.ok()) {
                ADD_FAILURE() << argv[1] << " " << argv[2] << ":\n" << run.output << run.errors;
                return false;
            }
        }
        return true;
    }

    // The program's environment: this X server, no sound.
    static RunOptions OnServer() {
        RunOptions options;
        options.set = {{"DISPLAY", server->displayName()}, {"SDL_AUDIODRIVER", "dummy"}};
        options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH"};
        return options;
    }

    // The consumer, outside the source tree, built with the arguments given,
    // runs to its end with 0 and plays the clip.
    static void ExpectConsumerPlays(const std::vector<std::string>& arguments, const std::string& target = {}) {
        TempDir work;
        fs::copy(kSource / "tests/library/consumer", work / "consumer");
        ASSERT_TRUE(Build(work / "consumer", work / "build", arguments, target));
        ExpectRunPlays(work / "build/consumer");
    }

    static void ExpectRunPlays(const fs::path& program) {
        const ProgramRun run = hardening::RunProgram({program.string(), kClip}, OnServer());
        EXPECT_TRUE(run.ok()) << "exit " << run.outcome.exitCode << ": " << run.errors;
        EXPECT_NE(run.output.find("played 10 frames of 375"), std::string::npos) << run.output << run.errors;
    }

    static inline std::unique_ptr<test_support::XServer> server;
};

TEST_F(LibraryTest, AnOutsideProjectBuildsWithFindPackage) {
    ExpectConsumerPlays({"-DCMAKE_PREFIX_PATH=" + kPrefix.string()});
}

TEST_F(LibraryTest, AnOutsideProjectBuildsWithPkgConfig) {
    TempDir work;
    fs::copy(kSource / "tests/library/consumer/consumer.cpp", work / "consumer.cpp");
    ASSERT_TRUE(BuildWithPkgConfig(work.path(), CUBE_CXX, "-std=c++17 consumer.cpp -o consumer"));
    ExpectRunPlays(work / "consumer");
}

// The source tree as a subproject: only the library (and the AVI module it
// loads) is built, unoptimised to keep it quick, and none of the demo's
// tests, install rules or packages come along.
TEST_F(LibraryTest, AnOutsideProjectBuildsWithTheSourceTreeAsASubproject) {
    TempDir work;
    fs::copy(kSource / "tests/library/consumer", work / "consumer");
    ASSERT_TRUE(Build(work / "consumer", work / "build",
                      {"-DCUBE_ENGINE_SOURCE_DIR=" + kSource.string(), "-DCMAKE_BUILD_TYPE=", "-DCMAKE_CXX_FLAGS=-O0"},
                      "consumer"));
    for (const char* absent : {"CPackConfig.cmake", "CTestTestfile.cmake", "cube-engine/app", "cube-engine/tests"})
        EXPECT_FALSE(fs::exists(work / "build" / absent)) << absent;
    EXPECT_TRUE(fs::exists(work / "build/cube-engine/bin/avifil32.so"));
    ExpectRunPlays(work / "build/consumer");
}

// What the shared library shows to the programs that link it: its soname,
// and of its own code the commands of <cube/engine.h> alone, by their plain
// C names (a C program and a foreign-function interface find them so). The
// compiler's copies of standard library templates are the standard
// library's; any other C++ name is a command that lost its C linkage.
TEST(SharedLibrary, ExportsThePublicCommandsOnlyByTheirCNames) {
    const fs::path library = kPrefix / CUBE_LIBRARY_DIR / "libcube-engine.so.2";
    const ProgramRun dynamic = hardening::RunProgram({"readelf", "-d", library.string()}, {});
    EXPECT_NE(dynamic.output.find("Library soname: [libcube-engine.so.2]"), std::string::npos) << dynamic.output;
    // The names as the library has them, and as c++filt reads them, line by line.
    const std::string list = "nm -D --defined-only \"$0\" | cut -d' ' -f3-";
    const ProgramRun raw = hardening::RunProgram({"/bin/sh", "-c", list, library.string()}, {});
    const ProgramRun demangled = hardening::RunProgram({"/bin/sh", "-c", list + " | c++filt", library.string()}, {});
    ASSERT_TRUE(raw.ok() && demangled.ok()) << raw.errors << demangled.errors;
    std::istringstream rawLines(raw.output), demangledLines(demangled.output);
    std::vector<std::string> commands;
    for (std::string name, readable; std::getline(rawLines, name) && std::getline(demangledLines, readable);) {
        if (name.rfind("_Z", 0) == 0) {
            EXPECT_TRUE(readable.find("std::") != std::string::npos || readable.find("__gnu_cxx::") != std::string::npos)
                << "a C++ name is exported: " << readable;
            continue;
        }
        if (name.empty() || name[0] == '_') continue;  // the C runtime's (_init, _fini, ...)
        commands.push_back(name);
    }
    std::sort(commands.begin(), commands.end());
    const std::vector<std::string> expected{
        "AddCamera", "AddCleanupFile", "AddCubeMesh", "AddFont", "AddLight", "AddTexture", "AddTextureFromFile", "CheckDisplay",
        "CloseDisplay", "CloseVideoStream", "DropCleanupFile", "GetDisplayErrorText", "GetEngineVersion", "GetFramesPerSecond",
        "GetTextureErrorText", "GetVideoErrorText", "GetVideoLength", "IsKeyDown", "OpenDisplay", "OpenVideoStream",
        "PollDisplayEvent", "PresentFrame", "QueueText", "QueueTextEx", "RemoveObject", "RenderFrame",
        "SetCameraFieldOfView", "SetCameraLookAt", "SetCameraPosition", "SetClearColor", "SetDisplayAppId",
        "SetDisplayIcon", "SetDisplayTitle",
        "SetLightColor", "SetMeshColor", "SetMeshTexture", "SetObjectPosition", "SetObjectRotation", "SetObjectScale",
        "ShowDisplayMessage", "ShowVideoFrame", "StatusText", "StatusTextUtf8", "TurnObject"};
    EXPECT_EQ(commands, expected);
}

// An example, built against the staged install, runs on the server until
// its window is asked to close; what it shows after a second is checked.
class ExampleTest : public LibraryTest {
protected:
    // The window's picture at two moments, a second apart; false when the
    // example did not start, show its window or end with 0 when asked to.
    bool Run(const std::string& name, const std::string& title, std::vector<std::string> arguments) {
        const fs::path build = work / "build";
        if (!Build(kSource / "examples" / name, build, {"-DCMAKE_PREFIX_PATH=" + kPrefix.string()})) return false;
        return RunBuilt(build / name, title, std::move(arguments));
    }

    // The same for an example built already.
    bool RunBuilt(const fs::path& program, const std::string& title, std::vector<std::string> arguments) {
        const std::string name = program.filename().string();
        arguments.insert(arguments.begin(), program.string());
        test_support::ChildProcess example;
        if (!hardening::StartProgram(example, arguments, OnServer(), (work / "stderr").string())) return false;
        const auto window = test_support::FindWindowByTitle(server->display(), title, 30s);
        EXPECT_TRUE(window.has_value()) << name << " shows no window: " << hardening::ReadFile(work / "stderr");
        if (!window) return false;
        // Once something is drawn (a busy machine may take a while to
        // present the first frame): the pictures a second apart from then.
        for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms)) {
            const auto read = test_support::ReadWindowPicture(server->display(), *window);
            if (read && std::adjacent_find(read->pixels.begin(), read->pixels.end(), std::not_equal_to<>()) !=
                            read->pixels.end())
                break;
        }
        for (WindowPicture* picture : {&first, &second}) {
            std::this_thread::sleep_for(1s);
            const auto read = test_support::ReadWindowPicture(server->display(), *window);
            if (read) *picture = *read;
        }
        EXPECT_TRUE(test_support::SendCloseRequest(server->display(), *window));
        const auto outcome = example.Wait(30s);
        EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << name << ": " << hardening::ReadFile(work / "stderr");
        return first.width > 0 && second.width == first.width;
    }

    // How many pixels in the rectangle pass the test.
    template <class Test>
    static int Count(const WindowPicture& picture, int left, int top, int right, int bottom, Test test) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += test(picture.At(x, y)) ? 1 : 0;
        return n;
    }
    static int Red(std::uint32_t p) { return int(p >> 16 & 0xFF); }
    static int Green(std::uint32_t p) { return int(p >> 8 & 0xFF); }
    static int Blue(std::uint32_t p) { return int(p & 0xFF); }

    TempDir work;
    WindowPicture first, second;
};

// Three textured cubes over the clear colour: both colours of the checker
// picture show, shaded, so some faces are darker than others.
TEST_F(ExampleTest, LitCubesShowThePictureShadedByTheLights) {
    ASSERT_TRUE(Run("lit_cubes", "Cube engine: lit cubes", {}));
    const WindowPicture& p = first;
    EXPECT_EQ(p.At(5, p.height - 5), 0x203040u);  // the clear colour
    const int orange = Count(p, 0, 0, p.width, p.height, [](auto c) { return Red(c) > 2 * Blue(c) + 40; });
    const int blue = Count(p, 0, 0, p.width, p.height, [](auto c) { return Blue(c) > 2 * Red(c) + 40; });
    const int bright = Count(p, 0, 0, p.width, p.height, [](auto c) { return Red(c) > 190 && Blue(c) < 100; });
    const int dim = Count(p, 0, 0, p.width, p.height, [](auto c) { return Red(c) > 60 && Red(c) < 150 && Blue(c) < 60; });
    EXPECT_GT(orange, 5000);
    EXPECT_GT(blue, 5000);
    EXPECT_GT(bright, 500);  // lit faces
    EXPECT_GT(dim, 500);     // faces turned from the warm light
}

// Twelve cubes play the clip: the wall's middle differs from the clear
// colour, and a second later shows other frames.
TEST_F(ExampleTest, VideoWallPlaysTheClipOnEveryCube) {
    ASSERT_TRUE(Run("video_wall", "Cube engine: video wall", {kClip}));
    EXPECT_EQ(first.At(3, 3), 0x101010u);
    int cubesShowing = 0, cubesChanged = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // Around the middle of each cube's face.
            const int x = 400 + int((column - 1.5) * 140), y = 300 + int((row - 1) * 140);
            auto differs = [](std::uint32_t a, std::uint32_t b) { return a != b; };
            const int lit = Count(first, x - 20, y - 20, x + 20, y + 20, [](auto c) { return c != 0x101010u; });
            int changed = 0;
            for (int dy = -20; dy < 20; ++dy)
                for (int dx = -20; dx < 20; ++dx) changed += differs(first.At(x + dx, y + dy), second.At(x + dx, y + dy));
            cubesShowing += lit > 1200;
            cubesChanged += changed > 200;
        }
    EXPECT_EQ(cubesShowing, 12);
    EXPECT_GE(cubesChanged, 10);  // a cube may stand between two equal frames
}

// Each text in its colour where its alignment puts it; the turning one
// turned further a second later.
TEST_F(ExampleTest, TextShowsFontsColoursAlignmentsAndATurn) {
    ASSERT_TRUE(Run("text", "Cube engine: text", {}));
    const WindowPicture& p = first;
    auto red = [](auto c) { return Red(c) > 200 && Green(c) < 110 && Blue(c) < 110; };
    auto green = [](auto c) { return Green(c) > 200 && Red(c) < 110 && Blue(c) < 110; };
    auto blue = [](auto c) { return Blue(c) > 200 && Red(c) < 110 && Green(c) < 170; };
    EXPECT_GT(Count(p, 200, 30, 440, 90, red), 300);    // centred on x 320
    EXPECT_EQ(Count(p, 0, 30, 150, 90, red), 0);
    EXPECT_GT(Count(p, 20, 125, 200, 160, green), 100);  // from x 20
    EXPECT_GT(Count(p, 420, 175, 620, 215, blue), 100);  // up to x 620
    EXPECT_EQ(Count(p, 0, 175, 300, 215, blue), 0);
    auto yellow = [](auto c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) < 120; };
    const int before = Count(first, 0, 200, 640, 480, yellow), after = Count(second, 0, 200, 640, 480, yellow);
    EXPECT_GT(before, 300);
    EXPECT_GT(after, 300);
    EXPECT_NE(first.pixels, second.pixels);
}

// The C example, built by a C compiler alone through pkg-config, as its
// opening comment says: three cubes in their colours, left to right, over
// the clear colour, and the caption under them.
TEST_F(ExampleTest, CCubesBuiltWithGccAsC99ShowTheirColoursAndCaption) {
    fs::copy(kSource / "examples/c_cubes/main.c", work / "main.c");
    ASSERT_TRUE(BuildWithPkgConfig(work.path(), "gcc", "-std=c99 -Wall -Wextra -pedantic -Werror main.c -o c_cubes"));
    ASSERT_TRUE(RunBuilt(work / "c_cubes", "Cube engine: C cubes", {}));
    const WindowPicture& p = first;
    EXPECT_EQ(p.At(5, p.height - 5), 0x181818u);
    auto red = [](auto c) { return Red(c) > Green(c) + 60 && Red(c) > Blue(c) + 60; };
    auto green = [](auto c) { return Green(c) > Red(c) + 60 && Green(c) > Blue(c) + 60; };
    auto blue = [](auto c) { return Blue(c) > Red(c) + 60 && Blue(c) > Green(c) + 60; };
    const int third = p.width / 3;
    const std::pair<const char*, std::function<bool(std::uint32_t)>> colours[] = {{"red", red}, {"green", green},
                                                                                  {"blue", blue}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int n = Count(p, i * third, 60, (i + 1) * third, 360, colours[j].second);
            if (i == j)
                EXPECT_GT(n, 2000) << colours[j].first << " in its third";
            else
                EXPECT_EQ(n, 0) << colours[j].first << " in third " << i;
        }
    auto white = [](auto c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; };
    EXPECT_GT(Count(p, 220, 395, 420, 430, white), 60);  // "Written in C", centred on x 320
    EXPECT_EQ(Count(p, 0, 395, 200, 430, white), 0);
}

// Its own CMake project, a C project: the CMake package serves C alone.
TEST_F(ExampleTest, CCubesBuildAsACProjectWithTheCmakePackage) {
    EXPECT_TRUE(Build(kSource / "examples/c_cubes", work / "build", {"-DCMAKE_PREFIX_PATH=" + kPrefix.string()}));
    EXPECT_TRUE(fs::is_regular_file(work / "build/c_cubes"));
}

}  // namespace
