// Ground-cover batches over the generated map (its zones over its terrain, OV_BENCH_TERRAIN's
// folder): the level-0 window around the zone with the most batches, every one of its 4 x 4 blocks
// with level-0 objects built again (gathering the objects, the rows, the material and the batch
// model), against GrModelCreateBatch alone on the same records prepared beforehand with one
// material. Batches per second, interleaved; target 0.5x.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "BenchUtil.h"
#include "Engine/Gr/GrModel.h"
#include "ZnBench.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

// One block's records as the batch build hands them to the graphics core.
struct Records {
    std::vector<HandleRec *> geosets;
    std::vector<std::array<float, 4>> rows[3];
    std::vector<std::array<float, 3>> u, v;
};

Records Prepare(ZnZones * zones, int32_t bx, int32_t by) {
    Records r;
    ZnGroundMap & map = zones->map;
    for (int32_t cy = by * ZN_BLOCK_CELLS; cy < (by + 1) * ZN_BLOCK_CELLS; ++cy) {
        for (int32_t cx = bx * ZN_BLOCK_CELLS; cx < (bx + 1) * ZN_BLOCK_CELLS; ++cx) {
            const uint32_t value = ZnMapCellValue(&map, 0, cx, cy);
            for (uint32_t i = 0; value && i < ZnCellCount(value); ++i) {
                const ZnInstance & o = ZnMapCellInstances(&map, value)[i];
                const ZnClusterEntry & c = map.clusters.table[o.cluster];
                Vec3 right;
                Vec3Cross(&right, o.forward, o.up);
                r.geosets.push_back(c.geoset);
                r.rows[0].push_back({-right.x, right.y, -right.z, o.position.x});
                r.rows[1].push_back({-o.forward.x, o.forward.y, -o.forward.z, o.position.y});
                r.rows[2].push_back({-o.up.x, o.up.y, -o.up.z, o.position.z});
                r.u.push_back({c.uRow[0], c.uRow[1], c.uRow[2]});
                r.v.push_back({c.vRow[0], c.vRow[1], c.vRow[2]});
            }
        }
    }
    return r;
}

} // namespace

int main() {
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropSetContext(context);
    TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
    ITerrain::CTerrain * t = nullptr;
    ZnZones * zones = ZnBenchLoad("zn_batch", "batches/s", &t);
    if (!zones)
        return 1;
    // The window around the zone whose surroundings hold the most batches.
    Vec3 best{};
    size_t most = 0;
    for (const auto & zone : zones->zones.zones) {
        Vec3 centre{};
        for (uint32_t i = 0; i < zone->vertexCount; ++i) {
            centre.x += zones->zones.vertices[zone->firstVertex + i].x / float(zone->vertexCount);
            centre.y += zones->zones.vertices[zone->firstVertex + i].y / float(zone->vertexCount);
        }
        ZnUpdate(zones, centre, {centre.x, centre.y + 100, 0});
        if (zones->map.clusters.batches.size() > most) {
            most = zones->map.clusters.batches.size();
            best = centre;
        }
    }
    ZnUpdate(zones, best, {best.x, best.y + 100, 0});
    std::vector<std::pair<int32_t, int32_t>> blocks;
    std::vector<Records> records;
    size_t objects = 0;
    for (const auto & [block, batch] : zones->map.clusters.batches) {
        blocks.push_back(block);
        records.push_back(Prepare(zones, block.first, block.second));
        objects += records.back().geosets.size();
    }
    if (blocks.empty()) {
        std::printf("BENCH zn_batch ours=- ref=- unit=batches/s ratio=- (no batches)\n");
        return 1;
    }
    // The reference's material: one of the kind the batches take here (no device: the plain one).
    uint8_t flags = 0;
    HandleRec * material = ZnBatchMaterial(&zones->map.clusters, nullptr, false, false, &flags);
    BenchCompareRate("zn_batch", double(blocks.size()), "batches/s",
                     [&] {
                         for (const auto & [bx, by] : blocks)
                             ZnBatchBuild(zones, bx, by);
                     },
                     [&] {
                         for (const Records & r : records) {
                             HandleRec * model = GrModelCreateBatch(
                                 uint32_t(r.geosets.size()), r.geosets.data(), material,
                                 reinterpret_cast<const float (*)[4]>(r.rows[0].data()),
                                 reinterpret_cast<const float (*)[4]>(r.rows[1].data()),
                                 reinterpret_cast<const float (*)[4]>(r.rows[2].data()),
                                 reinterpret_cast<const float (*)[3]>(r.u.data()),
                                 reinterpret_cast<const float (*)[3]>(r.v.data()), 0);
                             HandleClose(model);
                         }
                     });
    std::printf("# zn_batch: %zu batches of %zu level-0 objects around (%.0f, %.0f)\n", blocks.size(), objects,
                double(best.x), double(best.y));
    HandleClose(material);
    ZnDestroy(zones);
    TrnDestroyTerrain(t);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}
