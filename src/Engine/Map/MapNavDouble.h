// The flat navigation stand-in as a test double of the walkable-surface questions.
#pragma once
#include "Engine/Map/MapNav.h"

#if defined(OV_DEV) || defined(OV_MAP_BENCH)
// While a test has set the stand-in's walkable area: true, with `*answer` whether the position
// is walkable (on its own plane with `ownPlane`).
bool MapDevNavAnswers(const MapPosition & position, bool ownPlane, bool * answer);
// While a test has set the stand-in's walkable area or a route: true, with the stand-in's way
// points (a straight line, or the route set).
bool MapDevRouteDouble(const MapPosition & from, const MapPosition & to, uint32_t maxCount, MapPosition * points,
                       uint32_t * count);
#endif
