// Stands in for the graphics core until it is built: no device exists; calls are logged.
#include "Engine/Gr/GrDevice.h"
#include "Base/rtl/Log.h"

uint32_t GrDeviceGetDisplayMode(uint32_t device) {
    LogPrintA(0, "GrDeviceGetDisplayMode(%u)", device);
    return GR_DISPLAY_NO_DEVICE;
}

int GrDeviceValidate(HandleRec * device) {
    LogPrintA(0, "GrDeviceValidate(%p)", static_cast<void *>(device));
    return 1;
}

int GrDeviceExists() {
    LogPrintA(0, "GrDeviceExists()");
    return 0;
}

HWND__ * GrDeviceGetWindow(uint32_t device) {
    LogPrintA(0, "GrDeviceGetWindow(%u)", device);
    return nullptr;
}
