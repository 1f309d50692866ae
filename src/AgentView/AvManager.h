// What the views ask of the view manager and of selection.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/Map.h"

#include <cstdint>

// Not while views are suspended.
bool        AvManagerViewsActive();
// Proximity is measured around it.
Vec3        AvManagerGetFocusPoint();
void        AvManagerSetFocusPoint(const Vec3 & point);
// The player's own agent, 0 when observing.
uint32_t    AvManagerGetPlayerAgent();
// A ground ring of kind 0-2 around a view of `radius`.
HMapOverlay AvSelectCreateRing(uint32_t kind, float radius);
