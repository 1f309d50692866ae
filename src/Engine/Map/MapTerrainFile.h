// The terrain of a stored map file: its "Terrain" chunk (stripped) with the chunk's texture-name
// list, bloated and loaded; and its ground cover, the "Zones" chunk (raw) with its model names.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>

struct MapMission;
struct MsProgress;
struct ZnZones;
namespace ITerrain {
struct CTerrain;
}

// Null (logged with `label`) when the file cannot be read or its terrain does not load.
ITerrain::CTerrain * MapLoadTerrainFile(HFile file, const wchar_t label[], MsProgress * progress);
// Null when the file has no "Zones" chunk, or (logged with `label`) when it does not load over the
// map rectangle.
ZnZones * MapLoadZonesFile(HFile file, const wchar_t label[], const RectF & mapRect);
// The file's "Mission" chunk into `mission`, or the section's defaults without one; false
// (logged with `label`) when the file cannot be read or the chunk is corrupt.
bool MapLoadMissionFile(HFile file, const wchar_t label[], MapMission * mission);
