// A recording device for the D3DX and recording-device tests, with its log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/recording/recording_device.h"

namespace d3dx_test {

using platform::recording::CallLog;
using platform::recording::RecordingDevice;

inline D3DPRESENT_PARAMETERS WindowedParams(bool depth = true) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return params;
}

class RecordingDeviceTest : public ::testing::Test {
protected:
    RecordingDeviceTest() : device(new RecordingDevice(log, WindowedParams())) {}
    ~RecordingDeviceTest() override { device->Release(); }

    std::vector<std::string>& Calls() { return log->calls; }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    RecordingDevice* device;
};

}  // namespace d3dx_test
