// Zones: polygons of the map that one definition fills. Each carries a coverage grid and a BSP
// of its edges; the zone set owns the zones, the shared vertex and node arrays, the coverage
// blob and, for an interactive zones object, the partition that finds zones by rectangle.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Services/Partition.h"
#include "Engine/Terrain/Zones/ZnBsp.h"
#include "Engine/Terrain/Zones/ZnCoverage.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ZnDefinition;
struct ZnDefSet;

constexpr uint32_t ZN_MAX_ZONE_VERTICES = 100;
constexpr uint32_t ZN_PARTITION_CELLS = 16;  // along the map's longer side

namespace IZones {

struct Zone {
    ZnCoverageGrid coverage;
    int32_t        bspRoot = ZN_BSP_LEAF;
    ZnDefinition * definition = nullptr;
    uint32_t       seed = 0;
    float          altitude = 0.0f;  // a whole number
    uint32_t       vertexCount = 0;
    uint32_t       firstVertex = 0;  // in the set's vertex array
    PartitionEntry partition;
};

} // namespace IZones

struct ZnZoneSet {
    RectF                   mapRect{};
    TArray<Vec2>            vertices{16384};
    TArray<ZnBspNode>       nodes{16384};
    std::vector<std::unique_ptr<IZones::Zone>> zones;
    std::unique_ptr<CPartition> partition;  // only in an interactive zones object
    TArray<uint8_t>         coverage{65536};

    ZnZoneSet() = default;
    ~ZnZoneSet();
    ZnZoneSet(const ZnZoneSet &) = delete;
    ZnZoneSet & operator=(const ZnZoneSet &) = delete;
};

// A zone as a section gives it: its grid stored, or computed when `grid` is null.
struct ZnZoneSource {
    uint32_t     definitionId = 0;
    uint32_t     vertexCount = 0;
    const Vec2 * vertices = nullptr;  // finite
    uint32_t     seed = 0;
    float        altitude = 0.0f;
    const ZnCoverageGrid * grid = nullptr;
};

void ZnZoneSetInit(ZnZoneSet * set, const RectF & mapRect, bool interactive);
// A zone of at least 3 vertices whose non-zero definition id names a definition of `definitions`.
IZones::Zone * ZnZoneCreate(ZnZoneSet * set, ZnDefSet * definitions, const ZnZoneSource & source);
// Whether the arrays have room for another zone (of the most vertices, with a grid of that many
// bytes) within what one map may use.
bool ZnZoneSetHasRoom(const ZnZoneSet * set, size_t coverageBytes);
// The arrays trimmed to what they hold.
void ZnZoneSetTrim(ZnZoneSet * set);
// Releases every zone (and its definition use) and empties the arrays, partition and blob.
void ZnZoneSetClear(ZnZoneSet * set);

bool     ZnZoneContainsPoint(const ZnZoneSet * set, const IZones::Zone * zone, Vec2 point);
bool     ZnZoneContainsCircle(const ZnZoneSet * set, const IZones::Zone * zone, Vec2 centre, float radius);
uint32_t ZnZoneCellCoverage(const ZnZoneSet * set, const IZones::Zone * zone, uint32_t level, int32_t cellX,
                            int32_t cellY);
RectF    ZnZoneBounds(const Vec2 * vertices, uint32_t count);
