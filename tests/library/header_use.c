/*
 * Every kind of name <cube/engine.h> declares, used as a program would: its
 * types, enum constants and key codes, and a call of each text command,
 * so that compiling and linking this file with C and with C++ of each
 * language level shows the header reads there and the library has those
 * names. It is built, never run.
 */
#include <cube/engine.h>

#if defined(__cplusplus) && __cplusplus >= 201703L
#include <string>
#endif

int main(void) {
    const StatusCode status = OpenDisplay(64, 48, 0, DisplaySizeable);
    const ObjectHandle cube = AddCubeMesh();
    const uint32_t colour = 0xFF00FF00u;
    VideoStream stream = OpenVideoStream("clip.avi");
    int done = SetMeshColor(cube, colour);
    done += QueueText(0, 0, "C");
    done += QueueTextEx(0, 0, "C", 0, colour, AlignCentre, 0.0f);
#if defined(__cplusplus) && __cplusplus >= 201703L
    /* C++17: the std::string_view forms, under QueueText's name. */
    const std::string text = "C++";
    done += QueueText(0, 0, text);
    done += QueueText(0, 0, text, 0, colour, AlignRight, 0.0f);
#endif
    done += IsKeyDown(DIK_ESCAPE) + (PollDisplayEvent() == DisplayCloseRequest) + LightPoint;
    CloseVideoStream(stream);
    CloseDisplay();
    return status == StatusOk ? done : 0;
}
