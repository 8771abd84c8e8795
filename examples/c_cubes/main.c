/*
 * C cubes: the engine from C. A red, a green and a blue cube turn side by
 * side under a white light, with a caption below them and the frame rate
 * above. Escape or the window's close box ends it.
 *
 * The engine's header is C as well as C++: its commands have C linkage, so
 * a C compiler and the engine library are all a program needs.
 */
#include <cube/engine.h>

#include <stdio.h>

int main(void) {
    static const uint32_t colours[3] = {0xFFE03030u, 0xFF30D030u, 0xFF3050FFu};
    ObjectHandle cubes[3];
    ObjectHandle light;
    char fps[32];
    int i;

    const StatusCode status = OpenDisplay(640, 480, 0, DisplaySizeable);
    if (status != StatusOk) {
        fprintf(stderr, "c_cubes: no display: %s %s\n", StatusTextUtf8(status), GetDisplayErrorText());
        CloseDisplay();
        return 1;
    }
    SetDisplayTitle("Cube engine: C cubes");
    SetClearColor(0xFF181818u);

    AddCamera(); /* at the origin, looking along +z */
    light = AddLight(LightDirectional);
    SetObjectRotation(light, 20.0f, -30.0f, 0.0f);

    for (i = 0; i < 3; ++i) {
        cubes[i] = AddCubeMesh();
        SetObjectPosition(cubes[i], (float)(i - 1) * 2.2f, 0.3f, 6.0f);
        SetObjectRotation(cubes[i], 35.0f, 25.0f, 0.0f);
        SetMeshColor(cubes[i], colours[i]);
    }

    while (!IsKeyDown(DIK_ESCAPE) && PollDisplayEvent() != DisplayCloseRequest) {
        for (i = 0; i < 3; ++i) TurnObject(cubes[i], 0.3f, 0.0f, 0.0f);
        snprintf(fps, sizeof fps, "FPS: %d", GetFramesPerSecond());
        QueueText(10, 10, fps);
        QueueTextEx(320, 400, "Written in C", 0, 0xFFFFFFFFu, AlignCentre, 0.0f);
        RenderFrame();
        PresentFrame();
        CheckDisplay();
    }
    CloseDisplay();
    return 0;
}
