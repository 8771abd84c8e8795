// With no font face on the machine at all the display still opens, with
// status 10 and a Font that the text commands pass by.
#include <stdio.h>
#include <stdlib.h>

#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

// fontconfig reads its configuration once, at first use: point it at one
// with no font directories before anything else runs.
const bool kNoFonts = [] {
    static char path[] = "/tmp/no-fonts-XXXXXX.conf";
    const int fd = mkstemps(path, 5);
    if (fd < 0) return false;
    const char config[] = "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>/tmp/no-fonts-cache</cachedir></fontconfig>\n";
    const bool written = write(fd, config, sizeof config - 1) == ssize_t(sizeof config - 1);
    close(fd);
    setenv("FONTCONFIG_FILE", path, 1);
    return written;
}();

using FontMissingTest = EngineTest;

TEST_F(FontMissingTest, TheDisplayOpensWithStatusTenAndNoText) {
    ASSERT_TRUE(kNoFonts);
    EXPECT_EQ(OpenDisplay(640, 480, 0, 3), StatusNoDefaultFont);
    EXPECT_EQ(EngineState.LastStatus, StatusOk);
    ASSERT_NE(EngineState.Device, nullptr);
    ASSERT_EQ(EngineState.FontList->Count(), 1);
    EXPECT_EQ(EngineState.FontList->Current()->font, nullptr);

    log->Clear();
    EXPECT_EQ(QueueText(10, 10, "FPS: 0", 0, 0xFFFFFFFF, 0, 0), 0);
    EXPECT_EQ(RenderFrame(), 0);
    EXPECT_EQ(log->Only({"Clear"}).size(), 1u);
    Device().presentResults = {D3DERR_DEVICELOST};
    PresentFrame();  // recovery passes the Font by
    EXPECT_EQ(EngineState.DeviceLost, S_OK);
}

}  // namespace
}  // namespace enginetest
