// What one frame request may cost on hostile streams: chunks that give no
// picture ("not coded" MPEG-4 placeholders), with key flags on none or on
// every one of them, and an index that names one such chunk a million
// times. A request decodes each chunk at most once and gives up after
// kMaxChunksWithoutPicture chunks without a picture; a stream whose start
// gives none is refused at once from then on. Costs are counted in decodes
// (the module's own counter); the times are printed for the record.
#include "platform/avifile/avi_limits.h"
#include "tests/avifile/avi_builder.h"
#include "tests/avifile/avi_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::avi::kMaxChunksWithoutPicture;

const std::string kNoPictureFromStart =
    "the stream gives no picture in its first " + std::to_string(kMaxChunksWithoutPicture) + " chunks";

struct Request {
    LONG frame;
    long long decodes;  // what it may cost, and does on these streams
    std::string says;   // AVIFileErrorText after it
};

struct Stream {
    const char* name;
    int chunks, named;
    bool key_flags;
    std::vector<Request> requests;  // in this order, through one decompressor
};

class AviWorkBound : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Avi().ok()) << Avi().error(); }
};

TEST_F(AviWorkBound, StreamsWithoutPicturesCostBoundedWorkAndSayWhy) {
    const long long most = kMaxChunksWithoutPicture;
    const Stream streams[] = {
        // Asked for its last frame, a decoder that retried from the key frame
        // once per earlier frame made about 2000 * 2000 decoder calls.
        {"2000 placeholders, no key flag",
         2000,
         2000,
         false,
         {{1999, most, kNoPictureFromStart},
          {0, 0, kNoPictureFromStart},
          {1500, 0, kNoPictureFromStart},
          {1999, 0, kNoPictureFromStart}}},
        // Every chunk a key frame: the search steps back one key at a time.
        {"2000 placeholders, each flagged key",
         2000,
         2000,
         true,
         {{1999, most, "frame 1999 cannot be decoded: no picture in the " + std::to_string(most) + " chunks before it"},
          {0, 1, "frame 0 cannot be decoded"},
          {1, 1, "frame 1 cannot be decoded"}}},
        // A 16 MB index naming one chunk 1,000,000 times: frame 0 used to feed
        // the whole stream before giving up.
        {"one placeholder named 1,000,000 times",
         1,
         1000000,
         false,
         {{0, 1, "frame 0 cannot be decoded"},
          {1, 1, "frame 1 cannot be decoded"},
          {999999, most, kNoPictureFromStart},
          {500000, 0, kNoPictureFromStart},
          {2, 0, kNoPictureFromStart}}},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        TempFile file(BuildPlaceholderAvi(s.chunks, s.named, s.key_flags));
        AviClip clip(Avi(), file.path());
        ASSERT_TRUE(clip.ok()) << Avi().LastError();
        ASSERT_EQ(Avi().AVIStreamLength(clip.stream), s.named);
        PGETFRAME frames = Avi().AVIStreamGetFrameOpen(clip.stream, nullptr);
        ASSERT_NE(frames, nullptr) << Avi().LastError();
        for (const Request& r : s.requests) {
            const long long before = clip.decodes();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(Avi().AVIStreamGetFrame(frames, r.frame), nullptr) << "frame " << r.frame;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(clip.decodes() - before, r.decodes) << "frame " << r.frame;
            EXPECT_EQ(Avi().LastError(), r.says) << "frame " << r.frame;
            std::printf("%s: frame %d, %lld decodes, %.1f ms\n", s.name, int(r.frame), clip.decodes() - before, ms);
        }
        Avi().AVIStreamGetFrameClose(frames);
    }
}

// What a frame that is not given says: the stream's emptiness, a number
// outside it; a frame given clears the reason.
TEST_F(AviWorkBound, AFrameNotGivenSaysWhy) {
    TempFile empty(BuildAvi({.frames = {}}));
    AviClip none(Avi(), empty.path());
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.ReadOnce(-1), -2);  // what the engine asks of a stream of 0 frames
    EXPECT_EQ(Avi().LastError(), "the video stream has no frames");

    TempFile three(BuildAvi({.frames = {0, 1, 2}, .start = 5}));
    AviClip clip(Avi(), three.path());
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip.ReadOnce(8), -2);
    EXPECT_EQ(Avi().LastError(), "frame 8 is outside the stream (frames 5 to 7)");
    EXPECT_EQ(clip.ReadOnce(7), 2);
    EXPECT_EQ(Avi().LastError(), "");
}

}  // namespace
