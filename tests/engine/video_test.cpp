// Video commands against a stand-in AVI module installed through the module
// loader seam, so every library call the engine makes can be seen.
#include <array>
#include <cstring>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/fake_avi_module.h"

namespace enginetest {
namespace {

// Each test starts with an open display, the fake AVI module as the only module loader, one
// texture made with AddTexture(0, 0), and an empty call log, so expectations see only calls made
// in the test body.
class VideoTest : public EngineTest {
protected:
    // FakeAvi::Reset comes before the loader is installed so every counter and switch starts
    // clean. The log is cleared last so that calls made while the display and texture are set up
    // never reach the assertions.
    void SetUp() override {
        EngineTest::SetUp();
        FakeAvi::Reset();
        platform::SetModuleLoader(&FakeAvi::loader);
        OpenTheDisplay();
        texture = AddTexture(0, 0);
        FakeAvi::calls.clear();
    }
    // The loader is taken out before the base teardown, so nothing after this test loads through
    // the fake module.
    void TearDown() override {
        platform::SetModuleLoader(nullptr);
        EngineTest::TearDown();
    }
    // Keeps, in call order, only the log entries that begin with "GetFrame(". rfind with position
    // 0 matches at the start only, which makes it a prefix test.
    std::vector<std::string> Frames() const {
        std::vector<std::string> out;
        for (const std::string& c : FakeAvi::calls)
            if (c.rfind("GetFrame(", 0) == 0) out.push_back(c);
        return out;
    }
    // Holds the record's address, as the reinterpret_cast and the ResolveHandle check below show.
    // Before any frame is shown, the texture has width 1.
    ObjectHandle texture = 0;
};

// Opening loads the module, initialises it, opens the file and takes stream 0. Closing undoes
// these steps in reverse order, ending with Free because this is the only open stream.
TEST_F(VideoTest, OpensTheFirstVideoStreamOfTheFile) {
    const VideoStream stream = OpenVideoStream("clip.avi");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FakeAvi::calls, (std::vector<std::string>{"Load(AVIFIL32.DLL)", "AVIFileInit", "AVIFileOpen(clip.avi, 32)",
                                                         "AVIFileGetStream(1935960438, 0)"}));
    // 375 is the fake stream's length after Reset. A null stream gives 0 rather than failing.
    EXPECT_EQ(GetVideoLength(stream), 375);
    EXPECT_EQ(GetVideoLength(nullptr), 0);
    FakeAvi::calls.clear();
    EXPECT_EQ(CloseVideoStream(stream), 0);
    EXPECT_EQ(FakeAvi::calls,
              (std::vector<std::string>{"AVIStreamRelease", "AVIFileRelease", "AVIFileExit", "Free"}));
}

// The frame decoded is max(asked, start), then min with length - 1, and the upper bound is applied
// last. For example, {10, 5, 0} gives max(0, 10) = 10, then min(10, 4) = 4. An empty stream {0, 0,
// 0} gives min(0, -1) = -1.
TEST_F(VideoTest, FrameNumbersAreClampedToTheStream) {
    struct Case {
        LONG start, length;
        int asked, given;
    };
    const Case cases[] = {
        {0, 375, -5, 0},  {0, 375, 0, 0},    {0, 375, 374, 374}, {0, 375, 375, 374},
        {0, 375, 9999, 374}, {10, 375, 3, 10}, {10, 5, 0, 4},  // the upper bound wins
        {0, 0, 0, -1},    // an empty stream is asked for frame -1
    };
    // One stream serves every case. The fake reads start and length on each call, so changing them
    // between cases changes the clamping.
    const VideoStream stream = OpenVideoStream("clip.avi");
    for (const Case& c : cases) {
        FakeAvi::start = c.start;
        FakeAvi::length = c.length;
        FakeAvi::calls.clear();
        // With a live stream and a real texture, the result is 1 whatever frame number was asked
        // for.
        EXPECT_EQ(ShowVideoFrame(stream, texture, c.asked), 1);
        EXPECT_EQ(Frames(), (std::vector<std::string>{"GetFrame(" + std::to_string(c.given) + ")"}))
            << c.start << " " << c.length << " " << c.asked;
        // Every show opens a decompressor first and closes it last, even when the frame is
        // clamped.
        EXPECT_EQ(FakeAvi::calls.front(), "GetFrameOpen(1)");
        EXPECT_EQ(FakeAvi::calls.back(), "GetFrameClose");
    }
    CloseVideoStream(stream);
}

TEST_F(VideoTest, EachFrameReplacesTheTexturesObjectBehindTheSameHandle) {
    const VideoStream stream = OpenVideoStream("clip.avi");
    // Casting the handle is valid because a texture handle is the address of its Texture record.
    Texture* t = reinterpret_cast<Texture*>(texture);
    EXPECT_EQ(t->width, 1);
    const std::string first = Device().NameOf(t->texture);
    FakeAvi::width = 128;
    FakeAvi::height = 128;
    ASSERT_EQ(ShowVideoFrame(stream, texture, 0), 1);
    EXPECT_EQ(t->width, 128);
    EXPECT_EQ(t->height, 128);
    // Only the size follows the frame. The format chosen at creation is kept.
    EXPECT_EQ(t->format, D3DFMT_A8R8G8B8);  // the format stays as made
    const std::string second = Device().NameOf(t->texture);
    EXPECT_NE(second, first);
    // The previous Direct3D texture is destroyed exactly once, and it is the only object
    // destroyed.
    EXPECT_EQ(log->Only({"Destroy"}), (std::vector<std::string>{"Destroy(" + first + ")"}));
    D3DSURFACE_DESC desc{};
    t->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    // The frame texture has a single level, with no mip chain.
    EXPECT_EQ(t->texture->GetLevelCount(), 1u);

    // The same frame again decodes again and replaces again.
    ShowVideoFrame(stream, texture, 0);
    EXPECT_NE(Device().NameOf(t->texture), second);
    EXPECT_EQ(Frames().size(), 2u);
    // The handle still resolves to the same record, because only the object inside it was swapped.
    EXPECT_EQ(ResolveHandle(EngineState.TextureList.get(), texture), t);
    CloseVideoStream(stream);
}

// Before each new texture the texture it replaces is offered to the device;
// the same frame (after clamping) of the same open stream, put into the
// same Texture again, is offered as the same rows. A frame that fails
// changes nothing of that; a stream opened again starts afresh.
TEST_F(VideoTest, TheSameFrameOfTheSameStreamIsOfferedAsTheSameRows) {
    // Not const, because a reopen step assigns a new stream.
    VideoStream stream = OpenVideoStream("clip.avi");
    struct Step {
        int frame;
        bool decodes;
        bool reopen;  // close the stream and open the file again first
        // True when the offer should carry ", same rows", meaning the outgoing texture holds the
        // same frame of the same open stream.
        bool same;
    };
    // Trace: frame 0, then 0 again gives same; 1 differs from 0, then 1 again gives same; 500
    // clamps to 374 and is new, then 374 matches it. Frame 2 fails and offers nothing, so the next
    // 374 still matches the last shown frame. After a reopen, 374 is new again.
    const Step steps[] = {{0, true, false, false},  {0, true, false, true},   {1, true, false, false},
                          {1, true, false, true},   {500, true, false, false}, {374, true, false, true},
                          {2, false, false, false}, {374, true, false, true},  {374, true, true, false}};
    Texture* t = reinterpret_cast<Texture*>(texture);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        if (step.reopen) {
            CloseVideoStream(stream);
            // With the counter reset, the fake hands back the same stream object, yet the engine
            // must treat the stream as opened afresh.
            FakeAvi::streamsOpened = 0;  // the same stream object as before
            stream = OpenVideoStream("clip.avi");
        }
        FakeAvi::frames = step.decodes;
        // Taken before the show, because the offer names the texture being replaced.
        const std::string outgoing = Device().NameOf(t->texture);
        log->Clear();
        ASSERT_EQ(ShowVideoFrame(stream, texture, step.frame), 1);
        std::vector<std::string> offers;  // none where no frame came
        // Each decoded frame makes two offers: the outgoing texture, then null.
        if (step.decodes) offers = {"OfferStorage(" + outgoing + (step.same ? ", same rows)" : ")"), "OfferStorage(null)"};
        EXPECT_EQ(log->Only({"OfferStorage"}), offers);
    }
    CloseVideoStream(stream);
}

TEST_F(VideoTest, NoStreamNoFrameOrNoTextureLeaveTheTextureAlone) {
    Texture* t = reinterpret_cast<Texture*>(texture);
    IDirect3DTexture9* before = t->texture;
    // A null stream is not an error for the texture. The result is 1 and the module is never
    // called.
    EXPECT_EQ(ShowVideoFrame(nullptr, texture, 3), 1);  // no stream: nothing decoded
    EXPECT_TRUE(FakeAvi::calls.empty());
    EXPECT_EQ(t->texture, before);

    const VideoStream stream = OpenVideoStream("clip.avi");
    FakeAvi::calls.clear();
    // Counts function lookups in the module. An unknown or non-texture handle must return 0 before
    // any lookup is made.
    const int lookups = FakeAvi::lookups;
    EXPECT_EQ(ShowVideoFrame(stream, 0, 3), 0);  // unknown texture: no library call
    // A font handle is a live object but not a texture, so it is refused like an unknown handle.
    EXPECT_EQ(ShowVideoFrame(stream, HandleOf(EngineState.FontList->Current()), 3), 0);
    EXPECT_TRUE(FakeAvi::calls.empty());
    EXPECT_EQ(FakeAvi::lookups, lookups);

    // Even when decoding fails, the decompressor is closed and the texture keeps its object and
    // width.
    FakeAvi::frames = false;  // no frame: the decompressor is still closed
    EXPECT_EQ(ShowVideoFrame(stream, texture, 3), 1);
    EXPECT_EQ(FakeAvi::calls.back(), "GetFrameClose");
    EXPECT_EQ(t->texture, before);
    EXPECT_EQ(t->width, 1);
    CloseVideoStream(stream);
}

// The module is loaded once for all streams and freed only when the last stream closes.
TEST_F(VideoTest, TheModuleStaysLoadedWhileAnyStreamIsOpen) {
    const VideoStream a = OpenVideoStream("a.avi");
    const VideoStream b = OpenVideoStream("b.avi");
    EXPECT_EQ(FakeAvi::loads, 1);
    CloseVideoStream(a);
    EXPECT_EQ(FakeAvi::frees, 0);
    EXPECT_EQ(ShowVideoFrame(b, texture, 1), 1);  // still served
    EXPECT_EQ(Frames().size(), 1u);
    CloseVideoStream(b);
    EXPECT_EQ(FakeAvi::frees, 1);

    // A failed open keeps the library until a close with no stream.
    EXPECT_EQ(OpenVideoStream("missing.avi"), nullptr);
    EXPECT_EQ(FakeAvi::frees, 1);
    CloseVideoStream(nullptr);
    EXPECT_EQ(FakeAvi::frees, 2);
    CloseVideoStream(nullptr);  // nothing loaded: nothing to do
    EXPECT_EQ(FakeAvi::frees, 2);
}

TEST_F(VideoTest, ClosingAStreamTwiceReleasesItOnceAndKeepsTheModuleForTheOthers) {
    const VideoStream a = OpenVideoStream("a.avi");
    const VideoStream b = OpenVideoStream("b.avi");
    ASSERT_TRUE(a && b && a != b);
    CloseVideoStream(a);
    FakeAvi::calls.clear();
    // A stream that is already closed makes no calls, returns 0, and does not lower the count that
    // keeps the module loaded for b.
    EXPECT_EQ(CloseVideoStream(a), 0);
    EXPECT_TRUE(FakeAvi::calls.empty());  // no release, no AVIFileExit
    EXPECT_EQ(FakeAvi::frees, 0);
    EXPECT_EQ(ShowVideoFrame(b, texture, 1), 1);
    EXPECT_EQ(Frames().size(), 1u);
    CloseVideoStream(b);
    EXPECT_EQ(FakeAvi::frees, 1);
}

TEST_F(VideoTest, AStreamThatCannotOpenOrAFrameThatCannotShowSaysWhy) {
    struct OpenCase {
        const char* name;
        bool loadable;
        const char* lacking;
        const char* file;
        const char* reason;
    };
    const OpenCase opens[] = {
        {"module missing", false, "", "clip.avi", "the AVI module cannot be loaded: no reason given"},
        {"no AVIFileOpen", true, "AVIFileOpen", "clip.avi", "the AVI module has no function AVIFileOpen"},
        {"no AVIFileGetStream", true, "AVIFileGetStream", "clip.avi",
         "the AVI module has no function AVIFileGetStream"},
        {"file refused", true, "", "missing.avi", "the file cannot be opened"},
    };
    for (const OpenCase& c : opens) {
        SCOPED_TRACE(c.name);
        FakeAvi::loadable = c.loadable;
        FakeAvi::lacking = c.lacking;
        EXPECT_EQ(OpenVideoStream(c.file), nullptr);
        EXPECT_STREQ(GetVideoErrorText(), c.reason);
        // Frees what the failed open left loaded, so the next case loads afresh and its switches
        // apply.
        CloseVideoStream(nullptr);
    }
    // Clears loadable and lacking, which the last open case left set.
    FakeAvi::Reset();
    const VideoStream stream = OpenVideoStream("clip.avi");
    ASSERT_NE(stream, nullptr);
    // A successful open clears the error text left by the failures above.
    EXPECT_STREQ(GetVideoErrorText(), "");

    struct FrameCase {
        const char* name;
        const char* lacking;
        bool frames;
        std::vector<unsigned char> dib;
        const char* reason;
    };
    // The last case checks that a frame shown without error clears the previous reason.
    const FrameCase shows[] = {
        {"no decompressor", "AVIStreamGetFrameOpen", true, {}, "no decompressor: the AVI module has no function "
                                                              "AVIStreamGetFrameOpen"},
        {"no frame", "", false, {}, "frame 3 cannot be decoded"},
        {"not a DIB", "", true, std::vector<unsigned char>(64, 0),
         "the AVI module delivered a frame that is not a packed DIB"},
        {"shown", "", true, {}, ""},
    };
    for (const FrameCase& c : shows) {
        SCOPED_TRACE(c.name);
        FakeAvi::lacking = c.lacking;
        FakeAvi::frames = c.frames;
        FakeAvi::givenDib = c.dib;
        EXPECT_EQ(ShowVideoFrame(stream, texture, 3), 1);
        EXPECT_STREQ(GetVideoErrorText(), c.reason);
    }
    CloseVideoStream(stream);
}

// A 2 x 2 frame of one colour, 0x112233, in every layout of a packed DIB
// that is read: the engine's byte count and the texture loader's check are
// one rule, so none of them is dropped.
TEST_F(VideoTest, EveryReadableDibLayoutReachesTheTexture) {
    struct Layout {
        const char* name;
        DWORD headerSize;
        WORD bits;
        DWORD compression;
        DWORD colours;                // colour table entries given
        std::array<DWORD, 3> masks;   // BI_BITFIELDS: red, green, blue
    };
    const Layout layouts[] = {
        {"24-bit", 40, 24, BI_RGB, 0, {}},
        {"24-bit with a colour table", 40, 24, BI_RGB, 5, {}},
        {"32-bit", 40, 32, BI_RGB, 0, {}},
        {"32-bit with a colour table", 40, 32, BI_RGB, 3, {}},
        {"32-bit bit fields", 40, 32, BI_BITFIELDS, 0, {0x00FF0000u, 0x0000FF00u, 0x000000FFu}},
        {"32-bit bit fields, red low", 40, 32, BI_BITFIELDS, 0, {0x000000FFu, 0x0000FF00u, 0x00FF0000u}},
        {"32-bit bit fields in a long header", 124, 32, BI_BITFIELDS, 2, {0x00FF0000u, 0x0000FF00u, 0x000000FFu}},
        {"8-bit with 16 colours", 40, 8, BI_RGB, 16, {}},
    };
    const VideoStream stream = OpenVideoStream("clip.avi");
    Texture* t = reinterpret_cast<Texture*>(texture);
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::uint8_t r = 0x11, g = 0x22, b = 0x33;
        // The buffer starts as headerSize zero bytes. In the 124-byte header, everything past
        // BITMAPINFOHEADER stays zero except the masks.
        std::vector<unsigned char> dib(l.headerSize, 0);
        auto put32 = [&](std::size_t at, DWORD v) { std::memcpy(dib.data() + at, &v, 4); };
        BITMAPINFOHEADER h{};
        h.biSize = l.headerSize;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = l.bits;
        h.biCompression = l.compression;
        h.biClrUsed = l.colours;
        std::memcpy(dib.data(), &h, sizeof h);
        // Masks sit at offset 40. After a 40-byte header they extend the buffer to 52 bytes; in a
        // 124-byte header they lie inside the header.
        if (l.compression == BI_BITFIELDS) {
            if (l.headerSize == 40) dib.resize(52);
            for (int i = 0; i < 3; ++i) put32(40 + 4 * i, l.masks[i]);
        }
        // Table entries are stored blue, green, red, then a zero byte. Only entry 3 holds the
        // colour and the rest hold 0xEE, so an 8-bit frame must index the table correctly. For 24-
        // and 32-bit frames, the pixels start only after the table, so a reader that ignored or
        // miscounted the table would land on the wrong bytes.
        for (DWORD i = 0; i < l.colours; ++i) {
            const std::uint8_t entry[4] = {i == 3 ? b : std::uint8_t(0xEE), i == 3 ? g : std::uint8_t(0xEE),
                                           i == 3 ? r : std::uint8_t(0xEE), 0};
            dib.insert(dib.end(), entry, entry + 4);
        }
        for (int row = 0; row < 2; ++row) {
            const std::size_t start = dib.size();
            for (int x = 0; x < 2; ++x) {
                if (l.bits == 8) {
                    dib.push_back(3);
                } else if (l.compression == BI_BITFIELDS) {
                    DWORD pixel = 0;
                    for (int c = 0; c < 3; ++c) {
                        const std::uint8_t value = c == 0 ? r : c == 1 ? g : b;
                        int shift = 0;
                        while (((l.masks[c] >> shift) & 1u) == 0) ++shift;
                        pixel |= DWORD(value) << shift;
                    }
                    dib.resize(dib.size() + 4);
                    std::memcpy(dib.data() + dib.size() - 4, &pixel, 4);
                } else {
                    // Pixels are stored blue, green, red. At 32 bits a fourth zero byte follows.
                    dib.insert(dib.end(), {b, g, r});
                    if (l.bits == 32) dib.push_back(0);
                }
            }
            // Pads each row to a multiple of four bytes. A 24-bit row of 6 bytes becomes (6 + 3) /
            // 4 * 4 = 8, an 8-bit row of 2 becomes 4, and a 32-bit row of 8 stays 8.
            dib.resize(start + (dib.size() - start + 3) / 4 * 4, 0);
        }
        FakeAvi::givenDib = dib;
        IDirect3DTexture9* before = t->texture;
        ASSERT_EQ(ShowVideoFrame(stream, texture, 0), 1);
        EXPECT_STREQ(GetVideoErrorText(), "");
        ASSERT_NE(t->texture, before);
        EXPECT_EQ(t->width, 2);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->texture->LockRect(0, &locked, nullptr, 0), S_OK);
        DWORD texel = 0;
        std::memcpy(&texel, locked.pBits, 4);
        t->texture->UnlockRect(0);
        // Alpha is masked off. Every layout must give red 0x11, green 0x22, blue 0x33 in the
        // texel.
        EXPECT_EQ(texel & 0x00FFFFFFu, 0x00112233u);
    }
    CloseVideoStream(stream);
}

TEST_F(VideoTest, AMissingModuleGivesNoStream) {
    FakeAvi::loadable = false;
    EXPECT_EQ(OpenVideoStream("clip.avi"), nullptr);
    EXPECT_EQ(GetVideoLength(nullptr), 0);
    EXPECT_EQ(ShowVideoFrame(nullptr, texture, 0), 1);
    EXPECT_EQ(CloseVideoStream(nullptr), 0);
    // The load itself failed, so there was nothing to free, unlike a failed file open after a
    // successful load.
    EXPECT_EQ(FakeAvi::frees, 0);
}

}  // namespace
}  // namespace enginetest
