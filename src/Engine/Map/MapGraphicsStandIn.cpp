// Stands in for the map's graphics preferences until the world map is built: the calls are
// logged for the tests.
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

void MapSetGraphicsPref(uint32_t type, int32_t value) {
    LogPrintA(0, "MapSetGraphicsPref(%u, %d)", type, value);
}

void MapApplyTerrainPrefs() {
    LogPrintA(0, "MapApplyTerrainPrefs()");
}
