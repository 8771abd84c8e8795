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
using platform::recording::WindowedParams;

class RecordingDeviceTest : public ::testing::Test {
protected:
    RecordingDeviceTest() : device(new RecordingDevice(log, WindowedParams())) {}
    ~RecordingDeviceTest() override { device->Release(); }

    std::vector<std::string>& Calls() { return log->calls; }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    RecordingDevice* device;
};

}  // namespace d3dx_test
