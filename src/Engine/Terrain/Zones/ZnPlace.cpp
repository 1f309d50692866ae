// Ground-cover placement: the objects of one cell, generated again whenever the cell is needed
// from the zones that touch it, the level and the cell alone.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/Zones/ZnFade.h"
#include "Engine/Terrain/Zones/ZnGround.h"
#include "Engine/Terrain/Zones/ZnNoise.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <bit>
#include <cmath>
#include <vector>

namespace IZnPlace {
namespace {

// Candidate positions, as fractions of the cell, in the order they are tried.
constexpr Vec2 CANDIDATES[ZN_MAX_CELL_OBJECTS] = {{0.6f, 0.8f}, {0.8f, 0.2f}, {0.4f, 0.4f}, {0.0f, 0.6f}, {0.2f, 0.0f}};
// Each candidate moves within a square this wide. The five squares touch without overlapping, but
// that of candidate 0 reaches 0.2 of a cell into the next cell along y, and that of candidate 1 as
// far along x.
constexpr float    SPREAD = 0.4f;  // of the cell, over which a candidate is jittered
constexpr float    TWO_PI = 6.2831855f;
// The weights sum to 1, so a flat normal {0, 0, -1} stays as it is, while {0.6, 0, -0.8} becomes
// {0.21, 0, -0.93}, a weaker lean.
constexpr float    TILT_NORMAL = 0.35f;
constexpr float    TILT_VERTICAL = 0.65f;
constexpr uint32_t CREATE_LIT = MODEL_CREATE_IMPOSTOR_FLAG;
constexpr uint32_t LAYER = 8;
constexpr float    DEGENERATE = 1e-12f;

// One entry of one zone that competes for the cell's candidates. Both pointers are borrowed, and
// the coverage is non-zero because ZnPopulateCell drops zones that miss the cell.
struct WorkItem {
    const IZones::Zone * zone;
    const ZnDefEntry *   entry;
    uint32_t             coverage;
};

struct Cell {
    uint32_t level;
    int32_t  x, y;
    float    size;
};

// Bilinear sample of the noise table, wrapping at its edges. With f = 0.5, sx = 5 gives u = 2.5,
// halfway between two columns.
float NoiseAt(int32_t sx, int32_t sy, float f) {
    const float u = float(sx) * f, v = float(sy) * f;
    // Floor keeps the weights non-negative for negative coordinates: u = -1.5 gives -2 and a
    // weight of 0.5, where truncation would give -0.5.
    const float fi = std::floor(u), fj = std::floor(v);
    const uint32_t i = uint32_t(int32_t(fi)) % ZN_NOISE_SIZE, j = uint32_t(int32_t(fj)) % ZN_NOISE_SIZE;
    const uint32_t i1 = (i + 1) % ZN_NOISE_SIZE, j1 = (j + 1) % ZN_NOISE_SIZE;
    const float wu = u - fi, wv = v - fj;
    const float top = ZN_NOISE[j][i] + (ZN_NOISE[j][i1] - ZN_NOISE[j][i]) * wu;
    const float bottom = ZN_NOISE[j1][i] + (ZN_NOISE[j1][i1] - ZN_NOISE[j1][i]) * wu;
    return top + (bottom - top) * wv;
}

// The result scales the entry's density, and one above 1 refuses the candidate. The noise types
// depend on seed and cell alone, so all candidates of a cell share their value; type 0 draws anew
// for each candidate and so advances the random sequence.
float DistributionValue(uint32_t type, RandMinStd * random, uint32_t seed, const Cell & cell) {
    const int32_t sx = int32_t(seed ^ uint32_t(cell.x)), sy = int32_t(seed ^ uint32_t(cell.y));
    switch (type) {
    case 0: return RandMinStdFloat(random);
    case 1: return NoiseAt(sx, sy, 0.5f) + NoiseAt(sx, sy, 0.125f);
    case 2: return 2 * NoiseAt(sx, sy, 0.5f);
    case 3: return 2.5f * NoiseAt(sx, sy, 0.5f);
    case 4: return 1;
    }
    ASSERT(!"distribution type");
    return 2;
}

float DistanceSq(Vec2 p, const Vec3 & q) {
    const float dx = p.x - q.x, dy = p.y - q.y;
    return dx * dx + dy * dy;
}

// Uses the placed object's exclusion radius plus the new one's own radius: 10 and 5 forbid
// distances below 15, while exactly 15 is allowed. Height plays no part.
bool Hits(Vec2 p, float h, const ZnInstance & instance) {
    const float reach = instance.entry->exclusion + h;
    return reach * reach > DistanceSq(p, instance.position);
}

// The instance of a candidate of a cell of a level, when that candidate placed there.
const ZnInstance * CandidateInstance(ZnGroundMap * map, uint32_t level, int32_t x, int32_t y, uint32_t candidate) {
    const ZnLevel & l = map->levels[level];
    if (x < l.bounds.x0 || x >= l.bounds.x1 || y < l.bounds.y0 || y >= l.bounds.y1)
        return nullptr;
    const uint32_t value = ZnMapCellValue(map, level, x, y);
    const uint32_t mask = ZnCellMask(value);
    if (!value || !(mask & 1u << candidate))
        return nullptr;
    // A cell's instances are packed in candidate order, so the set bits below the candidate give
    // its index: with mask 0b10110, candidate 2 has one lower bit set and is instance 1.
    return ZnMapCellInstances(map, value) + std::popcount(mask & ((1u << candidate) - 1));
}

// Larger objects of the coarser levels keep their exclusion radius free.
bool Excluded(ZnGroundMap * map, const Cell & cell, Vec2 p, float h) {
    int32_t xf = cell.x, yf = cell.y;
    // Only objects already stored are seen, so coarser levels must be filled before finer ones.
    // ZnUpdate moves the windows in that order, level 0 last.
    for (uint32_t level = cell.level + 1; level < ZN_LEVELS; ++level) {
        const int32_t x = xf / 2, y = yf / 2;
        if (const uint32_t value = ZnMapCellValue(map, level, x, y)) {
            const ZnInstance * instances = ZnMapCellInstances(map, value);
            for (uint32_t i = 0; i < ZnCellCount(value); ++i)
                if (Hits(p, h, instances[i]))
                    return true;
        }
        // Objects that spill over from the next coarse cell matter too. Cell (13, 6) lies in the
        // right, low-y quarter of (6, 3), where candidate 0 of (6, 2) can reach; cell (12, 6) lies
        // in the left one, where candidate 1 of (5, 3) can.
        const ZnInstance * neighbour = nullptr;
        if ((xf & 1) && !(yf & 1))
            neighbour = CandidateInstance(map, level, x, y - 1, 0);
        else if (!(xf & 1) && !(yf & 1))
            neighbour = CandidateInstance(map, level, x - 1, y, 1);
        if (neighbour && Hits(p, h, *neighbour))
            return true;
        // The next level tests the parity of this level's cell, not that of the starting cell.
        xf = x;
        yf = y;
    }
    return false;
}

Vec3 TerrainNormal(const ITerrain::CTerrain * terrain, Vec2 p) {
    Vec3 n{0, 0, -1};
    if (terrain)
        TrnQueryNormal(terrain, {p.x, p.y, 0}, &n);
    return n;
}

// The limit applies to the squared length, so vectors shorter than about 1e-6 are refused before a
// division could blow up; the output is then untouched.
bool Normalised(Vec3 * out, const Vec3 & v) {
    if (Vec3Dot(v, v) < DEGENERATE)
        return false;
    MathVec3Normalize(out, v);
    return true;
}

// Tries the poses in turn: steep models stand upright and face along the horizontal part of a
// known normal, others lean with the ground, and whatever has no usable direction ends upright,
// turned by the yaw.
void Orient(const ITerrain::CTerrain * terrain, uint32_t flags, Vec2 p, Vec3 n, bool known, float yaw,
            ZnInstance * out) {
    if ((flags & ZN_MODEL_STEEP) && known && Normalised(&out->forward, {n.x, n.y, 0})) {
        out->up = {0, 0, -1};
        return;
    }
    if (flags & (ZN_MODEL_UP_NORMAL | ZN_MODEL_UP_TILTED)) {
        if (!known)
            n = TerrainNormal(terrain, p);
        Vec3 up = n;
        if (!(flags & ZN_MODEL_UP_NORMAL))
            up = Vec3Add(Vec3MulScalar(n, TILT_NORMAL), {0, 0, -TILT_VERTICAL});
        Vec3 side, forward;
        if (Normalised(&up, up)) {
            // The two cross products leave the part of the yaw direction that is perpendicular to
            // up. It vanishes when up is parallel to that direction, and the upright pose below
            // takes over.
            Vec3Cross(&side, up, {std::cos(yaw), std::sin(yaw), 0});
            Vec3Cross(&forward, side, up);
            if (Normalised(&out->forward, forward)) {
                out->up = up;
                return;
            }
        }
    }
    out->forward = yaw == 0 ? Vec3{0, 1, 0} : Vec3{std::cos(yaw), std::sin(yaw), 0};
    out->up = {0, 0, -1};
}

// The model record or cluster of a model of the entry, looked up when first needed; null for a
// level-0 model without a cluster record.
const void * ModelSlot(ZnZones * zones, const ZnDefEntry * entry, uint32_t i) {
    // The slot's type follows the entry's level: a ZnCluster at level 0, a ZnModel above it. Code
    // that casts the slot must make the same distinction. A missing cluster is not remembered, so
    // it is looked up again next time.
    if (!entry->modelSlots[i]) {
        if (entry->level) {
            ZnModel * model = ZnModelFindOrLoad(&zones->models, entry->names[i]);
            entry->modelSlots[i] = model;
            // Set only here, so this function must run before CreateInstance reads the distance.
            entry->fadeDistances[i] = std::min(model->fadeDistance, entry->fadeStart);
        } else {
            entry->modelSlots[i] = const_cast<ZnCluster *>(ZnClusterFind(&zones->models, entry->names[i]));
        }
    }
    return entry->modelSlots[i];
}

// The thresholds are running totals: with 0.25, 0.75 and 1, a draw of 0.5 picks model 1. The last
// model catches a draw above every threshold. An entry without models must not get here, as the
// count minus 1 would wrap.
uint32_t ChooseModel(const ZnDefEntry * entry, RandMinStd * random) {
    const float r = RandMinStdFloat(random);
    for (uint32_t i = 0; i < entry->modelCount; ++i)
        if (r <= entry->thresholds[i])
            return i;
    return entry->modelCount - 1;
}

float Scale(const ZnDefEntry * entry, uint32_t flags, RandMinStd * random) {
    if (entry->scaleVariation == 0)
        return 1;
    float t = RandMinStdFloat(random);
    if (!(flags & ZN_MODEL_SHRINK_ONLY))
        t *= 2;
    // Rounds to steps of 0.004. With a variation of 0.25, a draw of 0.65 gives 1.075 and then
    // 1.076; a shrink-only model gets 0.9125 and then 0.912.
    return std::round(((t - 1) * entry->scaleVariation + 1) * 250) * 0.004f;
}

void Export(ZnZones * zones, const ZnDefEntry * entry, uint32_t i, const ZnInstance & instance) {
    float collision = 0;
    if (entry->level)
        collision = instance.scale * static_cast<const ZnModel *>(entry->modelSlots[i])->collisionRadius;
    if (collision == 0 && (zones->exportFlags & ZN_EXPORT_SKIP_ZERO))
        return;
    zones->exportList->push_back(
        {entry->names[i], instance.position, instance.forward, instance.up, collision, instance.scale});
}

struct Candidate {
    const WorkItem * item;
    uint32_t         model;
    Vec2             point;
    ZnGroundResult   ground;
    // Meaningful only when normalKnown is set; otherwise Orient queries the terrain if it needs a
    // normal.
    Vec3             normal;
    bool             normalKnown;
};

ZnInstance CreateInstance(ZnZones * zones, const Cell & cell, const Candidate & c, RandMinStd * random,
                          bool exportCell) {
    const ZnDefEntry * entry = c.item->entry;
    const uint32_t flags = entry->flags[c.model];
    ZnInstance instance;
    instance.level = uint8_t(cell.level);
    instance.modelIndex = uint8_t(c.model);
    instance.entry = entry;
    float z = c.item->zone->altitude;
    if (!(flags & ZN_MODEL_ZONE_HEIGHT) && zones->terrain)
        TrnQueryAltitude(zones->terrain, {c.point.x, c.point.y, 0}, &z, nullptr);
    else if (!(flags & ZN_MODEL_ZONE_HEIGHT))
        z = 0;
    instance.position = {c.point.x, c.point.y, z};
    // The yaw is drawn even when Orient ignores it, and before the scale. Changing this order or
    // the number of draws would change the later candidates of the same work item.
    Orient(zones->terrain, flags, c.point, c.normal, c.normalKnown, RandMinStdFloat(random) * TWO_PI, &instance);
    if (cell.level) {
        instance.scale = Scale(entry, flags, random);
        instance.opacity = ZnFadeDistanceOpacity(&zones->map, instance, std::sqrt(DistanceSq(c.point, zones->map.viewer)));
        // An export run records the object without creating a scene model.
        if (!zones->exportList) {
            const auto * model = static_cast<const ZnModel *>(entry->modelSlots[c.model]);
            instance.model = ModelCreate(model->name.c_str(), instance.position,
                                         c.ground == ZN_GROUND_ACCEPT_LIT ? CREATE_LIT : 0, nullptr);
            ModelSetLayer(instance.model, LAYER);
            ModelSetPosition(instance.model, instance.position, instance.forward, instance.up);
            ModelSetScale(instance.model, instance.scale);
            ModelSetFadeDistance(instance.model, entry->fadeDistances[c.model]);
            ModelSetOpacity(instance.model, uint32_t(std::lround(instance.opacity * 255)));
        }
    } else {
        instance.cluster = static_cast<const ZnCluster *>(entry->modelSlots[c.model])->index;
    }
    if (exportCell && !(flags & ZN_MODEL_NO_EXPORT))
        Export(zones, entry, c.model, instance);
    return instance;
}

// The candidate loop over the cell: each work item in turn takes the candidates still free.
uint32_t PlaceCandidates(ZnZones * zones, const Cell & cell, const std::vector<WorkItem> & items, bool exportCell,
                         ZnInstance placed[ZN_MAX_CELL_OBJECTS], uint32_t * mask) {
    ZnInstance byCandidate[ZN_MAX_CELL_OBJECTS];
    // Earlier items have priority: a candidate they took is skipped here and draws no random
    // numbers.
    for (const WorkItem & item : items) {
        const ZnDefEntry * entry = item.entry;
        if (!entry->modelCount)
            continue;
        const uint32_t seed = item.zone->seed;
        RandMinStd random;
        // The same zone, level and cell restart the same sequence, which makes the placement
        // repeatable. Level 1, x = 2, y = 3 gives 35, then 8961 with the level mixed in, shifted
        // by 12 bits and combined with the zone's seed.
        RandMinStdSeed(&random, seed ^ ((cell.level ^ (((uint32_t(cell.x) << 4) ^ uint32_t(cell.y)) << 8)) << 12));
        // Insetting by the radius on both sides keeps the whole circle in its square: a 96-unit
        // cell and a radius of 5 give a range of 28.4, hence offsets from 5 to 33.4.
        const float h = entry->radius, range = SPREAD * cell.size - 2 * h;
        for (uint32_t k = 0; k < ZN_MAX_CELL_OBJECTS; ++k) {
            if (*mask & 1u << k)
                continue;
            const float v = DistributionValue(entry->distribution, &random, seed, cell);
            if (v > 1 || RandMinStdFloat(&random) > v * entry->density)
                continue;
            float ox = h + range, oy = h + range;
            // Distribution 4 takes no jitter: its objects sit at the far end of the range, which
            // makes a regular pattern.
            if (entry->distribution != 4) {
                ox = h + RandMinStdFloat(&random) * range;
                oy = h + RandMinStdFloat(&random) * range;
            }
            Candidate c{&item, 0, {float(cell.x) * cell.size + cell.size * CANDIDATES[k].x + ox,
                                   float(cell.y) * cell.size + cell.size * CANDIDATES[k].y + oy},
                        ZN_GROUND_REJECT, {0, 0, -1}, false};
            // A cell wholly inside the zone needs no test against the polygon's edges.
            if (item.coverage != ZN_COVERAGE_INSIDE && !ZnZoneContainsCircle(&zones->zones, item.zone, c.point, h))
                continue;
            if (cell.level < ZN_LEVELS - 1 && Excluded(&zones->map, cell, c.point, h))
                continue;
            // The model comes before the ground check because the check depends on that model's
            // flags.
            c.model = ChooseModel(entry, &random);
            const ZnGroundQuery query{c.point, h, item.zone->altitude, entry->flags[c.model]};
            c.ground = ZnGroundCheck(zones->terrain, zones->mapRect, query, &c.normal, &c.normalKnown);
            // A level-0 model needs its cluster record, which map data may lack.
            if (c.ground == ZN_GROUND_REJECT || !ModelSlot(zones, entry, c.model))
                continue;
            byCandidate[k] = CreateInstance(zones, cell, c, &random, exportCell);
            *mask |= 1u << k;
        }
    }
    uint32_t count = 0;
    // Packs by candidate, not by the order of placing, as CandidateInstance expects: mask 0b10010
    // stores candidate 1 first and candidate 4 second.
    for (uint32_t k = 0; k < ZN_MAX_CELL_OBJECTS; ++k)
        if (*mask & 1u << k)
            placed[count++] = byCandidate[k];
    return count;
}

} // namespace
} // namespace IZnPlace

void ZnPopulateCell(ZnZones * zones, uint32_t level, int32_t cx, int32_t cy) {
    using namespace IZnPlace;
    ASSERT(zones && level < ZN_LEVELS);
    ZnZoneSet & set = zones->zones;
    if (!set.partition)
        return;
    const Cell cell{level, cx, cy, zones->map.levels[level].cellSize};
    const RectF rect{float(cx) * cell.size, float(cy) * cell.size, float(cx + 1) * cell.size,
                     float(cy + 1) * cell.size};
    std::vector<void *> found;
    PartitionQueryRect(set.partition.get(), rect, &found);
    std::vector<WorkItem> items;
    for (void * object : found) {
        const auto * zone = static_cast<const IZones::Zone *>(object);
        if (!zone->definition)
            continue;
        // The partition was searched by rectangle, so a zone found there may still miss the cell;
        // its coverage grid decides.
        const uint32_t k = ZnZoneCellCoverage(&set, zone, level, cx, cy);
        if (!k)
            continue;
        for (uint32_t e = 0; e < zone->definition->entryCount; ++e)
            if (zone->definition->entries[e].level == level)
                items.push_back({zone, &zone->definition->entries[e], k});
    }
    bool exportCell = false;
    if (zones->exportList)
        exportCell = zones->exported.emplace(level, cx, cy).second;
    if (items.empty())
        return;
    ZnInstance placed[ZN_MAX_CELL_OBJECTS];
    uint32_t mask = 0;
    const uint32_t count = PlaceCandidates(zones, cell, items, exportCell, placed, &mask);
    if (count)
        ZnMapStoreCell(&zones->map, level, cx, cy, placed, count, mask);
}
