// The whole map's ground cover written to a list, without models, for the path and sight builds:
// the lowest level walked in tiles of its window, each with the coarser cells it depends on first.
#include "Base/rtl/EdError.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <algorithm>

namespace IZnArea {
namespace {

void SetWindows(ZnZones * zones, uint32_t lowest, const CellRect windows[ZN_LEVELS]) {
    for (uint32_t level = ZN_LEVELS; level-- > lowest;)
        ZnMapSetWindow(zones, level, windows[level]);
}

// The cells of the next coarser level that a rectangle's cells and their neighbours depend on.
CellRect Coarser(const CellRect & r) {
    return {(r.x0 >> 1) - 1, (r.y0 >> 1) - 1, (r.x1 + 1) >> 1, (r.y1 + 1) >> 1};
}

} // namespace
} // namespace IZnArea

void ZnPopulateArea(ZnZones * zones, uint32_t lowest, uint32_t flags, std::vector<ZnExportRecord> * list) {
    using namespace IZnArea;
    ASSERT(zones && list && lowest < ZN_LEVELS && !zones->exportList);
    ZnGroundMap & map = zones->map;
    CellRect saved[ZN_LEVELS] = {}, none[ZN_LEVELS] = {}, windows[ZN_LEVELS] = {};
    for (uint32_t level = lowest; level < ZN_LEVELS; ++level)
        saved[level] = map.levels[level].window;
    SetWindows(zones, lowest, none);
    zones->exportList = list;
    zones->exportFlags = flags;
    const ZnLevel & n = map.levels[lowest];
    for (int32_t y = n.bounds.y0; y < n.bounds.y1; y += n.width) {
        for (int32_t x = n.bounds.x0; x < n.bounds.x1; x += n.width) {
            windows[lowest] = {x, y, std::min(x + n.width, n.bounds.x1), std::min(y + n.width, n.bounds.y1)};
            for (uint32_t level = lowest + 1; level < ZN_LEVELS; ++level)
                windows[level] = Coarser(windows[level - 1]);
            SetWindows(zones, lowest, windows);
        }
    }
    SetWindows(zones, lowest, none);
    zones->exportList = nullptr;
    zones->exported.clear();
    SetWindows(zones, lowest, saved);
    map.stale = true;
}
