// Stands in for the graphics core until it is built: no device exists; calls are logged.
#include "Engine/Gr/GrDevice.h"
#include "Base/rtl/Log.h"

uint32_t GrDeviceGetDisplayMode(uint32_t device) {
    LogPrintA(0, "GrDeviceGetDisplayMode(%u)", device);
    return GR_DISPLAY_NO_DEVICE;
}

// Reports success although there is no device, so a caller that checks the result carries on.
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

// Answers false for every adapter, but still clears the outputs it was given, so a caller never
// reads stale values.
bool GrDeviceEnumAdapter(uint32_t backEnd, uint32_t adapter, uint32_t nameChars, wchar_t name[], uint32_t * caps,
                         uint64_t * videoMemory) {
    LogPrintA(0, "GrDeviceEnumAdapter(%u, %u)", backEnd, adapter);
    // The terminator needs room for one character, so a zero-length buffer is left untouched.
    if (name && nameChars)
        name[0] = 0;
    if (caps)
        *caps = 0;
    if (videoMemory)
        *videoMemory = 0;
    return false;
}

// Every option reads as 0, whatever its number.
uint32_t GrDeviceGetOption(uint32_t device, uint32_t option) {
    LogPrintA(0, "GrDeviceGetOption(%u, %u)", device, option);
    return 0;
}
