/*
 * Owns a map's zones and keeps their vertices, BSP nodes and coverage bytes in arrays shared by
 * all of them. Creating a zone appends to these arrays, takes a use of its definition and, in an
 * interactive set, enters the zone in the partition; clearing undoes this. Zones refer to the
 * arrays by index, so growth does not invalidate them. ZnZoneSetInit comes first, while the set is
 * empty, and the containment and coverage queries then only read.
 */
#include "Engine/Terrain/Zones/ZnZone.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Engine/Terrain/Zones/ZnDef.h"

#include <algorithm>
#include <cmath>

namespace IZnZone {
namespace {

// What one map's zones may take; a section asking for more is refused before the arrays grow.
constexpr size_t MAX_VERTICES = size_t(1) << 22;
constexpr size_t MAX_NODES = size_t(1) << 22;
constexpr size_t MAX_COVERAGE_BYTES = size_t(1) << 28;

// Gives back what ZnZoneCreate took. The zone must still be alive, since the partition's entry is
// a member of it.
void Release(ZnZoneSet * set, IZones::Zone * zone) {
    if (zone->definition)
        ZnDefReleaseUse(zone->definition);
    if (set->partition)
        PartitionRemoveObject(set->partition.get(), zone);
}

} // namespace
} // namespace IZnZone

ZnZoneSet::~ZnZoneSet() {
    ZnZoneSetClear(this);
}

void ZnZoneSetInit(ZnZoneSet * set, const RectF & mapRect, bool interactive) {
    ASSERT(set && set->zones.empty());
    set->mapRect = mapRect;
    if (!interactive)
        return;
    set->partition = std::make_unique<CPartition>();
    PartitionInit(set->partition.get(), ListMemberOffset(&IZones::Zone::partition));
    PartitionSetGridCells(set->partition.get(), mapRect, ZN_PARTITION_CELLS);
}

RectF ZnZoneBounds(const Vec2 * vertices, uint32_t count) {
    ASSERT(count);
    RectF r{vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
    for (uint32_t i = 1; i < count; ++i) {
        r.minX = std::min(r.minX, vertices[i].x);
        r.minY = std::min(r.minY, vertices[i].y);
        r.maxX = std::max(r.maxX, vertices[i].x);
        r.maxY = std::max(r.maxY, vertices[i].y);
    }
    return r;
}

bool ZnZoneSetHasRoom(const ZnZoneSet * set, size_t coverageBytes) {
    using namespace IZnZone;
    // The vertex and node counts are tested before the new zone is added, so the last one admitted
    // may pass those limits. Coverage is compared by subtraction so that a large request cannot
    // wrap.
    return set->vertices.Count() <= MAX_VERTICES && set->nodes.Count() <= MAX_NODES &&
           coverageBytes <= MAX_COVERAGE_BYTES - set->coverage.Count();
}

IZones::Zone * ZnZoneCreate(ZnZoneSet * set, ZnDefSet * definitions, const ZnZoneSource & source) {
    ASSERT(set && definitions && source.vertices);
    ASSERT(source.vertexCount >= 3);
    ZnDefinition * definition = nullptr;
    if (source.definitionId) {
        definition = ZnDefFind(definitions, source.definitionId);
        ASSERT(definition);
        ZnDefAddUse(definition);
    }
    auto zone = std::make_unique<IZones::Zone>();
    zone->definition = definition;
    zone->seed = source.seed;
    // In the default rounding mode halves go to the even number: 12.5 becomes 12.
    zone->altitude = std::nearbyint(source.altitude);
    zone->vertexCount = source.vertexCount;
    // Taken before the append: with 40 vertices in the array, the new zone starts at 40.
    zone->firstVertex = uint32_t(set->vertices.Count());
    set->vertices.Append(source.vertices, source.vertexCount);
    // The nodes must exist before the coverage grid is computed from them.
    zone->bspRoot = ZnBspBuild(source.vertices, source.vertexCount, &set->nodes);
    const RectF bounds = ZnZoneBounds(source.vertices, source.vertexCount);
    zone->coverage = source.grid ? *source.grid
                                 : ZnCoverageBuild(set->nodes.Data(), zone->bspRoot, bounds, set->mapRect, &set->coverage);
    // The partition keeps the zone's address, which stays valid because the vector holds pointers
    // and its growth does not move the zone itself.
    if (set->partition)
        PartitionPlaceRect(set->partition.get(), zone.get(), bounds);
    set->zones.push_back(std::move(zone));
    return set->zones.back().get();
}

void ZnZoneSetTrim(ZnZoneSet * set) {
    set->vertices.Resize(set->vertices.Count(), set->vertices.Count());
    set->nodes.Resize(set->nodes.Count(), set->nodes.Count());
    set->zones.shrink_to_fit();
}

void ZnZoneSetClear(ZnZoneSet * set) {
    ASSERT(set);
    // Every zone is released before any is destroyed, and the arrays are emptied last.
    for (const auto & zone : set->zones)
        IZnZone::Release(set, zone.get());
    set->zones.clear();
    set->vertices.Truncate(0);
    set->nodes.Truncate(0);
    set->coverage.Truncate(0);
    if (set->partition)
        PartitionClear(set->partition.get());
}

bool ZnZoneContainsPoint(const ZnZoneSet * set, const IZones::Zone * zone, Vec2 point) {
    return ZnBspContainsPoint(set->nodes.Data(), zone->bspRoot, point);
}

bool ZnZoneContainsCircle(const ZnZoneSet * set, const IZones::Zone * zone, Vec2 centre, float radius) {
    return ZnBspContainsCircle(set->nodes.Data(), zone->bspRoot, centre, radius);
}

uint32_t ZnZoneCellCoverage(const ZnZoneSet * set, const IZones::Zone * zone, uint32_t level, int32_t cellX,
                            int32_t cellY) {
    return ZnCoverageQuery(set->coverage.Data(), zone->coverage, level, cellX, cellY);
}
