// World map: the expanders the content delivery calls for fetched files, and the queries the
// sound occlusion makes of the current map.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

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

#ifdef OV_DEV
// Test seam of the stand-in: with a sight procedure a map is open and the procedure answers the
// queries; null closes it again.
using MapDevSightProc = bool (*)(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction);
void MapDevSetSight(MapDevSightProc proc);
// Test seams of the altitude queries: the procedure answers them (null: flat ground at 0 with
// the normal straight up).
using MapDevAltitudeProc = bool (*)(float x, float y, uint32_t plane, float * altitude, Vec3 * normal);
void MapDevSetAltitude(MapDevAltitudeProc proc);
#endif
