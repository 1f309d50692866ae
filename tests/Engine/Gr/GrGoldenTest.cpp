/*
 * Drives devices through the public calls while a recorder stands in for the back end, then
 * compares the recorded text with a stored golden. Scripted adapter data, back buffer and command
 * answers decide what the device code gets back. The recorder is made before the first device
 * call, and each device is closed before the text is read, so its destruction is part of the
 * comparison.
 */
#include "Engine/Gr/Support/GrGolden.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Gr/GrId.h"

#include <gtest/gtest.h>

// A device's life as the shell drives it, from probing to destruction.
TEST(GrGolden, DeviceLife) {
    CGrRecorder recorder(DDI_BACKEND_DX9);
    recorder.ScriptAdapter({0x1234, 0x10de, 0x2e, 1, 2, 60, 128u << 20});
    recorder.ScriptBackBuffer(32, 1024, 768);
    uint32_t caps = 0;
    uint32_t memory = 0;
    EXPECT_TRUE(GrDeviceEnumAdapter(DDI_BACKEND_PROBE, 0, 0, nullptr, &caps, &memory));
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_PROBE, 0, nullptr);
    ASSERT_TRUE(device);
    uint32_t id = GrTestDeviceId(device);
    for (uint32_t mode : {GR_DISPLAY_FULLSCREEN, GR_DISPLAY_WINDOWED}) {
        GrDeviceSetModeOption(device, mode, GR_OPT_COLOR_DEPTH, 24);
        GrDeviceSetModeOption(device, mode, GR_OPT_WIDTH, 800);
        GrDeviceSetModeOption(device, mode, GR_OPT_HEIGHT, 600);
    }
    GrDeviceSetTitle(device, L"Ov");
    GrDeviceSetDisplayMode(device, GR_DISPLAY_WINDOWED);
    EXPECT_TRUE(GrDeviceValidate(device));
    // The scripted back buffer's width, not the 800 asked for.
    EXPECT_EQ(GrDeviceGetOption(device, GR_OPT_WIDTH), 1024u);

    const uint32_t textures[] = {3, 40};
    GrIdTouch(id, 2, textures, 0b11, 0.5f);
    recorder.Table().idSetResident(id, GR_KIND_GEOSET, 12);
    GrIdRelease(GR_KIND_GEOSET, 12);
    GrDeviceGetWindow(device);

    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_VSYNC, 1);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_FULLSCREEN);
    // Both modes asked for 24 bits; the scripted 32 is what is read back.
    EXPECT_EQ(GrDeviceGetOption(device, GR_OPT_COLOR_DEPTH), 32u);
    HandleClose(device);
    GrExpectGolden("device_life", recorder.Text());
}

// The shell's fall-back: a refused device, then one the back end takes.
TEST(GrGolden, RefusedThenCreated) {
    CGrRecorder recorder(DDI_BACKEND_DX9);
    recorder.Answer(DDI_CMD_CREATE_DEVICE, DDI_NO_DEVICE);
    EXPECT_FALSE(GrDeviceCreate(DDI_BACKEND_DX9, 1, nullptr));
    // Replaces the refusal, so that the second attempt can succeed.
    recorder.Answer(DDI_CMD_CREATE_DEVICE, DDI_OK);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    ASSERT_TRUE(device);
    GrDeviceSetModeOption(device, GR_DISPLAY_HIDDEN, GR_OPT_WIDTH, 640);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_HIDDEN);
    recorder.Answer(DDI_CMD_APPLY_CHANGES, DDI_NOT_APPLIED);
    EXPECT_FALSE(GrDeviceValidate(device));
    // A lost device still validates, unlike the unapplied change above, and does so again on the
    // next call.
    recorder.Answer(DDI_CMD_APPLY_CHANGES, DDI_LOST);
    EXPECT_TRUE(GrDeviceValidate(device));
    EXPECT_TRUE(GrDeviceValidate(device));
    HandleClose(device);
    GrExpectGolden("refused_then_created", recorder.Text());
}
