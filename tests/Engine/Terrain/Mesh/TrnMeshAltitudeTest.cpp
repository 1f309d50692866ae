// The altitude over the drawn surface against the exported triangles, and against the full grid
// where every chunk is at full detail.
#include "Engine/Terrain/Mesh/TrnMeshCheck.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnTestGenerated.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// The lowest point of the exported triangles of every chunk under the disc's square.
bool OverExported(const CTerrain * t, const Vec3 & point, float * altitude) {
    TrnAltRange range;
    *altitude = 0;
    if (!TrnQueryAltRange(t, point, &range))
        return false;
    *altitude = std::numeric_limits<float>::infinity();
    // The altitude starts at infinity so that the first triangle touched replaces it, and this
    // flag records whether any was.
    bool touched = false;
    // The point's z is the radius of the disc, not a height, and it is never taken smaller than 1.
    const float r = std::max(point.z, 1.0f);
    for (int32_t cy = range.chunks.y0; cy < range.chunks.y1; ++cy)
        for (int32_t cx = range.chunks.x0; cx < range.chunks.x1; ++cx) {
            const Chunk * chunk = TrnChunkAt(&t->chunks, cx, cy);
            for (const TrnMeshTri & tri : TrnMeshChunkTriangles(chunk)) {
                Vec3 v[3];
                for (int k = 0; k < 3; ++k) {
                    // Mesh points count half cells and the height map whole ones: the point 66, 4
                    // is column 33, row 2.
                    const uint32_t col = uint32_t(tri[k].x / 2), row = uint32_t(tri[k].y / 2);
                    // x and y are taken relative to the disc's centre. Rows run down from maxY, so
                    // a greater row means a smaller y. The height stays absolute.
                    v[k] = {t->extent.minX + TRN_CELL_SIZE * float(col) - point.x,
                            t->extent.maxY - TRN_CELL_SIZE * float(row) - point.y, *TrnMapHeight(t->map, col, row)};
                }
                // The call stands left of the || so that it runs for every triangle. The other way
                // round, the first touch would stop later triangles from lowering the altitude.
                touched = TrnTriangleDisc(v[0], v[1], v[2], r, TRN_DISC_ALTITUDE, altitude, nullptr) || touched;
            }
        }
    // Turns the starting infinity back into 0 when the disc misses every triangle.
    if (!touched)
        *altitude = 0;
    return touched;
}

} // namespace

TEST(TrnMeshAltitude, DrawnSurfaceAgainstItsTriangles) {
    // Near chunks around the middle, coarser ones further out.
    TrnTestTerrain t = TrnTestGeneratedFlownOver(4.2f, 2.7f, -600.0f);
    ASSERT_TRUE(t);
    uint32_t coarse = 0;
    for (const Chunk * chunk : t->chunks.slots) {
        ASSERT_TRUE(chunk);
        // Counts the chunks with fewer than 1024 leaves. More than ten are required, so that the
        // test does cover reduced meshes.
        coarse += chunk->active->leafCount < 1024;
    }
    EXPECT_GT(coarse, 10u);
    std::mt19937 random(2202);
    // The 200 units beyond each edge let some discs hang over the border or miss the terrain.
    std::uniform_real_distribution<float> x(t->extent.minX - 200, t->extent.maxX + 200);
    std::uniform_real_distribution<float> y(t->extent.minY - 200, t->extent.maxY + 200);
    // Below 130 units no square of two cells lies wholly inside a disc, so only triangles answer.
    std::uniform_real_distribution<float> radius(0, 130);
    uint32_t touching = 0;
    // Stops at the first disc that fails, which keeps one fault from being reported up to 2000
    // times.
    for (int i = 0; i < 2000 && !HasFailure(); ++i) {
        const Vec3 point{x(random), y(random), radius(random)};
        float drawn = 0, want = 0;
        const bool touched = OverExported(t.get(), point, &want);
        EXPECT_EQ(TrnQueryAltitudeDrawn(t.get(), point, &drawn), touched) << i;
        EXPECT_NEAR(drawn, want, 0.01f) << "disc " << i << " at " << point.x << ", " << point.y << " radius " << point.z;
        touching += touched;
    }
    // Guards against agreement by default: if both sides found nothing for most discs, the
    // comparisons above would prove little.
    EXPECT_GT(touching, 1500u);
}

TEST(TrnMeshAltitude, FullDetailIsTheGrid) {
    TrnTestTerrain t = TrnTestGeneratedFullDetail();
    ASSERT_TRUE(t);
    for (const Chunk * chunk : t->chunks.slots) {
        ASSERT_TRUE(chunk);
        // Full detail must be set and near must be clear, in every chunk.
        EXPECT_EQ(chunk->flags & (TRN_CHUNK_FULL_DETAIL | TRN_CHUNK_NEAR), TRN_CHUNK_FULL_DETAIL);
    }
    std::mt19937 random(2203);
    std::uniform_real_distribution<float> x(t->extent.minX - 300, t->extent.maxX + 300);
    std::uniform_real_distribution<float> y(t->extent.minY - 300, t->extent.maxY + 300);
    // Both sides are queries here, so the radius may go far beyond the 130 units that the triangle
    // test keeps to.
    std::uniform_real_distribution<float> radius(0, 700);
    for (int i = 0; i < 2000 && !HasFailure(); ++i) {
        const Vec3 point{x(random), y(random), radius(random)};
        float drawn = 0, grid = 0;
        EXPECT_EQ(TrnQueryAltitudeDrawn(t.get(), point, &drawn), TrnQueryAltitude(t.get(), point, &grid, nullptr)) << i;
        EXPECT_NEAR(drawn, grid, 1e-3f) << "disc " << i << " at " << point.x << ", " << point.y << " radius " << point.z;
    }
}
