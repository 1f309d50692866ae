// A default device on the recording back end with the given capability flags.
#pragma once
#include "Engine/Gr/Support/GrRecorder.h"

#include <gtest/gtest.h>

// The capabilities land in the display mode current at creation: a windowed device first.
inline HGrDevice MdlTestDevice(CGrRecorder & recorder, uint32_t caps) {
    recorder.ScriptAdapter({0, 0, caps, 0, 0, 0, 0});
    HGrDevice windowed = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceSetDisplayMode(windowed, GR_DISPLAY_WINDOWED);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, windowed);
    GrDeviceSetDefault(device);
    HandleClose(windowed);
    EXPECT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(GrDeviceGetOption(nullptr, GR_OPT_CAPS), caps);
    return device;
}
