// The terrain of a stored map file: its "Terrain" chunk (stripped) with the chunk's texture-name
// list, bloated and loaded.
#pragma once
#include "Base/rtl/File.h"

#include <cstdint>

struct MsProgress;
namespace ITerrain {
struct CTerrain;
}

// Null (logged with `label`) when the file cannot be read or its terrain does not load.
ITerrain::CTerrain * MapLoadTerrainFile(HFile file, const wchar_t label[], MsProgress * progress);
