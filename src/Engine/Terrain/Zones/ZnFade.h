// The fading of ground-cover objects in the main pass: out with distance towards the end of their
// level's window, and down to a floor while they stand between the viewer and what it looks at.
#pragma once
#include "Engine/Model/Model.h"
#include "Engine/Terrain/Zones/ZnMap.h"

#include <cstdint>

constexpr float ZN_SEE_THROUGH_FLOOR = 0.2f;
constexpr float ZN_SEE_THROUGH_DELAY = 0.5f;  // seconds clear of the view before fading back in

// The distance fade's opacity of an instance at that horizontal distance; within its fade start
// level 1 is opaque and levels 2-4 keep what the see-through fade gave (false).
bool  ZnFadeDistance(const ZnGroundMap * map, const ZnInstance & instance, float distance, float * opacity);
// The opacity an instance starts with.
float ZnFadeDistanceOpacity(const ZnGroundMap * map, const ZnInstance & instance, float distance);
// One step of the see-through fade: `blocking` while the object stands in the way of the view.
void  ZnFadeSeeThrough(ZnInstance * instance, bool blocking, float seconds);
// Whether an object of levels 2-4 hides what the viewer looks at: its model large enough and not
// marked otherwise, the view's segment passing within its radius, and one of the render models it
// just added (from `first` on) hit by the view's ray before the target.
bool  ZnFadeBlocksView(const ZnGroundMap * map, const ZnInstance & instance, const ModelRenderList & added,
                       size_t first);
