// Replays the fuzzers' inputs through the same entry points in the ordinary
// build: every saved crash (fuzz/regression) and every seed (fuzz/corpus).
// Each input goes through every entry, since a file that broke one parser
// is bad input for the others too. Under the sanitizer build a
// memory error fails the test run outright.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "fuzz/linked_avi_module.h"
#include "fuzz/memory_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void ExpectEveryEntryHolds(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        const std::vector<std::uint8_t> bytes = Read(file);
        SCOPED_TRACE(file.string());
        EXPECT_EQ(fuzz::FeedAviReader(bytes), "");
        EXPECT_EQ(fuzz::FeedAviFile(bytes), "");
        EXPECT_EQ(fuzz::FeedPackedDib(bytes), "");
        EXPECT_EQ(fuzz::FeedVideoTexture(bytes), "");
    }
}

TEST(FuzzRegression, SavedCrashesNoLongerCrash) { ExpectEveryEntryHolds(FilesIn(FUZZ_DIR "/regression")); }

TEST(FuzzRegression, AviSeedsPassEveryCheck) {
    const auto files = FilesIn(FUZZ_DIR "/corpus/avi");
    ASSERT_FALSE(files.empty());
    ExpectEveryEntryHolds(files);
}

// The seeds are real files: every frame of each gives a picture (a fuzzer
// that starts from files the module cannot decode never reaches the decoder).
TEST(FuzzRegression, EveryAviSeedDecodesEveryFrame) {
    const fuzz::AviFunctions& avi = fuzz::LinkedAvi();
    fuzz::MemoryFile memory;
    ASSERT_TRUE(memory.ok());
    for (const fs::path& file : FilesIn(FUZZ_DIR "/corpus/avi")) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(memory.Write(Read(file)));
        PAVIFILE opened = nullptr;
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(avi.AVIFileOpen(&opened, memory.path().c_str(), OF_SHARE_DENY_WRITE, nullptr), S_OK);
        ASSERT_EQ(avi.AVIFileGetStream(opened, &stream, streamtypeVIDEO, 0), S_OK);
        PGETFRAME frames =
            avi.AVIStreamGetFrameOpen(stream, reinterpret_cast<BITMAPINFOHEADER*>(AVIGETFRAMEF_BESTDISPLAYFMT));
        ASSERT_NE(frames, nullptr);
        const LONG start = avi.AVIStreamStart(stream), length = avi.AVIStreamLength(stream);
        for (LONG n = start; n < start + length; ++n) EXPECT_NE(avi.AVIStreamGetFrame(frames, n), nullptr) << n;
        avi.AVIStreamGetFrameClose(frames);
        avi.AVIStreamRelease(stream);
        avi.AVIFileRelease(opened);
    }
}

TEST(FuzzRegression, DibSeedsPassEveryCheck) {
    const auto files = FilesIn(FUZZ_DIR "/corpus/dib");
    ASSERT_FALSE(files.empty());
    ExpectEveryEntryHolds(files);
}

// The memory bound that the fuzzers enforce on the reader, checked here on
// a file built to be the worst case: nothing but empty chunks in 'movi'.
TEST(FuzzRegression, ReaderKeepsItsMemoryBoundOnAFileOfEmptyChunks) {
    std::vector<std::uint8_t> file;
    auto put = [&](const char* text, std::size_t n) { file.insert(file.end(), text, text + n); };
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(v >> (8 * i)));
    };
    const std::uint32_t chunks = 100000;
    put("RIFF", 4), put32(0), put("AVI ", 4);
    // hdrl with one video stream: strh (56 bytes) and a 40-byte strf.
    const std::uint32_t strl = 4 + 8 + 56 + 8 + 40;
    put("LIST", 4), put32(4 + 8 + strl), put("hdrl", 4);
    put("LIST", 4), put32(strl), put("strl", 4);
    put("strh", 4), put32(56), put("vids", 4);
    file.resize(file.size() + 52, 0);
    put("strf", 4), put32(40), put32(40), put32(2), put32(2), put32(0x00180001), put32(0);
    file.resize(file.size() + 20, 0);
    put("LIST", 4), put32(4 + 8 * chunks), put("movi", 4);
    for (std::uint32_t i = 0; i < chunks; ++i) put("00dc", 4), put32(0);
    const std::uint32_t riff = std::uint32_t(file.size() - 8);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&riff), 4, file.begin() + 4);
    EXPECT_EQ(fuzz::FeedAviFile(file), "");
    EXPECT_EQ(fuzz::FeedVideoTexture(file), "");
}

}  // namespace
