// The graphics devices of the drawing benchmarks: a windowed Direct3D device whose commands go to
// a back end that only counts their bytes, so the figures are of the core, not of a driver; and a
// windowed device of the system's Direct3D for the benchmarks that need a display.
#pragma once
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"

#include <cstdint>

inline uint64_t g_benchReceived = 0;

inline DdiResult BenchCountingBackEnd(uint32_t, uint32_t bytes, const void *) {
    g_benchReceived += bytes;
    return DDI_OK;
}

// Null when no device can be made.
inline HGrDevice BenchCreateCountingDevice() {
    GrDdiSetTestBackEnd(DDI_BACKEND_DX9, BenchCountingBackEnd);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_WINDOWED);
    return device && GrDeviceValidate(device) ? device : nullptr;
}

// The default device from now on, of width x height without vertical sync, not yet validated;
// null when none can be made.
inline HGrDevice BenchCreateSystemDevice(uint32_t width, uint32_t height) {
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    if (!device)
        return nullptr;
    GrDeviceSetDefault(device);
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, width);
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, height);
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_VSYNC, 0);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_WINDOWED);
    return device;
}
