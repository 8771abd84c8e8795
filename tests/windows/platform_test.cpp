// The Windows platform under the engine, on the system itself (Wine): the
// interrupt time, the window library and its one-message poll, and the
// leftover-file guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/seams.h"
#include "platform/system.h"
#include "platform/system/leftover_files.h"
#include "platform/window.h"

namespace {

TEST(InterruptTime, OnlyGrowsAndFollowsTheSystemsWaits) {
    // The first read must be positive, and each of 100,000 reads in a row must be at least the one
    // before it.
    std::int64_t last = SystemTime100ns();
    ASSERT_GT(last, 0);
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t now = SystemTime100ns();
        ASSERT_GE(now, last) << "read " << i;
        last = now;
    }
    // 100 ms of waiting shows as about 1,000,000 units (the system updates
    // the page once a tick, 15.6 ms at most on Windows).
    const std::int64_t before = SystemTime100ns();
    Sleep(100);
    const std::int64_t waited = SystemTime100ns() - before;
    // The bounds are wide: at least 80 ms in 100 ns units allows for tick granularity, and under 2
    // s allows for a slow or busy host.
    EXPECT_GE(waited, 800000);
    EXPECT_LT(waited, 20000000);
}

// g_fakeNow is a global; each FakeClock call adds 5 and returns the sum, so readings run 5, 10, 15
// from a fresh start.
std::int64_t g_fakeNow = 0;
std::int64_t FakeClock() { return g_fakeNow += 5; }

TEST(InterruptTime, AnInstalledClockStandsInUntilRemoved) {
    platform::SetClockSource(&FakeClock);
    // While the fake clock is installed, SystemTime100ns returns its values, 5 then 10, because no
    // other test here calls it.
    EXPECT_EQ(SystemTime100ns(), 5);
    EXPECT_EQ(SystemTime100ns(), 10);
    // Passing nullptr removes it; the real time, far above 1000, shows that the fake no longer
    // answers.
    platform::SetClockSource(nullptr);
    EXPECT_GT(SystemTime100ns(), 1000);
}

class WindowLibraryTest : public ::testing::Test {
protected:
    // Each test's windows are destroyed here, so the next test opens from nothing.
    void TearDown() override { ShutdownWindows(); }

    // Handles what the window got when it opened, so that only what a test
    // posts is left.
    static void Drain() {
        // The loop stops at the first poll that returns 0, meaning nothing is waiting; the cap of
        // 1000 keeps a window that keeps producing messages from hanging the test.
        for (int i = 0; i < 1000 && PollWindowEvent() != 0; ++i) {
        }
    }
};

TEST_F(WindowLibraryTest, ACentredSizeableWindowHasTheClientSizeAskedFor) {
    // With the fourth argument true, the 0, 0 position is not used and the window is centred, as
    // the last checks expect.
    HWND window = OpenWindow(640, 480, WS_OVERLAPPEDWINDOW, true, 0, 0, "");
    ASSERT_NE(window, nullptr) << WindowErrorText();
    EXPECT_TRUE(IsWindowVisible(window));
    int width = 0, height = 0;
    GetClientSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    RECT expected{0, 0, 640, 480};
    // AdjustWindowRectEx turns the requested 640x480 client area into the outer size that this
    // style's frame and caption need.
    AdjustWindowRectEx(&expected, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const int outerWidth = expected.right - expected.left, outerHeight = expected.bottom - expected.top;
    EXPECT_EQ(outer.right - outer.left, outerWidth);
    EXPECT_EQ(outer.bottom - outer.top, outerHeight);
    // Centring uses the outer rectangle: for example, on a 1024-wide screen with an outer width of
    // 648, left is (1024 - 648) / 2 = 188.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2);
    // Masking keeps only the requested bits, so extra style bits added by the system do not fail
    // the check.
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, LONG(WS_OVERLAPPEDWINDOW));
}

TEST_F(WindowLibraryTest, TheTitleKeepsItsWindows1252Bytes) {
    HWND window = OpenWindow(320, 240, WS_OVERLAPPEDWINDOW, true, 0, 0, "");
    ASSERT_NE(window, nullptr) << WindowErrorText();
    const char* title = "3D Darstellung eine W\xFCrfels";
    ASSERT_TRUE(SetWindowTextA(window, title));
    char read[64] = "";
    // The 64-byte buffer holds the 27-byte title and its terminator.
    GetWindowTextA(window, read, sizeof read);
    EXPECT_STREQ(read, title);
    wchar_t wide[64] = L"";
    GetWindowTextW(window, wide, 64);
    EXPECT_EQ(std::wstring(wide), L"3D Darstellung eine W\u00FCrfels");
}

TEST_F(WindowLibraryTest, EachPollHandlesOneMessageAndACloseRequestBecomes16) {
    HWND window = OpenWindow(320, 240, WS_OVERLAPPEDWINDOW, true, 0, 0, "");
    ASSERT_NE(window, nullptr) << WindowErrorText();
    // Draining first removes what opening the window produced, so the next 0 shows an empty queue.
    Drain();
    EXPECT_EQ(PollWindowEvent(), 0);

    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostMessageA(window, WM_USER + 2, 0, 0));
    // The two posted messages come back one per poll, in posting order, each as its message
    // number.
    EXPECT_EQ(PollWindowEvent(), WM_USER + 1);
    EXPECT_EQ(PollWindowEvent(), WM_USER + 2);

    // The close box's request: the window procedure keeps the window open
    // and the poll says 16.
    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PostMessageA(window, WM_USER + 3, 0, 0));
    // WM_CLOSE was posted first, so this poll handles it alone and returns 16, leaving WM_USER + 3
    // for the next poll.
    EXPECT_EQ(PollWindowEvent(), 16);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(PollWindowEvent(), WM_USER + 3);
    // SC_CLOSE from the system menu ends in the same WM_CLOSE.
    SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(PollWindowEvent(), 16);
    EXPECT_TRUE(IsWindow(window));
    // While the window lives, no display failure is recorded; after ShutdownWindows, the next test
    // expects a non-empty text.
    EXPECT_STREQ(DisplayFailureText(), "");
}

TEST_F(WindowLibraryTest, TheLibrarysEndDestroysWhatItOpened) {
    // With the fourth argument false, 10, 20 becomes the outer window's top-left corner.
    HWND window = OpenWindow(320, 240, WS_CAPTION, false, 10, 20, "");
    ASSERT_NE(window, nullptr) << WindowErrorText();
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);
    ShutdownWindows();
    EXPECT_FALSE(IsWindow(window));
    // Both the system and the library's WindowStillExists must agree that the handle is gone.
    EXPECT_FALSE(WindowStillExists(window));
    EXPECT_STRNE(DisplayFailureText(), "");
    // And it opens windows again.
    HWND again = OpenWindow(320, 240, WS_CAPTION, true, 0, 0, "");
    EXPECT_NE(again, nullptr) << WindowErrorText();
}

class LeftoverFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char directory[MAX_PATH] = "";
        ASSERT_GT(GetTempPathA(MAX_PATH, directory), 0u);
        // The process id keeps concurrent runs from sharing names; Name(i) appends i and .avi.
        base = std::string(directory) + "cube-leftover-" + std::to_string(GetCurrentProcessId()) + "-";
    }
    void TearDown() override {
        // Names 0 to 6 cover every file either test makes; each is forgotten before it is deleted,
        // so no registration carries into the next test.
        for (int i = 0; i < 7; ++i) {
            platform::ForgetLeftoverFile(Name(i).c_str());
            DeleteFileA(Name(i).c_str());
        }
    }
    std::string Name(int i) const { return base + std::to_string(i) + ".avi"; }
    static void Make(const std::string& path, const char* text) { std::ofstream(path, std::ios::binary) << text; }
    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    std::string base;
};

TEST_F(LeftoverFilesTest, RemovesTheFilesItWasGivenAndNothingThatTookTheirNames) {
    Make(Name(0), "ours");
    Make(Name(1), "ours, then another's");
    Make(Name(2), "kept");
    ASSERT_TRUE(platform::RegisterLeftoverFile(Name(0).c_str(), 0, 0));
    ASSERT_TRUE(platform::RegisterLeftoverFile(Name(1).c_str(), 0, 0));
    ASSERT_TRUE(platform::RegisterLeftoverFile(Name(2).c_str(), 0, 0));
    // Name(2) is forgotten, so RemoveLeftoverFiles must leave it in place.
    platform::ForgetLeftoverFile(Name(2).c_str());
    // Another file takes the second one's name (the first is moved away,
    // not deleted: the system could give a new file a deleted one's number).
    ASSERT_TRUE(MoveFileA(Name(1).c_str(), Name(5).c_str()));
    Make(Name(1), "another's");
    // Name(0) goes; Name(1) now holds another file and Name(5) is the moved original, so both
    // stay, because the guard follows its own file, not the name.
    platform::RemoveLeftoverFiles();
    EXPECT_FALSE(Exists(Name(0)));
    EXPECT_TRUE(Exists(Name(1)));
    EXPECT_TRUE(Exists(Name(2)));
    EXPECT_TRUE(Exists(Name(5)));
}

TEST_F(LeftoverFilesTest, HoldsFourFilesThatExist) {
    // A missing file is refused and takes no place.
    EXPECT_FALSE(platform::RegisterLeftoverFile(Name(6).c_str(), 0, 0));  // no such file
    for (int i = 0; i < 5; ++i) Make(Name(i), "x");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(platform::RegisterLeftoverFile(Name(i).c_str(), 0, 0)) << i;
    // A fifth file is refused while four are held; forgetting one makes room for it.
    EXPECT_FALSE(platform::RegisterLeftoverFile(Name(4).c_str(), 0, 0));
    platform::ForgetLeftoverFile(Name(3).c_str());
    EXPECT_TRUE(platform::RegisterLeftoverFile(Name(4).c_str(), 0, 0));
    platform::RemoveLeftoverFiles();
    // Only the forgotten Name(3) survives; the other four, including the late Name(4), are
    // removed.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Exists(Name(i)), i == 3) << i;
}

}  // namespace
