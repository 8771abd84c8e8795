// Video commands against a stand-in AVI module installed through the module
// loader seam, so every library call the engine makes can be seen.
#include <cstring>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/fake_avi_module.h"

namespace enginetest {
namespace {

class VideoTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FakeAvi::Reset();
        platform::SetModuleLoader(&FakeAvi::loader);
        OpenTheDisplay();
        texture = AddTexture(0, 0);
        FakeAvi::calls.clear();
    }
    void TearDown() override {
        platform::SetModuleLoader(nullptr);
        EngineTest::TearDown();
    }
    std::vector<std::string> Frames() const {
        std::vector<std::string> out;
        for (const std::string& c : FakeAvi::calls)
            if (c.rfind("GetFrame(", 0) == 0) out.push_back(c);
        return out;
    }
    ObjectHandle texture = 0;
};

TEST_F(VideoTest, OpensTheFirstVideoStreamOfTheFile) {
    const VideoStream stream = OpenVideoStream("clip.avi");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FakeAvi::calls, (std::vector<std::string>{"Load(AVIFIL32.DLL)", "AVIFileInit", "AVIFileOpen(clip.avi, 32)",
                                                         "AVIFileGetStream(1935960438, 0)"}));
    EXPECT_EQ(GetVideoLength(stream), 375);
    EXPECT_EQ(GetVideoLength(nullptr), 0);
    FakeAvi::calls.clear();
    EXPECT_EQ(CloseVideoStream(stream), 0);
    EXPECT_EQ(FakeAvi::calls,
              (std::vector<std::string>{"AVIStreamRelease", "AVIFileRelease", "AVIFileExit", "Free"}));
}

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
    const VideoStream stream = OpenVideoStream("clip.avi");
    for (const Case& c : cases) {
        FakeAvi::start = c.start;
        FakeAvi::length = c.length;
        FakeAvi::calls.clear();
        EXPECT_EQ(ShowVideoFrame(stream, texture, c.asked), 1);
        EXPECT_EQ(Frames(), (std::vector<std::string>{"GetFrame(" + std::to_string(c.given) + ")"}))
            << c.start << " " << c.length << " " << c.asked;
        EXPECT_EQ(FakeAvi::calls.front(), "GetFrameOpen(1)");
        EXPECT_EQ(FakeAvi::calls.back(), "GetFrameClose");
    }
    CloseVideoStream(stream);
}

TEST_F(VideoTest, EachFrameReplacesTheTexturesObjectBehindTheSameHandle) {
    const VideoStream stream = OpenVideoStream("clip.avi");
    Texture* t = reinterpret_cast<Texture*>(texture);
    EXPECT_EQ(t->width, 1);
    const std::string first = Device().NameOf(t->texture);
    FakeAvi::width = 128;
    FakeAvi::height = 128;
    ASSERT_EQ(ShowVideoFrame(stream, texture, 0), 1);
    EXPECT_EQ(t->width, 128);
    EXPECT_EQ(t->height, 128);
    EXPECT_EQ(t->format, D3DFMT_A8R8G8B8);  // the format stays as made
    const std::string second = Device().NameOf(t->texture);
    EXPECT_NE(second, first);
    EXPECT_EQ(log->Only({"Destroy"}), (std::vector<std::string>{"Destroy(" + first + ")"}));
    D3DSURFACE_DESC desc{};
    t->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(t->texture->GetLevelCount(), 1u);

    // The same frame again decodes again and replaces again.
    ShowVideoFrame(stream, texture, 0);
    EXPECT_NE(Device().NameOf(t->texture), second);
    EXPECT_EQ(Frames().size(), 2u);
    EXPECT_EQ(ResolveHandle(EngineState.TextureList.get(), texture), t);
    CloseVideoStream(stream);
}

TEST_F(VideoTest, NoStreamNoFrameOrNoTextureLeaveTheTextureAlone) {
    Texture* t = reinterpret_cast<Texture*>(texture);
    IDirect3DTexture9* before = t->texture;
    EXPECT_EQ(ShowVideoFrame(nullptr, texture, 3), 1);  // no stream: nothing decoded
    EXPECT_TRUE(FakeAvi::calls.empty());
    EXPECT_EQ(t->texture, before);

    const VideoStream stream = OpenVideoStream("clip.avi");
    FakeAvi::calls.clear();
    const int lookups = FakeAvi::lookups;
    EXPECT_EQ(ShowVideoFrame(stream, 0, 3), 0);  // unknown texture: no library call
    EXPECT_EQ(ShowVideoFrame(stream, HandleOf(EngineState.FontList->Current()), 3), 0);
    EXPECT_TRUE(FakeAvi::calls.empty());
    EXPECT_EQ(FakeAvi::lookups, lookups);

    FakeAvi::frames = false;  // no frame: the decompressor is still closed
    EXPECT_EQ(ShowVideoFrame(stream, texture, 3), 1);
    EXPECT_EQ(FakeAvi::calls.back(), "GetFrameClose");
    EXPECT_EQ(t->texture, before);
    EXPECT_EQ(t->width, 1);
    CloseVideoStream(stream);
}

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

TEST_F(VideoTest, AMissingModuleGivesNoStream) {
    FakeAvi::loadable = false;
    EXPECT_EQ(OpenVideoStream("clip.avi"), nullptr);
    EXPECT_EQ(GetVideoLength(nullptr), 0);
    EXPECT_EQ(ShowVideoFrame(nullptr, texture, 0), 1);
    EXPECT_EQ(CloseVideoStream(nullptr), 0);
    EXPECT_EQ(FakeAvi::frees, 0);
}

}  // namespace
}  // namespace enginetest
