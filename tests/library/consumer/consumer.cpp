// A program of someone else's on the engine: <cube/engine.h> after X11's and
// SDL's headers, whose names keep their meaning; a scene command before the
// display does nothing; then a cube playing the clip named on the command
// line for a few frames. Exit 0 when all of that worked.
#include <X11/Xlib.h>
#include <SDL2/SDL.h>

#include <cube/engine.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer CLIP.avi\n");
        return 2;
    }
    // X11's and SDL's own names, beside the engine's.
    const Font noFont = None;
    const Bool yes = True;
    SDL_version sdl;
    SDL_VERSION(&sdl);
    if (noFont != 0 || yes != 1 || sdl.major != 2) return 3;

    if (AddCubeMesh() != 0) {
        std::fprintf(stderr, "consumer: a cube without a display\n");
        return 1;
    }
    const StatusCode status = OpenDisplay(320, 240, 0, DisplaySizeable);
    if (status != StatusOk) {
        std::fprintf(stderr, "consumer: no display: %s %s\n", StatusTextUtf8(status), GetDisplayErrorText());
        return 1;
    }
    SetDisplayTitle("consumer");
    AddCamera();
    AddLight(LightDirectional);
    const ObjectHandle cube = AddCubeMesh();
    SetObjectPosition(cube, 0.0f, 0.0f, 3.0f);
    const ObjectHandle texture = AddTexture(0, 0);
    SetMeshTexture(cube, texture);

    VideoStream clip = OpenVideoStream(argv[1]);
    const int length = GetVideoLength(clip);
    int failed = length > 0 ? 0 : 1;
    if (failed) std::fprintf(stderr, "consumer: the clip does not play: %s\n", GetVideoErrorText());
    for (int frame = 0; frame < 5 && !failed; ++frame) {
        PollDisplayEvent();
        failed = ShowVideoFrame(clip, texture, frame) != 1 || *GetVideoErrorText() != '\0';
        TurnObject(cube, 1.0f, 1.0f, 0.0f);
        RenderFrame();
        PresentFrame();
    }
    if (failed && length > 0) std::fprintf(stderr, "consumer: a frame failed: %s\n", GetVideoErrorText());
    CloseVideoStream(clip);
    CloseDisplay();
    std::printf("consumer: engine %s played %d frames of %d\n", GetEngineVersion(), failed ? 0 : 5, length);
    return failed;
}
