// Stands in for the map's graphics preferences until the world map is built: the calls are
// logged for the tests, and the values kept.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/Props.h"

namespace IMapGraphics {
namespace {
// By type 1-3; the map starts at its lowest terrain quality.
int32_t s_prefs[4] = {0, 0, 1, 0};
} // namespace
} // namespace IMapGraphics

void MapSetGraphicsPref(uint32_t type, int32_t value) {
    ASSERT(type >= MAP_PREF_REFLECTIONS && type <= MAP_PREF_NO_LOD);
    LogPrintA(0, "MapSetGraphicsPref(%u, %d)", type, value);
    IMapGraphics::s_prefs[type] = value;
    if (type == MAP_PREF_NO_LOD)
        PropsSetDetailLevel(value ? 2 : 1);
}

int32_t MapGetGraphicsPref(uint32_t type) {
    ASSERT(type == MAP_PREF_REFLECTIONS || type == MAP_PREF_TERRAIN_QUALITY);
    return IMapGraphics::s_prefs[type];
}

void MapApplyTerrainPrefs() {
    LogPrintA(0, "MapApplyTerrainPrefs()");
}
