// World map: the expanders the content delivery calls for fetched files, and the queries the
// sound occlusion makes of the current map.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapNav.h"

#include <cstdint>

// Expands a map file (chunk-container type 3) into the map cache form; application context only.
bool MapBloatFile(uint32_t fileId, uint32_t size, const void * data, uint32_t, uint32_t, uint32_t);
// Converts a terrain texture ("QTTX" first) into the cached texture form in `output`.
void MapBloatTerrainTexture(uint32_t size, const void * data, TArray<uint8_t> * output);

// True when the calling thread has a current map.
bool MapIsOpen();
// Whether the way from `from` to `to` hits the map's sight shapes (and the terrain with flag
// 0x10), with the nearest hit as a fraction of the way; two equal points hit nothing.
bool MapQueryLineOfSight(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction);

// The ground altitude under (x, y) on `plane`, searched within `radius`, with the ground's
// normal (z points down); false when there is no ground there.
bool MapQueryAltitude(float x, float y, uint32_t plane, float radius, float * altitude, Vec3 * normal);

// Graphics preferences of the map: 1 reflections, 2 terrain quality, 3 no level-of-detail
// reduction (high detail for environment, zones, props, terrain and models).
void MapSetGraphicsPref(uint32_t type, int32_t value);
// The current map's terrain takes the terrain preferences; nothing without a map.
void MapApplyTerrainPrefs();

// Overlays: textured shapes laid on the ground, drawn while not concealed and their alpha byte
// is not 0.
struct MapOverlay;
using HMapOverlay = MapOverlay *;
// A square of `halfSize` (values not above 1 become 1) with `layers` layers.
HMapOverlay MapOverlayCreate(uint32_t layers, HandleRec * const textures[], float halfSize, const uint32_t values[]);
void        MapOverlayDestroy(HMapOverlay overlay);
void        MapOverlaySetLayer(HMapOverlay overlay, uint32_t value, uint32_t settings);
// Colour bytes blue, green, red, alpha.
void        MapOverlaySetRgba(HMapOverlay overlay, uint32_t color);
// On `position`'s plane, turned by (sine, cosine).
void        MapOverlaySetPosition(HMapOverlay overlay, const MapPosition & position, const Vec2 & rotation);

#ifdef OV_DEV
// Test seam of the stand-in: what an overlay was last given.
struct MapDevOverlayState {
    uint32_t    layers;
    float       halfSize;
    uint32_t    value;
    uint32_t    settings;
    uint32_t    color;
    MapPosition position;
    Vec2        rotation;
};
MapDevOverlayState MapDevGetOverlay(HMapOverlay overlay);
uint32_t           MapDevLiveOverlays();
// Test seam of the stand-in: with a sight procedure a map is open and the procedure answers the
// queries; null closes it again.
using MapDevSightProc = bool (*)(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction);
void MapDevSetSight(MapDevSightProc proc);
// Test seams of the altitude queries: the procedure answers them (null: flat ground at 0 with
// the normal straight up).
using MapDevAltitudeProc = bool (*)(float x, float y, uint32_t plane, float * altitude, Vec3 * normal);
void MapDevSetAltitude(MapDevAltitudeProc proc);
#endif
