// Lit cubes: three cubes with a picture on their faces, turning under a warm
// directional light and a cool point light. Escape or the window's close box
// ends it.
//
//   lit_cubes [PICTURE]    PICTURE: a PNG, JPEG or BMP file (default: the
//                          checker picture beside this file)
#include <cube/engine.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const char* picture = argc > 1 ? argv[1] : LIT_CUBES_PICTURE;
    const StatusCode status = OpenDisplay(640, 480, 0, DisplaySizeable);
    if (status != StatusOk) {
        std::fprintf(stderr, "lit_cubes: no display: %s %s\n", StatusTextUtf8(status), GetDisplayErrorText());
        CloseDisplay();
        return 1;
    }
    SetDisplayTitle("Cube engine: lit cubes");
    SetClearColor(0xFF203040);

    // Above and behind the row of cubes, looking down at its middle.
    const ObjectHandle camera = AddCamera();
    SetCameraPosition(camera, 0.0f, 2.2f, -2.5f);
    SetCameraLookAt(camera, 0.0f, 0.0f, 3.0f);

    // Warm light from above and the left; a cool one close by on the right.
    const ObjectHandle warm = AddLight(LightDirectional);
    SetLightColor(warm, 0xFFFFE0B0);
    SetObjectRotation(warm, 30.0f, -50.0f, 0.0f);
    const ObjectHandle cool = AddLight(LightPoint);
    SetLightColor(cool, 0xFF6080FF);
    SetObjectPosition(cool, 3.0f, 0.5f, 2.0f);

    const ObjectHandle texture = AddTextureFromFile(picture);
    if (texture == 0) std::fprintf(stderr, "lit_cubes: %s; the cubes stay plain\n", GetTextureErrorText());

    // The middle cube larger, the right one tinted.
    ObjectHandle cubes[3];
    for (int i = 0; i < 3; ++i) {
        cubes[i] = AddCubeMesh();
        SetObjectPosition(cubes[i], float(i - 1) * 1.7f, 0.0f, 3.0f);
        SetObjectRotation(cubes[i], 30.0f * float(i), 20.0f, 0.0f);
        SetMeshTexture(cubes[i], texture);
    }
    SetObjectScale(cubes[1], 1.3f, 1.3f, 1.3f);
    SetMeshColor(cubes[2], 0xFFFFC0C0);

    while (!IsKeyDown(DIK_ESCAPE) && PollDisplayEvent() != DisplayCloseRequest) {
        for (int i = 0; i < 3; ++i) TurnObject(cubes[i], 0.2f * float(i + 1), 0.1f, 0.0f);
        QueueText(10, 10, "FPS: " + std::to_string(GetFramesPerSecond()));
        RenderFrame();
        PresentFrame();
        CheckDisplay();
    }
    CloseDisplay();
    return 0;
}
