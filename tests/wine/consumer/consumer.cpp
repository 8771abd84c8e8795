// A program of its own on the engine's Windows package: built with MinGW-w64
// against the zip's header and import library alone, run beside the zip's
// cube-engine.dll. It opens a display, builds a small scene, draws a few
// frames and closes again; with --no-d3dx (run where d3dx9_43.dll is
// missing) it checks that OpenDisplay refuses and says why. Exit code 0
// when every check held; each failed check is named on stderr.
#include <cube/engine.h>

#include <cstdio>
#include <cstring>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "consumer: %s\n", what);
    ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    const bool noD3dx = argc > 1 && std::strcmp(argv[1], "--no-d3dx") == 0;
    const StatusCode status = OpenDisplay(320, 240, 0, DisplaySizeable);
    if (noD3dx) {
        Check(status == StatusNoDirect3D, "OpenDisplay without D3DX does not give status 2");
        Check(std::strstr(GetDisplayErrorText(), "d3dx9_43.dll") != nullptr, "GetDisplayErrorText names no d3dx9_43.dll");
        Check(AddCubeMesh() == 0, "a mesh was made without a display");
        Check(CloseDisplay() == 0, "CloseDisplay closed a display that never opened");
        return failures ? 1 : 0;
    }
    Check(status == StatusOk, "OpenDisplay failed");
    if (status != StatusOk) {
        std::fprintf(stderr, "consumer: %s: %s\n", StatusTextUtf8(status), GetDisplayErrorText());
        return 1;
    }
    Check(std::strcmp(StatusText(StatusOk), "#1 Alles Okay") == 0, "StatusText(1) is not \"#1 Alles Okay\"");
    Check(std::strcmp(GetEngineVersion(), CONSUMER_ENGINE_VERSION) == 0, "GetEngineVersion is not the package's");
    Check(SetDisplayTitle("consumer") == 1, "SetDisplayTitle failed");
    const ObjectHandle camera = AddCamera();
    const ObjectHandle light = AddLight(LightDirectional);
    const ObjectHandle cube = AddCubeMesh();
    const ObjectHandle texture = AddTexture(0, 0);
    Check(camera != 0 && light != 0 && cube != 0 && texture != 0, "an object was not made");
    Check(SetObjectPosition(cube, 0, 0, 3) == 1, "SetObjectPosition failed");
    Check(SetMeshTexture(cube, texture) == 1, "SetMeshTexture failed");
    Check(ShowVideoFrame(nullptr, texture, 0) == 1, "ShowVideoFrame without a stream does not return 1");
    Check(OpenVideoStream("no such file.avi") == nullptr, "a stream opened from no file");
    Check(*GetVideoErrorText() != '\0', "no reason for the stream that did not open");
    for (int frame = 0; frame < 10; ++frame) {
        PollDisplayEvent();
        QueueText(10, 10, "consumer");
        Check(TurnObject(cube, 1, 1, 0) == 1, "TurnObject failed");
        RenderFrame();
        PresentFrame();
        Check(CheckDisplay() == 1, "the display went away");
    }
    Check(RemoveObject(light) == 1, "RemoveObject failed");
    Check(CloseDisplay() == 1, "CloseDisplay closed nothing");
    Check(AddCubeMesh() == 0, "a mesh was made after CloseDisplay");
    return failures ? 1 : 0;
}
