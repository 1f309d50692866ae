// The compass's terrain disc: a 128 x 128 DXT1 texture at the world map's 96 units a pixel,
// addressed with wrap-around, refilled strip by strip from the map's own minimap or the world's
// tiles (the fallback pattern outside them) and turned with the compass by its texture transform.
#pragma once
#include "Ui/Game/Compass/Compass.h"

#include <cstdint>

class CCompassMap;

CCompassMap * CompassMapCreate(const FrRect & rect);
void          CompassMapDestroy(CCompassMap * map);
void          CompassMapSetRect(CCompassMap * map, const FrRect & rect);
// The disc in content layer 4 when `layers` holds it.
void          CompassMapAddRecords(CCompassMap * map, FrameId frame, uint32_t layers);
void          CompassMapUpdate(CCompassMap * map, Vec2 centre, Vec2 orientation);

constexpr uint32_t COMPASS_MAP_SIZE = 128;
constexpr uint32_t COMPASS_MAP_BYTES = COMPASS_MAP_SIZE * COMPASS_MAP_SIZE / 2;

#ifdef OV_DEV
// The map part of a compass frame, null before its first layout.
CCompassMap *   CompassTestGetMap(FrameId compass);
// The texture's blocks (null before the first update), the rebuilds so far and the disc model.
const uint8_t * CompassMapTestBuffer(const CCompassMap * map);
uint32_t        CompassMapTestRebuilds(const CCompassMap * map);
// The map pixels the texture holds (x0, y0, x1, y1) and the map's bounds (right, bottom).
void            CompassMapTestRegion(const CCompassMap * map, int32_t region[4], int32_t bounds[2]);
HandleRec *     CompassMapTestDisc(const CCompassMap * map);
#endif
