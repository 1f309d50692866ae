// The device's debug-draw mode and the object that serves it.
#include "Engine/Gr/GrDevInt.h"

uint32_t GrDeviceGetDebugMode(HGrDevice device) {
    return IGrDev::Resolve(device)->debugMode;
}

void GrDeviceSetDebugMode(HGrDevice device, uint32_t mode) {
    ASSERT(mode <= 5);
    GrDevice * found = IGrDev::Resolve(device);
    found->debugDraw.Reset(nullptr);
    GrDebugDraw * debug = GrDebugCreate(mode);
    found->debugDraw.Reset(debug);
    if (debug)
        debug->Release();
    found->debugMode = mode;
}
