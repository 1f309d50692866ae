// Stands in for the compass's flag control until it is built: no buttons, its calls logged
// (level 0), the placed flags kept.
#include "Ui/Game/Compass/CompassFlags.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

// Keeps one bool per slot saying whether a flag is placed: both sends set it, the two removals
// clear it and CompassFlagsPlaced reads it. CompassFlagsCreate allocates the object and
// CompassFlagsDestroy frees it, so the pointer must not be used after that. A slot has to be below
// COMPASS_SLOTS, because it indexes the array directly.
class CCompassFlags {
public:
    bool placed[COMPASS_SLOTS] = {};
};

CCompassFlags * CompassFlagsCreate(FrameId, float side) {
    LogPrintA(0, "CompassFlagsCreate(%g)", double(side));
    return new CCompassFlags;
}

void CompassFlagsResize(CCompassFlags *, float side) {
    LogPrintA(0, "CompassFlagsResize(%g)", double(side));
}

void CompassFlagsDestroy(CCompassFlags * flags) {
    delete flags;
}

bool CompassFlagsClaims(const CCompassFlags *, Vec2) {
    return false;
}

// Agrees with CompassFlagsClaims: no point is claimed, so no point has a button.
CompassButton CompassFlagsButtonAt(const CCompassFlags *, Vec2) {
    return {COMPASS_NO_SLOT, false, false};
}

bool CompassFlagsUnavailable(const CCompassFlags *, uint32_t) {
    return false;
}

bool CompassFlagsPlaced(const CCompassFlags * flags, uint32_t slot) {
    ASSERT(flags && slot < COMPASS_SLOTS);
    return flags->placed[slot];
}

void CompassFlagsRemove(CCompassFlags * flags, uint32_t slot) {
    ASSERT(flags && slot < COMPASS_SLOTS);
    LogPrintA(0, "CompassFlagsRemove(%u)", slot);
    flags->placed[slot] = false;
}

void CompassFlagsRemoveAll(CCompassFlags * flags) {
    ASSERT(flags);
    LogPrintA(0, "CompassFlagsRemoveAll()");
    for (bool & placed : flags->placed)
        placed = false;
}

void CompassFlagsSend(CCompassFlags * flags, uint32_t slot, Vec2 world) {
    ASSERT(flags && slot < COMPASS_SLOTS);
    LogPrintA(0, "CompassFlagsSend(%u, %.1f, %.1f)", slot, double(world.x), double(world.y));
    flags->placed[slot] = true;
}

// Marks the slot as CompassFlagsSend does. The point itself is only logged, so a second send to a
// placed slot changes nothing.
void CompassFlagsSendAtScreen(CCompassFlags * flags, uint32_t slot, Vec2 screen) {
    ASSERT(flags && slot < COMPASS_SLOTS);
    LogPrintA(0, "CompassFlagsSendAtScreen(%u, %.1f, %.1f)", slot, double(screen.x), double(screen.y));
    flags->placed[slot] = true;
}
