// The AVI module on small uncompressed files made in code: index kinds, files
// without an index, 'rec ' lists, dropped frames, a stream that does not
// start at 0, the formats a decompressor can be asked for, and the edges of
// the AVIFile calls (null arguments, refused modes, object lifetimes).
#include "tests/avifile/avi_builder.h"
#include "tests/avifile/avi_module.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Frame i of the built clip carries the number i, so a read of frame n can be checked against n; a
// count of 12 gives 0 to 11.
std::vector<int> Numbers(int count) {
    std::vector<int> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

class AviLayout : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs against a module
    // that failed to load.
    void SetUp() override { ASSERT_TRUE(Avi().ok()) << Avi().error(); }
};

struct LayoutCase {
    const char* name;
    AviBuild build;
};

TEST_F(AviLayout, EveryLayoutShowsEachFrame) {
    // Each case starts from the same 12-frame build and changes only the fields its lambda sets,
    // so a failure points at that one layout feature.
    auto with = [](auto change) {
        AviBuild build;
        build.frames = Numbers(12);
        change(build);
        return build;
    };
    const LayoutCase cases[] = {
        {"relative index", with([](AviBuild&) {})},
        {"absolute index", with([](AviBuild& b) { b.index = AviBuild::Index::absolute; })},
        {"no index", with([](AviBuild& b) { b.index = AviBuild::Index::none; })},
        {"rec lists, indexed", with([](AviBuild& b) { b.rec_lists = true; })},
        {"rec lists, no index", with([](AviBuild& b) {
             b.rec_lists = true;
             b.index = AviBuild::Index::none;
         })},
        {"32-bit frames", with([](AviBuild& b) { b.bits = 32; })},
        {"top-down frames", with([](AviBuild& b) { b.top_down = true; })},
        {"odd size", with([](AviBuild& b) {
             // At 24 bits a 131-pixel row is 393 bytes, which DIB rows pad to 396, so this case
             // tests rows whose padding is not zero.
             b.width = 131;
             b.height = 97;
         })},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(BuildAvi(c.build));
        AviClip clip(Avi(), file.path());
        ASSERT_TRUE(clip.ok());
        ASSERT_EQ(Avi().AVIStreamLength(clip.stream), 12);
        // The reads go forward, back to the end, repeat a frame, then jump back and forth, so each
        // layout must find any chunk in any order.
        for (LONG n : {0, 1, 2, 11, 10, 10, 5, 0, 7, 8, 3})
            EXPECT_EQ(clip.ReadOnce(n), n) << "frame " << n;
    }
}

TEST_F(AviLayout, DroppedFramesShowTheFrameBeforeWithoutDecoding) {
    AviBuild build;
    // A -1 entry is a dropped frame: as the expectations below show, it shows the last real
    // picture before it.
    build.frames = {0, 1, -1, 3, -1, -1, 6};
    TempFile file(BuildAvi(build));
    AviClip clip(Avi(), file.path());
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip.ReadOnce(5), 3);  // straight into a run of dropped frames
    const int shown[] = {0, 1, 1, 3, 3, 3, 6};
    for (LONG n = 0; n < 7; ++n) EXPECT_EQ(clip.ReadOnce(n), shown[n]) << "frame " << n;
    EXPECT_EQ(clip.decodes(), 5);  // 3, then 0, 1, 3 again, 6

    // The second clip reuses the first build's settings and differs only in its frames, of which
    // the first is dropped.
    build.frames = {-1, 1};
    TempFile first_dropped(BuildAvi(build));
    AviClip starts_dropped(Avi(), first_dropped.path());
    ASSERT_TRUE(starts_dropped.ok());
    EXPECT_EQ(starts_dropped.ReadOnce(0), -2);  // nothing before it to show
    EXPECT_EQ(starts_dropped.ReadOnce(1), 1);
}

TEST_F(AviLayout, FrameNumbersCountFromTheStreamStart) {
    AviBuild build;
    build.frames = Numbers(4);
    // With a start of 5, positions 5 to 8 hold pictures 0 to 3; position 4 lies before the start
    // and 9 after the end, so both give -2.
    build.start = 5;
    TempFile file(BuildAvi(build));
    AviClip clip(Avi(), file.path());
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(Avi().AVIStreamStart(clip.stream), 5);
    EXPECT_EQ(Avi().AVIStreamLength(clip.stream), 4);
    EXPECT_EQ(clip.ReadOnce(4), -2);
    EXPECT_EQ(clip.ReadOnce(5), 0);
    EXPECT_EQ(clip.ReadOnce(8), 3);
    EXPECT_EQ(clip.ReadOnce(9), -2);
}

TEST_F(AviLayout, DecompressorDeliversTheFormatsItCan) {
    AviBuild build;
    build.frames = Numbers(3);
    TempFile file(BuildAvi(build));
    AviClip clip(Avi(), file.path());
    ASSERT_TRUE(clip.ok());

    // Builds a request with only the fields the decompressor looks at; the clip built by default
    // is 66 by 64 at 24 bits, as the checks below expect.
    auto header = [](LONG width, LONG height, WORD bits, DWORD compression) {
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = bits;
        h.biCompression = compression;
        return h;
    };
    struct Wanted {
        const char* name;
        BITMAPINFOHEADER header;
        bool use_header;
        int bits;  // 0: refused
    };
    // Only the cases that keep the stream's size, bottom-up order and BI_RGB at 24 or 32 bits are
    // accepted; a width and height of 0 leave the size to the stream.
    const Wanted cases[] = {
        {"none", {}, false, 24},
        {"24-bit of the stream's size", header(66, 64, 24, BI_RGB), true, 24},
        {"32-bit, size left open", header(0, 0, 32, BI_RGB), true, 32},
        {"16-bit", header(66, 64, 16, BI_RGB), true, 0},
        {"top-down", header(66, -64, 24, BI_RGB), true, 0},
        {"another size", header(32, 32, 24, BI_RGB), true, 0},
        {"bit fields", header(66, 64, 32, BI_BITFIELDS), true, 0},
    };
    for (const Wanted& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER wanted = c.header;
        PGETFRAME frames = Avi().AVIStreamGetFrameOpen(clip.stream, c.use_header ? &wanted : nullptr);
        // A refused format must make the open return null rather than a decompressor that fails
        // later.
        if (c.bits == 0) {
            EXPECT_EQ(frames, nullptr);
            continue;
        }
        ASSERT_NE(frames, nullptr);
        const auto* dib = static_cast<const BITMAPINFOHEADER*>(Avi().AVIStreamGetFrame(frames, 2));
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->biBitCount, c.bits);
        EXPECT_EQ(dib->biHeight, 64);
        // Rows pad to four bytes: at 24 bits 66 pixels take 198 bytes, padded to 200, times 64
        // rows gives 12800; at 32 bits 264 times 64 gives 16896.
        EXPECT_EQ(dib->biSizeImage, DWORD(((66 * c.bits / 8 + 3) & ~3) * 64));
        EXPECT_EQ(ReadFrameNumber(dib), 2);
        Avi().AVIStreamGetFrameClose(frames);
    }
}

TEST_F(AviLayout, CallsRefuseWhatTheyCannotDo) {
    AviBuild build;
    build.frames = Numbers(2);
    TempFile file(BuildAvi(build));
    const AviModule& avi = Avi();

    // A null handle pointer is checked before the file is touched.
    EXPECT_EQ(avi.AVIFileOpen(nullptr, file.path().c_str(), OF_READ, nullptr), E_INVALIDARG);
    PAVIFILE handle = reinterpret_cast<PAVIFILE>(&handle);  // must be cleared on failure
    // Passing a handler pointer makes the open fail.
    const GUID handler{};
    EXPECT_TRUE(FAILED(avi.AVIFileOpen(&handle, file.path().c_str(), OF_READ, &handler)));
    EXPECT_EQ(handle, nullptr);
    // Only reading is accepted; asking for read-write fails even for a file that opens fine.
    EXPECT_TRUE(FAILED(avi.AVIFileOpen(&handle, file.path().c_str(), 0x0002 /* OF_READWRITE */, nullptr)));
    EXPECT_EQ(avi.AVIFileOpen(&handle, "/nonexistent/clip.avi", OF_READ, nullptr), AVIERR_FILEOPEN);
    // A directory fails the same way as a missing file, and neither leaves a value in the handle.
    EXPECT_EQ(avi.AVIFileOpen(&handle, "/tmp", OF_READ, nullptr), AVIERR_FILEOPEN);
    EXPECT_EQ(handle, nullptr);

    ASSERT_EQ(avi.AVIFileOpen(&handle, file.path().c_str(), OF_READ, nullptr), S_OK);
    // The stream pointer starts pointing at itself, so the check below sees whether the failing
    // call cleared it.
    PAVISTREAM stream = reinterpret_cast<PAVISTREAM>(&stream);
    EXPECT_EQ(avi.AVIFileGetStream(handle, &stream, MakeFourCC('a', 'u', 'd', 's'), 0), AVIERR_NODATA);
    EXPECT_EQ(stream, nullptr);
    // The clip has one video stream, so index 1 has no data.
    EXPECT_EQ(avi.AVIFileGetStream(handle, &stream, streamtypeVIDEO, 1), AVIERR_NODATA);
    // The return value is the count of references left, 0 once the only one is released.
    EXPECT_EQ(avi.AVIFileRelease(handle), 0u);

    // On null arguments each call returns zero or null without crashing; only the close reports
    // E_INVALIDARG.
    EXPECT_EQ(avi.AVIStreamStart(nullptr), 0);
    EXPECT_EQ(avi.AVIStreamLength(nullptr), 0);
    EXPECT_EQ(avi.AVIStreamGetFrameOpen(nullptr, nullptr), nullptr);
    EXPECT_EQ(avi.AVIStreamGetFrame(nullptr, 0), nullptr);
    EXPECT_EQ(avi.AVIStreamGetFrameClose(nullptr), E_INVALIDARG);
    EXPECT_EQ(avi.AVIStreamRelease(nullptr), 0u);
    EXPECT_EQ(avi.AVIFileRelease(nullptr), 0u);
    avi.AVIFileExit();  // more exits than inits do no harm
    avi.AVIFileExit();
    avi.AVIFileInit();
    avi.AVIFileExit();
}

// The engine may release the file and stream before it closes the
// decompressor, and deletes the file once it is done; two decompressors on
// one stream keep their own pictures.
TEST_F(AviLayout, ObjectsOutliveTheirParentsAndTheFile) {
    AviBuild build;
    build.frames = Numbers(10);
    auto file = std::make_unique<TempFile>(BuildAvi(build));
    const AviModule& avi = Avi();
    PAVIFILE handle = nullptr;
    PAVISTREAM stream = nullptr;
    // The share flag is accepted with reading, as the engine opens its files.
    ASSERT_EQ(avi.AVIFileOpen(&handle, file->path().c_str(), OF_SHARE_DENY_WRITE, nullptr), S_OK);
    ASSERT_EQ(avi.AVIFileGetStream(handle, &stream, streamtypeVIDEO, 0), S_OK);
    // Two decompressors on the same stream, each of which must keep its own picture buffer.
    PGETFRAME a = avi.AVIStreamGetFrameOpen(stream, nullptr);
    PGETFRAME b = avi.AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_TRUE(a && b);
    // The file and stream are released and the file is deleted before any frame is read, so both
    // decompressors must already hold all they need.
    avi.AVIFileRelease(handle);
    avi.AVIStreamRelease(stream);
    file.reset();  // deleted from disk

    const auto* three = static_cast<const BITMAPINFOHEADER*>(avi.AVIStreamGetFrame(a, 3));
    const auto* seven = static_cast<const BITMAPINFOHEADER*>(avi.AVIStreamGetFrame(b, 7));
    ASSERT_TRUE(three && seven);
    // Distinct buffers: reading frame 7 through b must not overwrite frame 3 held by a.
    EXPECT_NE(three, seven);
    EXPECT_EQ(ReadFrameNumber(three), 3);
    EXPECT_EQ(ReadFrameNumber(seven), 7);
    avi.AVIStreamGetFrameClose(a);
    // Closing a must leave b working.
    EXPECT_EQ(ReadFrameNumber(static_cast<const BITMAPINFOHEADER*>(avi.AVIStreamGetFrame(b, 9))), 9);
    avi.AVIStreamGetFrameClose(b);
}

}  // namespace
