// Inside the light module: what zones, lights and the slot table share.
#pragma once
#include "Engine/Gr/GrLight.h"

namespace IGrLight {

extern CIGrLightZone * s_initial;  // not a reference: lights hold their zone
extern CIGrLightZone * s_default;

// Places the light in its zone's list or partition as its state asks.
void UpdateMembership(CIGrLight * light);
// Forgets the light's slot binding.
void DropBinding(CIGrLight * light);

} // namespace IGrLight
