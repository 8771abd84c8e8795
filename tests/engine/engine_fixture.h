// A fixture that runs engine commands against the recording device, with a
// fake keyboard, a fake clock, a fake sleep and a fake sound object.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/input/fake_input.h"
#include "platform/recording/recording_device.h"
#include "platform/seams.h"
#include "platform/window.h"

namespace enginetest {

using platform::recording::CallLog;
using platform::recording::Direct3DScript;
using platform::recording::RecordingDevice;

// The fake clock and sleep: time moves only when a test (or a sleep) says.
struct FakeTime {
    static inline std::int64_t now = 1'000'000;
    static inline std::vector<DWORD> sleeps;
    static std::int64_t Clock() { return now; }
    static void Sleep(DWORD ms) {
        sleeps.push_back(ms);
        now += std::int64_t(ms) * 10'000;
    }
};

// A sound object that exists and answers the cooperative level as told.
struct FakeSound final : IDirectSound8 {
    static inline HRESULT createResult = S_OK;
    static inline HRESULT levelResult = S_OK;
    static inline DWORD levelGiven = 0;
    unsigned long refs = 1;
    unsigned long AddRef() override { return ++refs; }
    unsigned long Release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        levelGiven = level;
        return levelResult;
    }
    static HRESULT Create(const GUID*, IDirectSound8** out, IUnknown*) {
        *out = createResult == S_OK ? new FakeSound : nullptr;
        return createResult;
    }
};

// Releases what the engine made and puts every member back to zero.
inline void ResetEngine() {
    EngineRecord& e = EngineState;
    if (e.FontList) {
        e.FontList->Rewind();
        for (Font* f = e.FontList->Advance(); f; f = e.FontList->Advance()) {
            if (f->font) f->font->Release();
            if (f->sprite) f->sprite->Release();
        }
    }
    if (e.MeshList) {
        e.MeshList->Rewind();
        for (Mesh* m = e.MeshList->Advance(); m; m = e.MeshList->Advance())
            if (m->mesh) m->mesh->Release();
    }
    if (e.TextureList) {
        e.TextureList->Rewind();
        for (Texture* t = e.TextureList->Advance(); t; t = e.TextureList->Advance())
            if (t->texture) t->texture->Release();
    }
    for (IUnknown* object : std::initializer_list<IUnknown*>{e.Keyboard, e.Mouse, e.Joystick, e.DirectInput,
                                                             e.DirectSound, e.Device, e.Direct3D})
        if (object) object->Release();
    e = EngineRecord{};
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ResetEngine();
        FakeTime::now = 1'000'000;
        FakeTime::sleeps.clear();
        FakeSound::createResult = S_OK;
        FakeSound::levelResult = S_OK;
        platform::SetClockSource(&FakeTime::Clock);
        platform::SetSleepFunction(&FakeTime::Sleep);
        platform::SetDirectSoundFactory(&FakeSound::Create);
        log = platform::recording::Install(script);
    }
    void TearDown() override {
        ResetEngine();
        platform::recording::Uninstall();
        platform::SetClockSource(nullptr);
        platform::SetSleepFunction(nullptr);
        platform::SetDirectSoundFactory(nullptr);
    }

    // Opens the demo's display on the recording device and forgets the
    // calls made so far.
    void OpenTheDisplay() {
        ASSERT_EQ(OpenDisplay(640, 480, 0, 3), StatusOk);
        ASSERT_NE(EngineState.Device, nullptr);
        log->Clear();
    }

    RecordingDevice& Device() { return *static_cast<RecordingDevice*>(EngineState.Device); }

    Direct3DScript script;
    std::shared_ptr<CallLog> log;
    platform::input::ScopedFakeInput input;
};

}  // namespace enginetest
