// The graphics device of the drawing benchmarks: a windowed Direct3D device whose commands go to
// a back end that only counts their bytes, so the figures are of the core, not of a driver.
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
