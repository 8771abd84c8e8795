// What the AVI module opens and what an open file costs: only regular files,
// and never a block on a FIFO or a device; the file read as it is played
// (a sparse file of gigabytes, a file that shrinks while open); the limits
// of what it plays; and every refusal with its reason.
#include "platform/avifile/avi_limits.h"
#include "tests/avifile/avi_builder.h"
#include "tests/avifile/avi_module.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::uint8_t>& Clip() {
    static const std::vector<std::uint8_t> bytes = ReadBytes(AVI_ASSETS_DIR "/clip.avi");
    return bytes;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// A private directory for files of any kind, removed at the end.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "avifile_input_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    fs::path operator/(const char* name) const { return path_ / name; }
    bool ok() const { return !path_.empty(); }

private:
    fs::path path_;
};

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

class AviFileInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Avi().ok()) << Avi().error();
        ASSERT_GT(Clip().size(), 100000u) << "assets/clip.avi is missing";
        ASSERT_TRUE(scratch.ok());
    }
    Scratch scratch;
};

// Opens path on another thread: a module that blocks in open() or read()
// would hang the test, so a FIFO left waiting is released by opening its
// other end, and the test fails instead.
HRESULT OpenWithin(const fs::path& path, std::chrono::seconds limit, bool* blocked) {
    auto opening = std::async(std::launch::async, [path] {
        PAVIFILE file = nullptr;
        const HRESULT result = Avi().AVIFileOpen(&file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr);
        const std::string why = Avi().LastError();
        if (file) Avi().AVIFileRelease(file);
        return std::make_pair(result, why);
    });
    *blocked = opening.wait_for(limit) != std::future_status::ready;
    if (*blocked) {
        const int unblock = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) close(unblock);
    }
    const auto [result, why] = opening.get();
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    return result;
}

TEST_F(AviFileInput, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    const fs::path fifo = scratch / "fifo", directory = scratch / "directory", socket_path = scratch / "socket";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(directory);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        fs::path path;
        const char* kind;
    };
    const Case cases[] = {
        {"FIFO", fifo, "a FIFO"},
        {"directory", directory, "a directory"},
        {"character device", "/dev/null", "a character device"},
        {"socket", socket_path, "a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool blocked = false;
        EXPECT_EQ(OpenWithin(c.path, 5s, &blocked), AVIERR_FILEOPEN);
        EXPECT_FALSE(blocked);
    }
    close(listener);

    // A FIFO with a writer and data waiting: refused, and the data is left
    // for whoever reads the FIFO.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, Clip().data(), 4096), 4096);
    bool blocked = false;
    EXPECT_EQ(OpenWithin(fifo, 5s, &blocked), AVIERR_FILEOPEN);
    EXPECT_FALSE(blocked);
    std::vector<std::uint8_t> left(8192);
    EXPECT_EQ(read(reader, left.data(), left.size()), 4096);
    close(writer);
    close(reader);
}

// The demo's clip with a hole of `junk` bytes before its 'movi' list, as a
// JUNK chunk: the reader must jump the hole, find the index at the far end
// and read only the chunks it plays. The clip's index counts from 'movi',
// so moving the list keeps it right.
void WriteSparseClip(const fs::path& path, std::uint64_t junk) {
    const std::vector<std::uint8_t>& clip = Clip();
    const std::size_t movi = FindFourcc(clip, "movi") - 8;  // the LIST header
    const std::uint64_t tail = clip.size() - movi;
    const std::uint64_t size = movi + 8 + junk + tail;
    std::vector<std::uint8_t> head(clip.begin(), clip.begin() + std::ptrdiff_t(movi));
    Put32(head, 4, std::uint32_t(size - 8));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    const std::uint32_t junk_header[2] = {0x4B4E554Au /* "JUNK" */, std::uint32_t(junk)};
    ASSERT_EQ(pwrite(fd, junk_header, 8, off_t(movi)), 8);
    ASSERT_EQ(pwrite(fd, clip.data() + movi, tail, off_t(size - tail)), ssize_t(tail));
    close(fd);
}

TEST_F(AviFileInput, AFileOfGigabytesCostsOnlyWhatIsPlayed) {
    for (const std::uint64_t gib : {1, 3}) {
        SCOPED_TRACE(std::to_string(gib) + " GiB");
        const fs::path path = scratch / "sparse.avi";
        WriteSparseClip(path, gib << 30);
        const std::int64_t before = ResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        {
            AviClip clip(Avi(), path.string());
            ASSERT_TRUE(clip.ok()) << Avi().LastError();
            EXPECT_EQ(Avi().AVIStreamLength(clip.stream), 375);
            for (LONG n : {0, 1, 2, 300, 374}) EXPECT_EQ(clip.ReadOnce(n), n) << "frame " << n;
            // The decoder's own pictures and tables come to a few MB.
            EXPECT_LT(ResidentBytes() - before, std::int64_t(48) << 20);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // a hang guard, not a speed test
        fs::remove(path);
    }
}

TEST_F(AviFileInput, AFileThatShrinksWhileOpenLosesOnlyTheFramesItNoLongerHolds) {
    TempFile file(Clip());
    AviClip clip(Avi(), file.path());
    ASSERT_TRUE(clip.ok());
    ASSERT_EQ(truncate(file.path().c_str(), 400000), 0);
    EXPECT_EQ(clip.ReadOnce(0), 0);
    EXPECT_EQ(clip.ReadOnce(300), -2);  // its key frame lies past the new end
    EXPECT_EQ(clip.ReadOnce(1), 1);
}

TEST_F(AviFileInput, StreamsBeyondTheLimitsAreRefusedWithTheReason) {
    struct Case {
        std::uint32_t width, height;
        HRESULT result;
    };
    const Case cases[] = {
        {8192, 2048, AVIERR_UNSUPPORTED},
        {4097, 16, AVIERR_UNSUPPORTED},
        {16, 4097, AVIERR_UNSUPPORTED},
        {4096, 2161, AVIERR_UNSUPPORTED},  // more pixels than DCI 4K
        {4096, 2160, S_OK},
        {2160, 4096, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<std::uint8_t> bytes = Clip();
        const std::size_t strf = FindFourcc(bytes, "strf");
        Put32(bytes, strf + 12, c.width);
        Put32(bytes, strf + 16, c.height);
        TempFile file(bytes);
        AviClip clip(Avi(), file.path());
        EXPECT_EQ(clip.open_result, c.result);
        if (c.result != S_OK) {
            const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
            EXPECT_NE(Avi().LastError().find(size), std::string::npos) << Avi().LastError();
        }
    }

    AviBuild build;
    build.width = 4;
    build.height = 4;
    build.index = AviBuild::Index::none;
    build.frames.assign(platform::avi::kMaxVideoChunks, -1);
    TempFile longest(BuildAvi(build));
    AviClip played(Avi(), longest.path());
    ASSERT_TRUE(played.ok()) << Avi().LastError();
    EXPECT_EQ(Avi().AVIStreamLength(played.stream), LONG(platform::avi::kMaxVideoChunks));

    build.frames.push_back(-1);
    TempFile too_long(BuildAvi(build));
    AviClip refused(Avi(), too_long.path());
    EXPECT_EQ(refused.open_result, AVIERR_UNSUPPORTED);
    EXPECT_NE(Avi().LastError().find("more than 1048576 frames"), std::string::npos) << Avi().LastError();
}

// Each refusal names its cause; a success clears it.
TEST_F(AviFileInput, EveryRefusalSaysWhy) {
    std::vector<std::uint8_t> no_video = Clip();
    std::memcpy(no_video.data() + FindFourcc(no_video, "vids"), "txts", 4);
    std::vector<std::uint8_t> unknown_codec = Clip();
    std::memcpy(unknown_codec.data() + FindFourcc(unknown_codec, "strh") + 12, "ZZZZ", 4);
    std::memcpy(unknown_codec.data() + FindFourcc(unknown_codec, "strf") + 24, "ZZZZ", 4);
    const std::vector<std::uint8_t> wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    TempFile no_video_file(no_video), unknown_codec_file(unknown_codec), wave_file(wave), good(Clip());

    {
        AviClip missing(Avi(), (scratch / "missing.avi").string());
        EXPECT_EQ(missing.open_result, AVIERR_FILEOPEN);
        EXPECT_EQ(Avi().LastError(), "No such file or directory");
    }
    {
        AviClip clip(Avi(), wave_file.path());
        EXPECT_EQ(clip.open_result, AVIERR_BADFORMAT);
        EXPECT_EQ(Avi().LastError(), "not a RIFF AVI file");
    }
    {
        AviClip clip(Avi(), no_video_file.path());
        EXPECT_EQ(clip.stream_result, AVIERR_NODATA);
        EXPECT_EQ(Avi().LastError(), "the file has no video stream");
    }
    {
        AviClip clip(Avi(), unknown_codec_file.path());
        ASSERT_TRUE(clip.ok());
        EXPECT_EQ(Avi().LastError(), "");
        EXPECT_EQ(clip.ReadOnce(0), -2);
        EXPECT_EQ(Avi().LastError(), "no decoder for the video format 'ZZZZ' (stream handler 'ZZZZ')");
    }
    AviClip clip(Avi(), good.path());
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip.ReadOnce(0), 0);
    EXPECT_EQ(Avi().LastError(), "");
}

}  // namespace
