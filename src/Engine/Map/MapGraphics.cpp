// The graphics preferences of the world: process-wide values that the map's draw, the terrain,
// the ground cover and the models read, whether or not a map is open.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Env.h"
#include "Engine/Map/MapQueryInt.h"
#include "Engine/Map/Props.h"
#include "Engine/Model/Model.h"
#include "Engine/Terrain/Texture/TrnPrefs.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/Zones.h"

#include <algorithm>

namespace IMapGraphics {
namespace {

constexpr int32_t  REFLECTIONS_MAX = 3;
constexpr int32_t  TERRAIN_QUALITY_MAX = 4;
constexpr uint32_t DETAIL_HIGH = 2;
constexpr uint32_t DETAIL_NORMAL = 1;
constexpr float    LOD_SCALE_HIGH = 10.0f;
constexpr float    LOD_SCALE_NORMAL = 1.0f;
// The environment's fog scale: past 1 it also lengthens the draw distance.
constexpr float    FOG_SCALE_HIGH = 1.55f;
constexpr float    FOG_SCALE_NORMAL = 1.0f;

int32_t s_visDebug;
int32_t s_reflections;
int32_t s_terrainQuality = 1;  // the lowest terrain quality until the preferences are applied
bool    s_highDetail;

// Preference values come from the stored preferences: out of range is the nearest end.
int32_t Bounded(int32_t value, int32_t top) {
    return std::clamp(value, 0, top);
}

void SetHighDetail(bool on) {
    if (on == s_highDetail)
        return;
    s_highDetail = on;
    const uint32_t level = on ? DETAIL_HIGH : DETAIL_NORMAL;
    ZnSetDetailLevel(level);
    PropsSetDetailLevel(level);
    TrnSetDetailLevel(level);
    TrnSetLodScale(MapCurrentTerrain(), on ? LOD_SCALE_HIGH : LOD_SCALE_NORMAL);
    ModelForceHighDetail(on ? 1 : 0);
    EnvSetFogScale(on ? FOG_SCALE_HIGH : FOG_SCALE_NORMAL);
}

} // namespace
} // namespace IMapGraphics

using namespace IMapGraphics;

void MapSetGraphicsPref(uint32_t type, int32_t value) {
    LogPrintA(0, "MapSetGraphicsPref(%u, %d)", type, value);
    switch (type) {
    case MAP_PREF_VIS_DEBUG:
        s_visDebug = value;
        break;
    case MAP_PREF_REFLECTIONS:
        s_reflections = Bounded(value, REFLECTIONS_MAX);
        TrnSetPref(uint32_t(s_reflections), TRN_PREF_DETAIL);
        break;
    case MAP_PREF_TERRAIN_QUALITY:
        s_terrainQuality = Bounded(value, TERRAIN_QUALITY_MAX);
        TrnSetPref(uint32_t(s_terrainQuality), TRN_PREF_TEXTURE_QUALITY);
        break;
    case MAP_PREF_NO_LOD:
        SetHighDetail(value != 0);
        break;
    default:
        ASSERT(!"graphics preference type");
    }
}

int32_t MapGetGraphicsPref(uint32_t type) {
    switch (type) {
    case MAP_PREF_VIS_DEBUG:
        return s_visDebug;
    case MAP_PREF_REFLECTIONS:
        return s_reflections;
    case MAP_PREF_TERRAIN_QUALITY:
        return s_terrainQuality;
    default:
        ASSERT(!"graphics preference type");
        return 0;
    }
}

void MapApplyTerrainPrefs() {
    LogPrintA(0, "MapApplyTerrainPrefs()");
    if (ITerrain::CTerrain * terrain = MapCurrentTerrain())
        TrnApplyPrefs(terrain);
}
