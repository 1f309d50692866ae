/*
 * Reads the device's capability word and settles, once for each program path, whether its
 * materials may be used.
 */
#include "Engine/Terrain/Texture/TrnTexTrial.h"

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"

uint32_t TrnDeviceCaps() {
    return GrDeviceExists() ? GrDeviceGetOption(nullptr, GR_OPT_CAPS) : 0;
}

bool TrnCapsHave(uint32_t caps, uint32_t bits) {
    return (caps & bits) == bits;
}

HandleRec * TrnTrialMaterial(uint8_t * trial, HandleRec * material) {
    if (*trial == TRN_TRIAL_UNTRIED)
        *trial = material && (!GrDeviceExists() || GrDeviceValidateMaterial(nullptr, material)) ? TRN_TRIAL_ACCEPTED
                                                                                                : TRN_TRIAL_REFUSED;
    if (*trial == TRN_TRIAL_REFUSED) {
        HandleCloseClear(&material);
        return nullptr;
    }
    // An accepted path hands later materials back unvalidated, and one that failed to build comes
    // back null, so callers must still test the result.
    return material;
}
