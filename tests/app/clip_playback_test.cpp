// The demo's clip steps against the recording device and a stand-in AVI
// module: which frames the passes ask for.
#include "app/demo.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/fake_avi_module.h"

namespace enginetest {
namespace {

class ClipPlaybackTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FakeAvi::Reset();
        platform::SetModuleLoader(&FakeAvi::loader);
        OpenTheDisplay();
        SetUpScene(scene);
    }
    void TearDown() override {
        ShutDownClip(clip);
        platform::SetModuleLoader(nullptr);
        EngineTest::TearDown();
    }
    // The frame each pass asked the module for (-1: no request).
    std::vector<int> Passes(int count) {
        std::vector<int> asked;
        for (int i = 0; i < count; ++i) {
            FakeAvi::calls.clear();
            ClipPass(clip);
            int frame = -1;
            for (const std::string& c : FakeAvi::calls)
                if (c.rfind("GetFrame(", 0) == 0) frame = std::stoi(c.substr(9));
            asked.push_back(frame);
        }
        return asked;
    }
    DemoScene scene{};
    ClipPlayback clip{};
};

TEST_F(ClipPlaybackTest, HalfAFramePerPassRoundedToEven) {
    SetUpClip(clip, scene.cube, "clip.avi");
    ASSERT_NE(clip.stream, nullptr);
    EXPECT_EQ(clip.length, 375);
    EXPECT_EQ(reinterpret_cast<Mesh*>(scene.cube)->layers.Current()->texture, clip.texture);
    EXPECT_EQ(Passes(11), (std::vector<int>{0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6}));
}

TEST_F(ClipPlaybackTest, TheLengthIsAskedForOnceThenItWraps) {
    SetUpClip(clip, scene.cube, "clip.avi");
    clip.frame = 373.5f;
    // 374.0, 374.5 (to even: 374), 375.0 (the length; shown as the last
    // frame), then past the length: 0.
    EXPECT_EQ(Passes(4), (std::vector<int>{374, 374, 374, 0}));
    EXPECT_EQ(clip.frame, 0.0f);
    // A whole cycle from there takes 751 passes.
    int passes = 1;
    while (Passes(1), clip.frame != 0.0f) ++passes;
    EXPECT_EQ(passes, 751);
}

TEST_F(ClipPlaybackTest, WithoutAStreamEveryPassShowsFrameZeroOfNothing) {
    SetUpClip(clip, scene.cube, "missing.avi");
    EXPECT_EQ(clip.stream, nullptr);
    EXPECT_EQ(clip.length, 0);
    ASSERT_NE(clip.texture, 0u);
    const Texture* t = reinterpret_cast<const Texture*>(clip.texture);
    IDirect3DTexture9* still = t->texture;
    EXPECT_EQ(Passes(3), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(clip.frame, 0.0f);
    EXPECT_EQ(t->texture, still);
}

// The embedded clip's problems are told once each, with the reason; a clip
// the caller named is left to the caller (the capture tool reports it).
TEST_F(ClipPlaybackTest, TheEmbeddedClipsProblemsAreToldOnceWithTheReason) {
    FakeAvi::loadable = false;
    testing::internal::CaptureStderr();
    SetUpClip(clip, scene.cube);
    Passes(2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "the embedded clip cannot be played: the AVI module cannot be loaded: no reason given; "
                  "the cube shows a still texture\n"),
              std::string::npos);
    ShutDownClip(clip);
    clip = {};

    FakeAvi::Reset();
    FakeAvi::lacking = "AVIStreamGetFrameOpen";
    testing::internal::CaptureStderr();
    SetUpClip(clip, scene.cube);
    ASSERT_NE(clip.stream, nullptr);
    Passes(3);
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string line =
        "the embedded clip cannot be shown: no decompressor: the AVI module has no function AVIStreamGetFrameOpen\n";
    EXPECT_NE(told.find(line), std::string::npos) << told;
    EXPECT_EQ(told.find(line), told.rfind(line)) << told;  // once
    ShutDownClip(clip);
    clip = {};

    testing::internal::CaptureStderr();
    SetUpClip(clip, scene.cube, "missing.avi");
    Passes(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace enginetest
