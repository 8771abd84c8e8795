#include "app/demo.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/program_name.h"

const char* const kDemoTitle = "3D Darstellung eine W\xFCrfels";

bool OpenDemoDisplay(std::string* reason) {
    const StatusCode status = OpenDisplay(640, 480, 0, DisplaySizeable);
    if (status == StatusOk || status == StatusNoDefaultFont) {
        // A display without its default font still runs, without text.
        if (status == StatusNoDefaultFont)
            std::fprintf(stderr, "%s: %s; no text is shown\n", ProgramName(),
                         StatusTextUtf8(status));
        return true;
    }
    if (reason) {
        *reason = "status " + std::to_string(status) + " (" + StatusTextUtf8(status) + ")";
        const std::string why = GetDisplayErrorText();
        if (!why.empty()) *reason += ": " + why;
    }
    return false;
}

void SetUpScene(DemoScene& scene) {
    scene.camera = AddCamera();
    scene.light = AddLight(1);
    scene.cube = AddCubeMesh();
    SetObjectPosition(scene.cube, 0.0f, 0.0f, 3.0f);
}

void ScenePass(const DemoScene& scene) {
    QueueText(10, 10, "FPS: " + std::to_string(GetFramesPerSecond()));
    TurnObject(scene.cube, 0.1f, 0.1f, 0.1f);
}

void SetUpClip(ClipPlayback& clip, ObjectHandle cube, const char* clipPath) {
    if (clipPath == nullptr) clip.file = UnpackClip(EmbeddedClipData(), EmbeddedClipSize());
    const char* path = clipPath ? clipPath : clip.file.path.c_str();
    clip.stream = *path ? OpenVideoStream(path) : nullptr;
    // A clip the caller chose is the caller's to report; the embedded one's
    // problems are told here, once each.
    clip.told = clipPath != nullptr;
    if (!clip.told && *path && clip.stream == nullptr) {
        std::fprintf(stderr, "%s: the embedded clip cannot be played: %s; the cube shows a still texture\n",
                     ProgramName(), GetVideoErrorText());
        clip.told = true;
    }
    // The open stream needs the file no more by its name (the AVI module has
    // read it, or holds it open): remove it now, so that no end of the
    // program, however abrupt, leaves it behind.
    RemoveClip(clip.file);
    clip.texture = AddTexture(0, 0);
    SetMeshTexture(cube, clip.texture);
    clip.length = GetVideoLength(clip.stream);
}

void ClipPass(ClipPlayback& clip) {
    clip.frame = clip.frame + 0.5f;
    // The integer converts exactly; a frame equal to the length stays once.
    if (double(clip.frame) > double(clip.length)) clip.frame = 0.0f;
    ShowVideoFrame(clip.stream, clip.texture, int(std::nearbyint(clip.frame)));
    if (!clip.told && clip.stream != nullptr && *GetVideoErrorText()) {
        std::fprintf(stderr, "%s: the embedded clip cannot be shown: %s\n", ProgramName(),
                     GetVideoErrorText());
        clip.told = true;
    }
}

void ShutDownClip(ClipPlayback& clip) {
    CloseVideoStream(clip.stream);
    clip.stream = nullptr;
    RemoveClip(clip.file);  // removed after opening already; nothing when so
}

void StartDemo(Demo& demo, const char* clipPath) {
    SetDisplayTitle(kDemoTitle);
    SetUpScene(demo.scene);
    SetUpClip(demo.clip, demo.scene.cube, clipPath);
}

bool DemoPass(Demo& demo, DemoStepObserver* observer) {
    auto done = [observer](DemoStep step) {
        if (observer) observer->StepDone(step);
    };
    if (IsKeyDown(DIK_ESCAPE)) return false;
    if (PollDisplayEvent() == DisplayCloseRequest) return false;
    done(DemoStep::Input);
    ClipPass(demo.clip);
    done(DemoStep::Video);
    ScenePass(demo.scene);
    done(DemoStep::Scene);
    RenderFrame();
    done(DemoStep::Render);
    PresentFrame();
    // A Present that fails because the window is gone never recovers: the
    // engine then asks the loop to end (its next poll says so).
    CheckDisplay();
    done(DemoStep::Present);
    return true;
}

void EndDemo(Demo& demo) { ShutDownClip(demo.clip); }
