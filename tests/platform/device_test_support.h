#pragma once

#include "platform/core/log.h"
#include "platform/device/devices.h"

#include <gtest/gtest.h>

namespace device_test {

// A test that starts and ends with the device side fresh and the log quiet.
class FreshDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::SetQuiet(true);
        platform::Devices::Reset();
    }
    void TearDown() override {
        platform::Devices::Reset();
        platform::Log::SetQuiet(false);
    }
};

}  // namespace device_test
