// The Windows zip (scripts/build-windows) as a Windows user and a Windows
// developer take it: what it holds, what its programs import (Windows
// itself and the DirectX runtime only, D3DX when first used), and the
// engine's DLL used by a program of its own, built with MinGW-w64 against
// the zip's header and import library and run under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hardening/program_run.h"
#include "tests/support/x_server.h"
#include "tests/wine/wine_run.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Package {
    fs::path tree;       // the build tree
    std::string suffix;  // win64, win32
    std::string objdump;
};

// Unpacks the tree's zip into dir; the folder it holds, or empty.
fs::path Unpack(const Package& package, const fs::path& dir) {
    const fs::path zip = package.tree / "package" / ("cube-demo-" CUBE_VERSION "-" + package.suffix + ".zip");
    EXPECT_TRUE(fs::exists(zip)) << zip;
    hardening::RunOptions options;
    options.directory = dir;
    const auto run = hardening::RunProgram({"cmake", "-E", "tar", "xf", zip.string()}, options);
    EXPECT_TRUE(run.ok()) << run.errors;
    return dir / ("cube-demo-" CUBE_VERSION "-" + package.suffix);
}

std::set<std::string> Files(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).generic_string());
    return files;
}

// The DLLs a program loads with it (not those imported when first used),
// lower case.
std::set<std::string> LoadTimeImports(const Package& package, const fs::path& file) {
    const auto run = hardening::RunProgram({package.objdump, "-p", file.string()}, {});
    EXPECT_TRUE(run.ok()) << run.errors;
    std::set<std::string> names;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 10);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        names.insert(name);
    }
    return names;
}

std::vector<Package> Packages() {
    std::vector<Package> packages{{CUBE_WINDOWS_BUILD, "win64", CUBE_MINGW_OBJDUMP}};
    if (std::string(CUBE_WINDOWS_BUILD_I686).size() > 0)
        packages.push_back({CUBE_WINDOWS_BUILD_I686, "win32", CUBE_MINGW_OBJDUMP_I686});
    return packages;
}

TEST(WindowsPackage, HoldsTheProgramsTheEngineAndWhatADeveloperBuildsWith) {
    for (const Package& package : Packages()) {
        SCOPED_TRACE(package.suffix);
        hardening::TempDir dir;
        const fs::path root = Unpack(package, dir.path());
        const std::set<std::string> expected{
            "README.txt", "copyright", "bin/cube_demo.exe", "bin/cube_capture.exe", "bin/cube-engine.dll",
            "include/cube/engine.h", "include/cube/key_codes.h", "lib/libcube-engine.dll.a", "lib/cube-engine.def",
            "lib/cmake/CubeEngine/CubeEngineConfig.cmake", "lib/cmake/CubeEngine/CubeEngineConfigVersion.cmake",
            "lib/cmake/CubeEngine/CubeEngineTargets.cmake", "lib/cmake/CubeEngine/CubeEngineTargets-release.cmake",
            "lib/pkgconfig/cube-engine.pc"};
        EXPECT_EQ(Files(root), expected);

        // Windows itself, Direct3D 9, DirectInput 8 and DirectSound 8; no
        // C++ runtime, no threads library: they are linked in. D3DX is
        // imported when first used, so that its absence can be told.
        const std::set<std::string> system{"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "ole32.dll",
                                           "d3d9.dll", "dinput8.dll", "dsound.dll"};
        for (const char* program : {"bin/cube_demo.exe", "bin/cube_capture.exe", "bin/cube-engine.dll"}) {
            for (const std::string& dll : LoadTimeImports(package, root / program)) {
                if (dll == "cube-engine.dll" && std::string(program) == "bin/cube_demo.exe") continue;
                EXPECT_TRUE(system.count(dll)) << program << " imports " << dll;
            }
        }
        EXPECT_TRUE(LoadTimeImports(package, root / "bin/cube_demo.exe").count("cube-engine.dll"));
    }
}

class WineLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test_support::XServer>(); }
    static void TearDownTestSuite() {
        wine::EndPrefixProcesses();
        server.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server->running()) << server->error();
        root = Unpack(Packages().front(), dir.path());
        const auto build = hardening::RunProgram(
            {CUBE_MINGW_CXX, "-std=c++17", "-Wall", "-Werror", "-DCONSUMER_ENGINE_VERSION=\"" CUBE_VERSION "\"",
             "-I" + (root / "include").string(), CUBE_CONSUMER_SOURCE, (root / "lib/libcube-engine.dll.a").string(),
             "-static", "-o", (dir / "consumer.exe").string()},
            {});
        ASSERT_TRUE(build.ok()) << build.errors;
        fs::copy_file(root / "bin/cube-engine.dll", dir / "cube-engine.dll");
    }

    hardening::ProgramRun Run(const std::vector<std::string>& arguments, const test_support::ChildProcess::Environment& extra = {}) {
        return hardening::RunProgram(wine::Command(dir / "consumer.exe", arguments),
                                     wine::Options(server->displayName(), dir.path(), extra));
    }

    static inline std::unique_ptr<test_support::XServer> server;
    hardening::TempDir dir;
    fs::path root;
};

TEST_F(WineLibraryTest, AProgramBuiltAgainstTheZipRunsOnTheEngineDll) {
    const auto run = Run({});
    EXPECT_TRUE(run.ok()) << "exit " << run.outcome.exitCode << ": " << run.errors;
}

TEST_F(WineLibraryTest, WithoutD3dxOpenDisplaySaysWhy) {
    const auto run = Run({"--no-d3dx"}, {{"WINEDLLOVERRIDES", "d3dx9_43="}});
    EXPECT_TRUE(run.ok()) << "exit " << run.outcome.exitCode << ": " << run.errors;
}

}  // namespace
