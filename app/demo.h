// The demo program: a turning lit cube with a video clip on its faces and
// the frame rate in the corner. Start-up, one pass of the main loop and
// shut-down are apart so that other programs (the headless capture) run the
// very same steps.
#pragma once

#include <cube/engine.h>

#include <string>

#include "app/clip_file.h"

struct DemoScene {
    ObjectHandle camera;
    ObjectHandle light;
    ObjectHandle cube;
};

struct ClipPlayback {
    ClipFile file;
    VideoStream stream;
    ObjectHandle texture;
    std::int32_t length;
    float frame;  // play position in frames
    bool told;    // nothing (more) to tell on stderr: told already, or a clip the caller chose
};

struct Demo {
    DemoScene scene;
    ClipPlayback clip;
};

// The window title, in Windows-1252.
extern const char* const kDemoTitle;

// Opens the 640 x 480 display. On failure *reason says why, for a person.
bool OpenDemoDisplay(std::string* reason);

void SetUpScene(DemoScene& scene);
void ScenePass(const DemoScene& scene);

// Unpacks the embedded clip (or plays clipPath when given), opens it and
// removes the unpacked file again at once, and binds the clip's texture to
// the cube. What goes wrong with the embedded clip is told on stderr, once,
// with the reason; a clip the caller chose is the caller's to report
// (GetVideoErrorText).
void SetUpClip(ClipPlayback& clip, ObjectHandle cube, const char* clipPath = nullptr);
void ClipPass(ClipPlayback& clip);
void ShutDownClip(ClipPlayback& clip);

// Everything after the display is open: title, scene, clip.
void StartDemo(Demo& demo, const char* clipPath = nullptr);

// The steps of a pass, in the order they run.
enum class DemoStep { Input, Video, Scene, Render, Present };

// Told the end of each step of a pass, for tools that time the steps.
class DemoStepObserver {
public:
    virtual void StepDone(DemoStep step) = 0;

protected:
    ~DemoStepObserver() = default;
};

// One pass of the main loop; false when the user asked to end (Escape or a
// close request), in which case nothing was drawn. The engine also reports
// a signal that asks the program to end, and a display that is gone
// (GetDisplayErrorText), as a close request.
bool DemoPass(Demo& demo, DemoStepObserver* observer = nullptr);
void EndDemo(Demo& demo);
