// A program of someone else's on the engine: <cube/engine.h> after X11's and
// SDL's headers, whose names keep their meaning; a scene command before the
// display does nothing; then a cube playing the clip named on the command
// line for a few frames, and once more on a display opened after the first
// was closed. Exit 0 when all of that worked.
#include <X11/Xlib.h>
#include <SDL2/SDL.h>

#include <cube/engine.h>

#include <cstdio>

namespace {

// Opens a display, plays five frames of the clip on a cube and closes the
// display again; false, having said why, when something failed.
bool PlayOnACube(VideoStream clip) {
    const StatusCode status = OpenDisplay(320, 240, 0, DisplaySizeable);
    if (status != StatusOk) {
        std::fprintf(stderr, "consumer: no display: %s %s\n", StatusTextUtf8(status), GetDisplayErrorText());
        return false;
    }
    SetDisplayTitle("consumer");
    AddCamera();
    AddLight(LightDirectional);
    const ObjectHandle cube = AddCubeMesh();
    SetObjectPosition(cube, 0.0f, 0.0f, 3.0f);
    const ObjectHandle texture = AddTexture(0, 0);
    SetMeshTexture(cube, texture);
    bool played = true;
    for (int frame = 0; frame < 5 && played; ++frame) {
        PollDisplayEvent();
        played = ShowVideoFrame(clip, texture, frame) == 1 && *GetVideoErrorText() == '\0';
        TurnObject(cube, 1.0f, 1.0f, 0.0f);
        RenderFrame();
        PresentFrame();
    }
    if (!played) std::fprintf(stderr, "consumer: a frame failed: %s\n", GetVideoErrorText());
    return CloseDisplay() == 1 && played;
}

}  // namespace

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
    VideoStream clip = OpenVideoStream(argv[1]);
    const int length = GetVideoLength(clip);
    if (length <= 0) {
        std::fprintf(stderr, "consumer: the clip does not play: %s\n", GetVideoErrorText());
        return 1;
    }
    // Twice: a closed display opens again.
    const bool played = PlayOnACube(clip) && PlayOnACube(clip);
    CloseVideoStream(clip);
    std::printf("consumer: engine %s played %d frames of %d\n", GetEngineVersion(), played ? 10 : 0, length);
    return played ? 0 : 1;
}
