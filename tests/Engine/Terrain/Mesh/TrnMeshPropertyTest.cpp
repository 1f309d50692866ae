// Seeded viewer paths over the generated map and over created terrains with random heights: after
// every completed decimation pass the present chunks' triangles meet without cracks and their
// index lists name exactly those triangles.
#include "Engine/Terrain/Mesh/TrnMeshCheck.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQueryTest.h"
#include "Engine/Terrain/TrnTestGenerated.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

CTerrain * s_watched;
uint32_t   s_passes;
uint32_t   s_checkedChunks;
std::string s_where;

// The corner triple of each triangle, from its apex, from a list of vertex numbers.
std::multiset<TrnMeshTri> FromIndices(const Chunk * chunk, const uint16_t * indices, uint32_t count) {
    std::multiset<TrnMeshTri> out;
    const TrnLodTables & t = TrnLod();
    for (uint32_t i = 0; i + 2 < count; i += 3) {
        TrnMeshTri tri;
        for (uint32_t k = 0; k < 3; ++k) {
            const TrnLodVertex v = t.vertex[indices[i + k]];
            tri[k] = {2 * (32 * chunk->x + v.x), 2 * (32 * chunk->y + v.y)};
        }
        out.insert(tri);
    }
    return out;
}

void CheckIndexLists(const CTerrain * terrain) {
    for (const Chunk * chunk : terrain->chunks.slots) {
        if (!chunk || !(chunk->flags & TRN_CHUNK_PRESENT))
            continue;
        // Border chunks ask nothing of the outside.
        const bool border[4] = {chunk->x == 0, chunk->x + 1 == terrain->chunks.w, chunk->y == 0,
                                chunk->y + 1 == terrain->chunks.h};
        for (uint32_t side = 0; side < 4; ++side) {
            if (border[side]) {
                EXPECT_TRUE(chunk->sides[side].empty()) << s_where << " chunk " << chunk->x << "," << chunk->y;
            }
        }
        const ITerrain::IndexList & list = chunk->pending;
        if (!list.count)
            continue;
        if (chunk->flags & TRN_CHUNK_NEAR) {
            EXPECT_EQ(list.count, 4096u);
            EXPECT_FALSE(list.indices);
            continue;
        }
        ASSERT_TRUE(list.indices);
        EXPECT_LE(list.highest, TRN_LOD_VERTICES);
        EXPECT_EQ(list.count % 3, 0u);
        EXPECT_TRUE(std::all_of(list.indices, list.indices + list.count, [&](uint16_t i) { return i < list.highest; }));
        EXPECT_EQ(*std::max_element(list.indices, list.indices + list.count) + 1u, list.highest);
        const std::vector<TrnMeshTri> drawn = TrnMeshChunkTriangles(chunk);
        EXPECT_EQ(FromIndices(chunk, list.indices, list.count), std::multiset<TrnMeshTri>(drawn.begin(), drawn.end()))
            << s_where << " chunk " << chunk->x << "," << chunk->y;
    }
}

// After each decimation step that ends a pass (its lists emptied).
void AfterStep(uint32_t type, uint32_t, int64_t, int64_t, int32_t result) {
    const TrnUpdateState & u = s_watched->update;
    if (type != TRN_TASK_DECIMATE || !result || !u.decimateList.empty() || !u.indexList.empty() || !u.edgeList.empty())
        return;
    ++s_passes;
    // The chunks this pass gave index lists, and the neighbours they meet.
    s_checkedChunks += TrnMeshCheckConforming(s_watched, s_where, [](const Chunk * c) { return c->pending.count != 0; });
    CheckIndexLists(s_watched);
}

struct Watch {
    explicit Watch(CTerrain * t) {
        s_watched = t;
        TrnDevSetStepHook(AfterStep);
    }
    ~Watch() {
        TrnDevSetStepHook(nullptr);
        TrnSetDetailLevel(1);
        TrnSetLodScale(nullptr, 1);
    }
};

// A viewer path: short steps and jumps, heights above and below the ground, with the detail
// level, the level-of-detail scale and the texture quality changing on the way.
void Fly(CTerrain * t, std::mt19937 & random, int steps) {
    std::uniform_real_distribution<float> fx(-0.3f, float(t->chunks.w) + 0.3f), fy(-0.3f, float(t->chunks.h) + 0.3f);
    std::uniform_real_distribution<float> step(-0.4f, 0.4f), height(-4000.0f, 800.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    static const float SCALES[] = {0.05f, 0.3f, 1.0f, 3.0f, 10.0f};
    float x = fx(random), y = fy(random);
    for (int i = 0; i < steps && !testing::Test::HasFailure(); ++i) {
        switch (pick(random)) {
        case 0: x = fx(random), y = fy(random); break;
        case 1: TrnSetDetailLevel(1 + uint32_t(random() % 2)); break;
        case 2: TrnSetLodScale(t, SCALES[random() % 5]); break;
        case 3: t->texSet.quality = uint32_t(random() % 3); break;
        default: x += step(random), y += step(random); break;
        }
        Vec3 viewer = TrnTestAt(t, x, y);
        viewer.z = height(random);
        static const uint32_t view[3] = {};
        TrnUpdateView(t, viewer, view, random() % 4 != 0);
    }
    while (t->tasks.total && !testing::Test::HasFailure())
        TrnRunTasks(t, 1 + uint32_t(random() % 5));
}

} // namespace

// Slow (about a minute and a half): run by its own test, Engine_Terrain_mesh_paths.
TEST(TrnMeshProperty, DISABLED_SeededPathsMeetWithoutCracks) {
    TrnTestTerrain generated = TrnTestGeneratedTerrain();
    ASSERT_TRUE(generated);
    std::mt19937 random(220);
    s_passes = s_checkedChunks = 0;
    for (int path = 0; path < 500 && !HasFailure(); ++path) {
        // Every other path flies over a created terrain of random heights and size.
        TrnTerrainPtr created;
        CTerrain * t = generated.get();
        if (path % 2) {
            std::uniform_real_distribution<float> rough(0, path % 4 == 1 ? 40.0f : 900.0f);
            const int32_t w = 2 + int32_t(random() % 5), h = 1 + int32_t(random() % 5);
            std::vector<float> heights(size_t(32 * w + 1) * size_t(32 * h + 1));
            for (float & z : heights)
                z = rough(random) - 400.0f;
            created = TrnShapedTerrain(RectF{-3072, -3072, -3072 + TRN_CHUNK_SIZE * float(w), -3072 + TRN_CHUNK_SIZE * float(h)},
                                       0, [&](int32_t col, int32_t row) { return heights[size_t(row) * size_t(32 * w + 1) + size_t(col)]; });
            TrnSetBudgetMode(created.get(), 0);
            t = created.get();
        }
        s_where = "path " + std::to_string(path);
        Watch watch(t);
        Fly(t, random, 6 + int(random() % 10));
    }
    EXPECT_GT(s_passes, 1000u);
    std::printf("trn_mesh: %u passes, %u chunk triangulations checked\n", s_passes, s_checkedChunks);
}
