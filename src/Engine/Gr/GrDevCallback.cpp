// What the back end reads and writes of a device while it interprets.
#include "Engine/Gr/GrDevInt.h"

// Hands out the device's own storage, not a copy: the pointer holds only until the registers grow.
// An empty array gives null and 0.
void DdiDeviceGetShaderConstants(uint32_t device, uint32_t * count, const float ** vectors) {
    GrDevice * found = IGrDev::FromId(device);
    *count = uint32_t(found->shaderConstants.Count());
    *vectors = found->shaderConstants.Empty() ? nullptr : found->shaderConstants.Data()->v;
}

bool DdiDeviceGetOption(uint32_t device, uint32_t option, uint32_t * value) {
    GrDevice * found = IGrDev::FromId(device);
    ASSERT(found->displayMode < GR_DISPLAY_MODE_COUNT);
    ASSERT(option < GR_OPTION_COUNT);
    // False means the option was never stored for the current mode; the value is then left
    // untouched, and a stored 0 still counts as set.
    if (!(found->optionMasks[found->displayMode] & (1u << option)))
        return false;
    *value = found->options[found->displayMode][option];
    return true;
}

bool DdiDeviceGetDisplayMode(uint32_t device, uint32_t * mode) {
    GrDevice * found = IGrDev::FromId(device);
    if (found->displayMode == GR_DISPLAY_NONE)
        return false;
    *mode = found->displayMode;
    return true;
}

OsWindow DdiDeviceGetWindowHandle(uint32_t device) {
    return IGrDev::FromId(device)->hostWindow;
}

const char * DdiDeviceGetTitle(uint32_t device) {
    GrDevice * found = IGrDev::FromId(device);
    return found->title ? found->title->c_str() : "Untitled";
}

// The back end's way to write results into the record; the mode need not be the current one.
void DdiDeviceSetOption(uint32_t device, uint32_t mode, uint32_t option, uint32_t value, bool notify) {
    IGrDev::StoreOption(IGrDev::FromId(device), mode, option, value, notify);
}

void DdiDeviceSetDisplayMode(uint32_t device, uint32_t mode, bool notify) {
    ASSERT(mode < GR_DISPLAY_MODE_COUNT);
    IGrDev::SwitchMode(IGrDev::FromId(device), mode, notify);
}

void DdiDeviceNotifyReset(uint32_t device) {
    GrDevice * found = IGrDev::FromId(device);
    // A reset also moves the frame stamp on, so GrDeviceGetFlushCount changes although nothing was
    // presented.
    found->skipNextPresent = 1;
    ++found->frameStamp;
}
