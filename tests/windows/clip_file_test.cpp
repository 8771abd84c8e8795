// Unpacking the clip on Windows: never over a user's file, and removed as
// soon as the system lets go of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/clip_file.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WindowsClipFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::temp_directory_path() / ("cube-clip-test-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(work);
        fs::create_directories(work);
        old = fs::current_path();
        fs::current_path(work);
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(work);
    }
    const std::string clip = std::string("RIFF\x10\0\0\0AVI LIST", 16) + std::string(5000, 'x');
    fs::path work, old;
};

TEST_F(WindowsClipFileTest, UnpacksToOutputAviAndRemovesItAtTheEnd) {
    ClipFile file = UnpackClip(clip.data(), clip.size());
    EXPECT_EQ(file.path, "output.avi");
    EXPECT_TRUE(file.created);
    EXPECT_EQ(Read(work / "output.avi"), clip);
    RemoveClip(file);
    EXPECT_FALSE(fs::exists(work / "output.avi"));
    EXPECT_FALSE(file.created);
}

TEST_F(WindowsClipFileTest, AUsersFileIsLeftAloneAndTheClipGoesToATemporaryFile) {
    std::ofstream(work / "output.avi", std::ios::binary) << "a user's file";
    ClipFile file = UnpackClip(clip.data(), clip.size());
    ASSERT_TRUE(file.created);
    EXPECT_NE(file.path, "output.avi");
    char temp[MAX_PATH] = "";
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    EXPECT_EQ(file.path.rfind(temp, 0), 0u) << file.path << " is not in " << temp;
    EXPECT_EQ(fs::path(file.path).extension(), ".avi");
    EXPECT_EQ(Read(file.path), clip);
    EXPECT_EQ(Read(work / "output.avi"), "a user's file");
    const std::string path = file.path;
    RemoveClip(file);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Read(work / "output.avi"), "a user's file");
}

TEST_F(WindowsClipFileTest, AFileThatTookTheClipsNameIsNotRemoved) {
    ClipFile file = UnpackClip(clip.data(), clip.size());
    ASSERT_EQ(file.path, "output.avi");
    // Moved away rather than deleted: the system could give a new file the
    // number of a deleted one.
    fs::rename(work / "output.avi", work / "moved.avi");
    std::ofstream(work / "output.avi", std::ios::binary) << "another file";
    RemoveClip(file);
    EXPECT_EQ(Read(work / "output.avi"), "another file");
    EXPECT_EQ(Read(work / "moved.avi"), clip);
}

// What an open video stream does to the file on Windows: it holds it open
// without sharing its deletion, and the system refuses to delete it until
// the stream lets go.
TEST_F(WindowsClipFileTest, AFileHeldOpenIsRemovedOnceItIsLetGo) {
    ClipFile file = UnpackClip(clip.data(), clip.size());
    ASSERT_EQ(file.path, "output.avi");
    HANDLE held = CreateFileA("output.avi", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RemoveClip(file);
    EXPECT_TRUE(fs::exists(work / "output.avi"));
    EXPECT_TRUE(file.created) << "the clip is still ours to remove";
    CloseHandle(held);
    RemoveClip(file);
    EXPECT_FALSE(fs::exists(work / "output.avi"));
    EXPECT_FALSE(file.created);
}

}  // namespace
