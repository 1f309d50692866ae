// Batches: the level-0 objects of a 4 x 4 block of cells merged into one model over the atlas,
// tinted by the terrain's chunk light texture where the device allows, faded with distance.
#include "Engine/Terrain/Zones/ZnCluster.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <cmath>

namespace IZnBatch {
namespace {

constexpr float    CELL = 96.0f;
constexpr float    CHUNK = 3072.0f;  // 32 cells
constexpr uint32_t SWAY_SETS = 0x120;  // set 1 the geoset's own second set, set 2 the object's (x, y)
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t LAYER = 8;
constexpr float    FADE_BAND = 768.0f;
constexpr uint32_t ALTERNATE_MATERIALS = 0x20;  // map flag

struct Records {
    std::vector<HandleRec *> geosets;
    std::vector<std::array<float, 4>> rows[3];
    std::vector<std::array<float, 3>> u, v;
    uint32_t flags = 0;
    float    heights = 0;
};

// Each row holds one axis of the instance with its x and z parts negated, and the position in the
// fourth place. With forward (0, 1, 0) and up (0, 0, 1) the rows are (-1, 0, 0, x), (0, 1, 0, y)
// and (0, 0, -1, z).
void Add(Records * r, const ZnClusterEntry & cluster, const ZnInstance & instance) {
    Vec3 right;
    Vec3Cross(&right, instance.forward, instance.up);
    const Vec3 & f = instance.forward, & up = instance.up, & p = instance.position;
    r->geosets.push_back(cluster.geoset);
    r->rows[0].push_back({-right.x, right.y, -right.z, p.x});
    r->rows[1].push_back({-f.x, f.y, -f.z, p.y});
    r->rows[2].push_back({-up.x, up.y, -up.z, p.z});
    r->u.push_back({cluster.uRow[0], cluster.uRow[1], cluster.uRow[2]});
    r->v.push_back({cluster.vRow[0], cluster.vRow[1], cluster.vRow[2]});
    // One animated cluster is enough to make the whole batch ask for the animated material.
    r->flags |= cluster.flags;
    r->heights += p.z;
}

// The chunk light texture under the centre and the chunk's west and south edges, when the
// terrain has the point.
HandleRec * ChunkUnder(const ZnZones * zones, ZnBatch * batch) {
    const RectF & m = zones->mapRect;
    // Columns count from the west edge and rows from the north. With minX 0 and a centre at 3264
    // the column is 1 and tx is -3072. Both offsets are stored negated, ready to be added to a
    // world point, and are set even when no texture is found.
    const float column = std::floor((batch->centreX - m.minX) / CHUNK), row = std::floor((m.maxY - batch->centreY) / CHUNK);
    batch->tx = -(m.minX + column * CHUNK);
    batch->ty = -(m.maxY - (row + 1) * CHUNK);
    const ITerrain::CTerrain * terrain = zones->terrain;
    if (!terrain || terrain->reserved)
        return nullptr;
    const RectF & e = terrain->extent;
    const float x = (batch->centreX - e.minX) / CELL, y = (e.maxY - batch->centreY) / CELL;
    // The test is written as a negation so that a NaN fails it too, before the casts to int32_t.
    if (!(x >= 0 && x < float(terrain->width) && y >= 0 && y < float(terrain->height)))
        return nullptr;
    return TrnGetChunkTexture(terrain, int32_t(x), int32_t(y), nullptr);
}

} // namespace
} // namespace IZnBatch

// Replaces the batch of one block: the old one goes first, so a block that has become empty ends
// with none. The instances are gathered into parallel arrays, one entry per object, and handed to
// a single model.
void ZnBatchBuild(ZnZones * zones, int32_t bx, int32_t by) {
    using namespace IZnBatch;
    ASSERT(zones);
    ZnGroundMap & map = zones->map;
    ZnClusterSet & set = map.clusters;
    // Needed before the emplace at the end, which would leave an existing entry for the same key
    // in place.
    ZnBatchRelease(zones, bx, by);
    if (!set.atlas)
        return;
    Records r;
    uint32_t cells[ZN_BLOCK_CELLS * ZN_BLOCK_CELLS], count = 0;
    // Reads the sixteen cell values once, row by row, to size the arrays; the second pass finds
    // them again by the same row and column order.
    for (int32_t cy = by * ZN_BLOCK_CELLS, k = 0; cy < (by + 1) * ZN_BLOCK_CELLS; ++cy)
        for (int32_t cx = bx * ZN_BLOCK_CELLS; cx < (bx + 1) * ZN_BLOCK_CELLS; ++cx, ++k)
            count += ZnCellCount(cells[k] = ZnMapCellValue(&map, 0, cx, cy));
    if (!count)
        return;
    r.geosets.reserve(count);
    for (auto & rows : r.rows)
        rows.reserve(count);
    r.u.reserve(count);
    r.v.reserve(count);
    for (int32_t cy = by * ZN_BLOCK_CELLS; cy < (by + 1) * ZN_BLOCK_CELLS; ++cy) {
        for (int32_t cx = bx * ZN_BLOCK_CELLS; cx < (bx + 1) * ZN_BLOCK_CELLS; ++cx) {
            const uint32_t value = cells[(cy - by * ZN_BLOCK_CELLS) * ZN_BLOCK_CELLS + cx - bx * ZN_BLOCK_CELLS];
            if (!value)
                continue;
            const ZnInstance * instances = ZnMapCellInstances(&map, value);
            for (uint32_t i = 0; i < ZnCellCount(value); ++i) {
                const uint32_t c = instances[i].cluster;
                // Instances whose cluster is outside the table or has no geoset are skipped, so
                // fewer than `count` may be gathered, even none.
                if (c < set.table.size() && set.table[c].geoset)
                    Add(&r, set.table[c], instances[i]);
            }
        }
    }
    if (r.geosets.empty())
        return;
    ZnBatch batch;
    batch.bx = bx;
    batch.by = by;
    // The centre lies two cells in from the low corner: bx 8 gives 3072 + 192 = 3264.
    batch.centreX = float(bx * ZN_BLOCK_CELLS) * CELL + 2 * CELL;
    batch.centreY = float(by * ZN_BLOCK_CELLS) * CELL + 2 * CELL;
    batch.height = r.heights / float(r.geosets.size());
    HandleRec * chunk = ChunkUnder(zones, &batch);
    // This also sets batch.flags, which decide the coordinate sets and the chunk constant below,
    // so it must come before the model is created. The flags can lack the animation asked for when
    // the plain material is chosen.
    HandleRec * material = ZnBatchMaterial(&set, chunk, r.flags & ZN_CLUSTER_ANIMATED,
                                           map.flags & ALTERNATE_MATERIALS, &batch.flags);
    batch.model = GrModelCreateBatch(uint32_t(r.geosets.size()), r.geosets.data(),
                                     material, reinterpret_cast<const float (*)[4]>(r.rows[0].data()),
                                     reinterpret_cast<const float (*)[4]>(r.rows[1].data()),
                                     reinterpret_cast<const float (*)[4]>(r.rows[2].data()),
                                     reinterpret_cast<const float (*)[3]>(r.u.data()),
                                     reinterpret_cast<const float (*)[3]>(r.v.data()),
                                     batch.flags & ZN_BATCH_ANIMATED ? SWAY_SETS : 0);
    // The references to the material and the chunk texture belong to this function and are given
    // up once the model has been created.
    HandleClose(material);
    if (chunk)
        HandleClose(chunk);
    GrModelSetPartColor(batch.model, 0, WHITE);
    GrModelObjectResetTransform(batch.model, 0);
    GrModelSetLayer(batch.model, LAYER);
    // The compiled tinted forms map world points to the chunk's texture themselves.
    if (batch.flags & ZN_BATCH_TINTED) {
        static const uint32_t chunkKey = GrMatConstGetRegister("znChunk");
        // Scale in the first two values, offset in the last two: u = (x + tx) / 3072 and v = 1 -
        // (y + ty) / 3072, so v is 1 on the chunk's south edge and 0 on its north edge.
        // ZnBatchTextureTransform builds the same mapping and the two must stay in step.
        const float chunkMap[4] = {1 / CHUNK, -1 / CHUNK, batch.tx / CHUNK, 1 - batch.ty / CHUNK};
        GrModelSetPartConstant(batch.model, 0, chunkKey, chunkMap);
    }
    set.batches.emplace(std::make_pair(bx, by), batch);
    map.stale = true;
}

// Closes the model and removes the entry, so pointers to that batch are no longer valid
// afterwards. A block without a batch is left alone and does not mark the map stale.
void ZnBatchRelease(ZnZones * zones, int32_t bx, int32_t by) {
    ASSERT(zones);
    auto & batches = zones->map.clusters.batches;
    const auto found = batches.find({bx, by});
    if (found == batches.end())
        return;
    if (found->second.model)
        HandleClose(found->second.model);
    batches.erase(found);
    zones->map.stale = true;
}

void ZnBatchFade(ZnZones * zones, ZnBatch * batch) {
    using namespace IZnBatch;
    ASSERT(zones && batch);
    const ZnGroundMap & map = zones->map;
    // The fade ends three cells past the level-0 view distance, counted in cells. A view distance
    // of 960 gives (10 + 3) * 96 = 1248, so the fade runs from 480 to 1248, and a batch 864 away
    // gets alpha 128. Only the horizontal distance counts.
    const float g = float(ZnDefViewDistance(0, map.detail) / int32_t(CELL) + 3) * CELL;
    const float dx = batch->centreX - map.viewer.x, dy = batch->centreY - map.viewer.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    uint32_t alpha = 255;
    if (d > g)
        alpha = 0;
    else if (d > g - FADE_BAND)
        alpha = uint32_t(std::lround((1 - (d - (g - FADE_BAND)) / FADE_BAND) * 255));
    // The model's colour is written only when the rounded alpha has changed.
    if (alpha == batch->alpha)
        return;
    batch->alpha = uint8_t(alpha);
    GrModelSetPartColor(batch->model, 0, 0x00FFFFFF | alpha << 24);
}

void ZnBatchTextureTransform(ZnBatch * batch) {
    using namespace IZnBatch;
    ASSERT(batch && batch->model);
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    // Together these steps take a view position back to the world, add the chunk offset, then
    // scale it with v flipped. The inverse view depends on the current view, so the result holds
    // only for the view it was built under. The push and pop leave the texture stack as it was.
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {1 / CHUNK, -1 / CHUNK, 1}, {0, 1, 0});
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {batch->tx, batch->ty, 0});
    GrTransformMultInverseView(GR_TRANSFORM_TEXTURE);
    GrModelSetTextureTransform(batch->model, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}
