// Text: the default font and two of its own, in colours, left, centred and
// right of their anchor points, and one text turning about its centre.
// Escape or the window's close box ends it.
//
// Texts are Windows-1252, one byte a character: "\xFC" is u with umlaut.
#include <cube/engine.h>

#include <cstdio>
#include <string>

int main() {
    const StatusCode status = OpenDisplay(640, 480, 0, DisplaySizeable);
    if (status != StatusOk) {
        std::fprintf(stderr, "text: no display: %s %s\n", StatusTextUtf8(status), GetDisplayErrorText());
        CloseDisplay();
        return 1;
    }
    SetDisplayTitle("Cube engine: text");
    SetClearColor(0xFF282828);
    const ObjectHandle serif = AddFont("DejaVu Serif", 40, 700, 0);
    const ObjectHandle mono = AddFont("DejaVu Sans Mono", 22, 400, 1);

    float angle = 0.0f;
    while (!IsKeyDown(DIK_ESCAPE) && PollDisplayEvent() != DisplayCloseRequest) {
        QueueText(320, 40, "Centred and bold", serif, 0xFFFF4040, AlignCentre, 0.0f);
        QueueText(20, 130, "Left, the default font", 0, 0xFF40FF40, AlignLeft, 0.0f);
        QueueText(620, 180, "Right, italic mono", mono, 0xFF4080FF, AlignRight, 0.0f);
        QueueText(320, 330, "Gr\xFC\xDF" "e, turning", serif, 0xFFFFFF40, AlignCentre, angle);
        QueueText(10, 450, "FPS: " + std::to_string(GetFramesPerSecond()));
        angle += 0.5f;
        RenderFrame();
        PresentFrame();
        CheckDisplay();
    }
    CloseDisplay();
    return 0;
}
