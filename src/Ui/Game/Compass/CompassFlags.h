// The compass's flag control and its buttons: the calls the compass makes of it.
#pragma once
#include "Ui/Game/Compass/Compass.h"

class CCompassFlags;

// The button under a point: a slot 0-3 (COMPASS_NO_SLOT for none), the clear-all button, and
// whether the button is unavailable.
struct CompassButton {
    uint32_t slot;
    bool     clearAll;
    bool     unavailable;
};

CCompassFlags * CompassFlagsCreate(FrameId frame, float side);
void            CompassFlagsResize(CCompassFlags * flags, float side);
void            CompassFlagsDestroy(CCompassFlags * flags);
bool            CompassFlagsClaims(const CCompassFlags * flags, Vec2 point);
CompassButton   CompassFlagsButtonAt(const CCompassFlags * flags, Vec2 point);
bool            CompassFlagsUnavailable(const CCompassFlags * flags, uint32_t slot);
bool            CompassFlagsPlaced(const CCompassFlags * flags, uint32_t slot);
void            CompassFlagsRemove(CCompassFlags * flags, uint32_t slot);
void            CompassFlagsRemoveAll(CCompassFlags * flags);
void            CompassFlagsSend(CCompassFlags * flags, uint32_t slot, Vec2 world);
// To where the ray through the screen point meets the world.
void            CompassFlagsSendAtScreen(CCompassFlags * flags, uint32_t slot, Vec2 screen);
