// A windowed device of the system's Direct3D 9 (Wine's, under the virtual display) with a
// back buffer of size x size that can be read back; null when it does not validate.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"

inline HGrDevice GrTestWineDevice(uint32_t size) {
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    if (!device)
        return nullptr;
    GrDeviceSetDefault(device);
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, size);
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, size);
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_LOCKABLE_BACK_BUFFER, 1);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_WINDOWED);
    if (!GrDeviceValidate(device)) {
        HandleClose(device);
        return nullptr;
    }
    return device;
}
