// Video wall: four by three cubes playing the clip the user names, each some
// frames behind the one before it, the wall slowly turning. Escape or the
// window's close box ends it.
//
//   video_wall CLIP.avi
#include <cube/engine.h>

#include <cstdio>

namespace {

constexpr int kColumns = 4, kRows = 3;
constexpr int kFramesApart = 8;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: video_wall CLIP.avi\n");
        return 2;
    }
    // The stream needs no display: a clip that does not play ends it early.
    VideoStream clip = OpenVideoStream(argv[1]);
    const int length = GetVideoLength(clip);
    if (length <= 0) {
        std::fprintf(stderr, "video_wall: cannot play '%s': %s\n", argv[1], GetVideoErrorText());
        CloseVideoStream(clip);
        return 1;
    }
    const StatusCode status = OpenDisplay(800, 600, 0, DisplaySizeable);
    if (status != StatusOk) {
        std::fprintf(stderr, "video_wall: no display: %s %s\n", StatusTextUtf8(status), GetDisplayErrorText());
        CloseDisplay();
        CloseVideoStream(clip);
        return 1;
    }
    SetDisplayTitle("Cube engine: video wall");
    SetClearColor(0xFF101010);
    const ObjectHandle camera = AddCamera();
    SetCameraPosition(camera, 0.0f, 0.0f, -2.0f);
    SetCameraFieldOfView(camera, 60.0f);
    AddLight(LightDirectional);

    // Each cube has a texture of its own to show its frame in.
    ObjectHandle cubes[kRows][kColumns], textures[kRows][kColumns];
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            ObjectHandle& cube = cubes[row][column];
            cube = AddCubeMesh();
            SetObjectPosition(cube, (float(column) - 1.5f) * 1.3f, (1.0f - float(row)) * 1.3f, 3.0f);
            textures[row][column] = AddTexture(0, 0);
            SetMeshTexture(cube, textures[row][column]);
        }

    float frame = 0.0f;
    while (!IsKeyDown(DIK_ESCAPE) && PollDisplayEvent() != DisplayCloseRequest) {
        frame += 0.5f;
        if (frame >= float(length)) frame = 0.0f;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const int behind = (row * kColumns + column) * kFramesApart;
                ShowVideoFrame(clip, textures[row][column], (int(frame) + length - behind % length) % length);
                TurnObject(cubes[row][column], 0.3f, 0.0f, 0.0f);
            }
        RenderFrame();
        PresentFrame();
        CheckDisplay();
    }
    CloseDisplay();
    CloseVideoStream(clip);
    return 0;
}
