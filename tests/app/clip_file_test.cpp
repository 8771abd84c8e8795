// Unpacking the clip: never through or over a user's file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/clip_file.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a path that cannot be opened reads as an empty string, so
// comparing it with the clip fails instead of throwing.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a fresh directory under /tmp with two parts: work, made the current directory so
// the relative name output.avi lands there, and tmp, named by TMPDIR as the other place to unpack.
class ClipFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/clip-file-test-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the created directory's
        // path.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        work = root / "work";
        temp = root / "tmp";
        fs::create_directories(work);
        fs::create_directories(temp);
        old = fs::current_path();
        fs::current_path(work);
        setenv("TMPDIR", temp.c_str(), 1);
    }
    void TearDown() override {
        // Write permission comes back before remove_all, because one test makes work read-only
        // (0555) and its entries could not be deleted otherwise.
        fs::current_path(old);
        chmod(work.c_str(), 0755);
        chmod(temp.c_str(), 0755);
        fs::remove_all(root);
        unsetenv("TMPDIR");
    }
    // The explicit length of 16 keeps the header's zero bytes, which would otherwise end the
    // literal early; 5000 filler bytes follow.
    const std::string clip = std::string("RIFF\x10\0\0\0AVI LIST", 16) + std::string(5000, 'x');
    fs::path root, work, temp, old;
};

TEST_F(ClipFileTest, UnpacksToOutputAviAndRemovesItAtTheEnd) {
    ClipFile file = UnpackClip(clip.data(), clip.size());
    EXPECT_EQ(file.path, "output.avi");
    EXPECT_TRUE(file.created);
    EXPECT_EQ(Read(work / "output.avi"), clip);
    RemoveClip(file);
    EXPECT_FALSE(fs::exists(work / "output.avi"));
}

TEST_F(ClipFileTest, AUsersFileOrLinkOfThatNameIsLeftAlone) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& work, const fs::path& root);
    };
    const Case cases[] = {
        {"file", [](const fs::path& w, const fs::path&) { std::ofstream(w / "output.avi") << "mine"; }},
        {"link", [](const fs::path& w, const fs::path& r) {
             std::ofstream(r / "target") << "mine";
             fs::create_symlink(r / "target", w / "output.avi");
         }},
        {"dangling link", [](const fs::path& w, const fs::path& r) {
             fs::create_symlink(r / "nowhere", w / "output.avi");
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty work directory and without the target left by the case
        // before it.
        fs::remove_all(work);
        fs::create_directories(work);
        fs::remove(root / "target");
        c.make(work, root);
        ClipFile file = UnpackClip(clip.data(), clip.size());
        // Stops this case before an empty path is read or removed.
        ASSERT_FALSE(file.path.empty()) << c.name;
        EXPECT_NE(file.path, "output.avi") << c.name;
        EXPECT_EQ(fs::path(file.path).parent_path(), temp) << c.name;
        EXPECT_EQ(Read(file.path), clip) << c.name;
        // The temporary copy must not be readable by other users.
        EXPECT_EQ((fs::status(file.path).permissions() & fs::perms::others_read), fs::perms::none) << c.name;
        RemoveClip(file);
        // Substitutes a placeholder name so that exists is never asked about an empty path.
        EXPECT_FALSE(fs::exists(file.path.empty() ? "x" : file.path)) << c.name;
        // The user's entry is as it was.
        const std::string name = c.name;
        if (name == "file") {
            EXPECT_EQ(Read(work / "output.avi"), "mine");
        } else if (name == "link") {
            EXPECT_EQ(Read(root / "target"), "mine");
        } else {
            EXPECT_FALSE(fs::exists(root / "nowhere"));  // nothing written through the link
        }
        // The user's entry is still there, as a link or a regular file.
        EXPECT_TRUE(fs::is_symlink(work / "output.avi") || fs::is_regular_file(work / "output.avi")) << c.name;
    }
}

TEST_F(ClipFileTest, AFileThatTookItsPlaceIsLeftAlone) {
    struct Case {
        const char* name;
        void (*replace)(const fs::path& work, const fs::path& root);
    };
    const Case cases[] = {
        {"file renamed over it",
         [](const fs::path& w, const fs::path& r) {
             std::ofstream(r / "mine") << "mine";
             fs::rename(r / "mine", w / "output.avi");
         }},
        {"link in its place", [](const fs::path& w, const fs::path& r) {
             std::ofstream(r / "target") << "mine";
             fs::remove(w / "output.avi");
             fs::create_symlink(r / "target", w / "output.avi");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(work / "output.avi");
        ClipFile file = UnpackClip(clip.data(), clip.size());
        ASSERT_EQ(file.path, "output.avi");
        // The swap happens after unpacking, so RemoveClip finds at output.avi an entry it did not
        // make and must leave it.
        c.replace(work, root);
        RemoveClip(file);
        EXPECT_EQ(Read(work / "output.avi"), "mine");
    }
}

TEST_F(ClipFileTest, AReadOnlyDirectoryUsesATemporaryFile) {
    // Root stays traversable, work is not writable, and temp is writable by anyone, so the
    // unprivileged child can only write in temp.
    chmod(root.c_str(), 0755);
    chmod(work.c_str(), 0555);
    chmod(temp.c_str(), 0777);
    // Root writes anywhere: the check runs as an ordinary user in a child.
    auto unpackAsUser = [&] {
        // Exit codes: 3 when dropping to uid and gid 65534 fails, 1 for a wrong place or content,
        // 2 when output.avi is left in work, 0 on success.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        ClipFile file = UnpackClip(clip.data(), clip.size());
        if (fs::path(file.path).parent_path() != temp || Read(file.path) != clip) _exit(1);
        RemoveClip(file);
        _exit(fs::exists(work / "output.avi") ? 2 : 0);
    };
    // EXPECT_EXIT runs the lambda in a child, so the changed user never reaches the test process.
    EXPECT_EXIT(unpackAsUser(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ClipFileTest, NoPlaceToWriteGivesNoFile) {
    std::ofstream(work / "output.avi") << "mine";
    // output.avi is taken and TMPDIR names a directory that does not exist, so neither place can
    // be written.
    setenv("TMPDIR", (root / "no such dir").c_str(), 1);
    ClipFile file = UnpackClip(clip.data(), clip.size());
    EXPECT_TRUE(file.path.empty());
    EXPECT_FALSE(file.created);
    RemoveClip(file);  // nothing to remove
    EXPECT_EQ(Read(work / "output.avi"), "mine");
}

}  // namespace
