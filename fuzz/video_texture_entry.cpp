// The whole path from file bytes to a texture: the engine's video commands on
// the recording device, with the AVI module linked in.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/linked_avi_module.h"
#include "fuzz/memory_file.h"
#include "fuzz/narrowed_file.h"
#include "fuzz/result_checks.h"
#include "platform/dsound.h"
#include "platform/avifile/riff_reader.h"
#include "platform/input/fake_input.h"
#include "platform/recording/recording_device.h"
#include "platform/seams.h"

namespace fuzz {
namespace {

HRESULT NoSound(const GUID*, IDirectSound8** sound, IUnknown*) {
    *sound = nullptr;
    return DSERR_NODRIVER;
}

// The engine started once for the whole process, on the recording device,
// with one Texture for the frames. The texture object AddTexture made is
// kept so that every input starts from it.
struct VideoEngine {
    VideoEngine() {
        log = platform::recording::Install();
        platform::SetDirectSoundFactory(&NoSound);
        platform::SetModuleLoader(&LinkedAviLoader());
        ok = InitEngine() == StatusOk;
        if (!ok) return;
        EngineState.Device = new platform::recording::RecordingDevice(log, platform::recording::WindowedParams());
        handle = AddTexture(0, 0);
        ok = handle != 0 && Record().texture != nullptr;
        if (!ok) return;
        blank = Record().texture;
        blank->AddRef();
        blankWidth = Record().width;
        blankHeight = Record().height;
        baseline = Device().LiveTextures();
    }

    Texture& Record() { return *reinterpret_cast<Texture*>(handle); }
    platform::recording::RecordingDevice& Device() {
        return *static_cast<platform::recording::RecordingDevice*>(EngineState.Device);
    }

    // Back to the blank texture AddTexture made; the frame made last goes.
    void Restore() {
        Texture& t = Record();
        if (t.texture != blank) {
            if (t.texture) t.texture->Release();
            t.texture = blank;
            blank->AddRef();
        }
        t.width = blankWidth;
        t.height = blankHeight;
        log->Clear();
    }

    platform::input::ScopedFakeInput input;
    std::shared_ptr<platform::recording::CallLog> log;
    ObjectHandle handle = 0;
    IDirect3DTexture9* blank = nullptr;
    std::int32_t blankWidth = 0, blankHeight = 0;
    int baseline = 0;
    bool ok = false;
    MemoryFile file;
};

// Lives as long as the process: its objects stay reachable from here.
VideoEngine& Engine() {
    static VideoEngine* engine = new VideoEngine;
    return *engine;
}

// A frame shown: the texture is the clip's size, one level, readable.
std::string CheckShown(VideoEngine& engine, IDirect3DTexture9* before, int frame) {
    Texture& t = engine.Record();
    const std::string where = " (frame " + std::to_string(frame) + ")";
    if (t.texture == nullptr) return "the Texture lost its texture" + where;
    if (t.texture == before) return {};
    if (t.width <= 0 || t.height <= 0) return "a new texture with a size of " + std::to_string(t.width) + " x " +
                                              std::to_string(t.height) + where;
    const std::string problem = CheckTexture(t.texture, UINT(t.width), UINT(t.height), 1);
    return problem.empty() ? problem : problem + where;
}

std::string Play(VideoEngine& engine, VideoStream stream) {
    const int length = GetVideoLength(stream);
    if (length < 0) return "a negative length";
    // The demo's first frames, its wrap (the length itself), below the
    // start, and a repeat.
    const int frames[] = {0, 1, 2, length, -1, length - 1, 1, 1};
    for (int frame : frames) {
        IDirect3DTexture9* before = engine.Record().texture;
        if (ShowVideoFrame(stream, engine.handle, frame) != 1)
            return "ShowVideoFrame did not find the Texture (frame " + std::to_string(frame) + ")";
        if (std::string problem = CheckShown(engine, before, frame); !problem.empty()) return problem;
    }
    return {};
}

std::string PlayFile(Bytes bytes) {
    VideoEngine& engine = Engine();
    if (!engine.ok) return "the engine did not start on the recording device";
    if (!engine.file.Write(bytes)) return "cannot write the memory file";

    VideoStream stream = OpenVideoStream(engine.file.path().c_str());
    std::string problem = stream ? Play(engine, stream) : std::string();
    if (std::string frame = TakeFrameProblem(); problem.empty() && !frame.empty()) problem = frame;
    CloseVideoStream(stream);
    engine.Restore();
    // Every frame texture but the one shown last has been released by the
    // engine, and Restore released that one.
    if (problem.empty() && engine.Device().LiveTextures() != engine.baseline)
        problem = std::to_string(engine.Device().LiveTextures() - engine.baseline) + " frame textures left alive";
    return problem;
}

}  // namespace

std::string FeedVideoTexture(Bytes bytes) {
    if (std::string problem = PlayFile(bytes); !problem.empty()) return problem;
    if (const auto narrowed = Narrowed(bytes, platform::avi::ReadAviLayout(bytes))) {
        if (std::string problem = PlayFile(*narrowed); !problem.empty()) return "narrowed: " + problem;
    }
    return {};
}

}  // namespace fuzz
