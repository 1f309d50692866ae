/*
 * Keeps one sound device record for the process: the setter overwrites it in place, so a pointer
 * from the getter sees later changes.
 */
#include "Base/rtl/Str.h"
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"

namespace IOsSysInfoSound {
// All zero until the sound system starts a device.
OsSoundInfo s_sound;
} // namespace IOsSysInfoSound

void OsSetSoundInfo(const char device[], const char vendor[], uint32_t channels2d, uint32_t channels3d,
                    uint32_t eaxLevel) {
    OsSoundInfo & sound = IOsSysInfoSound::s_sound;
    StrCopyA(sound.device, device, sizeof(sound.device));
    StrCopyA(sound.vendor, vendor, sizeof(sound.vendor));
    // 32 3D channels, 64 2D channels and level 2 give 0x200402; a level above 15 would spill into
    // the 2D bits.
    sound.caps = channels3d << 16 | channels2d << 4 | eaxLevel;
}

const OsSoundInfo * OsGetSoundInfo() {
    return &IOsSysInfoSound::s_sound;
}
