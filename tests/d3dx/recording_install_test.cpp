// Install puts the recording backend behind Direct3DCreate9.
#include <gtest/gtest.h>

#include "platform/recording/recording_device.h"

namespace {

// Install returns the log that every object made through Direct3DCreate9 writes to, and the
// script's window size feeds the devices made from it.
TEST(RecordingInstall, Direct3DCreate9MakesRecordingObjectsThatShareTheLog) {
    platform::recording::Direct3DScript script;
    script.windowWidth = 320;
    script.windowHeight = 200;
    std::shared_ptr<platform::recording::CallLog> log = platform::recording::Install(script);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, dynamic_cast<platform::recording::RecordingDirect3D*>(d3d));

    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(S_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device));
    // The parameters start zeroed, so the device writes the scripted window width of 320 into
    // BackBufferWidth.
    EXPECT_EQ(320u, params.BackBufferWidth);
    device->BeginScene();
    // The device records into the same log that Install returned, so BeginScene is its newest
    // entry.
    EXPECT_EQ("BeginScene()", log->calls.back());
    device->Release();
    d3d->Release();

    // A second install starts a fresh log.
    std::shared_ptr<platform::recording::CallLog> second = platform::recording::Install();
    // A second Install with no script hands out a new CallLog rather than reusing the first.
    EXPECT_NE(log, second);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
    // The call on the new object lands only in the second log, while the first keeps the two
    // entries it already held.
    EXPECT_EQ(1u, second->calls.size());
    EXPECT_EQ(2u, log->calls.size());
    d3d->Release();
    platform::recording::Uninstall();
}

}  // namespace
