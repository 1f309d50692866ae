// The visibility grids: the sweep's edge cases over level ground and synthetic height grids, the
// redo rule of the update, the frustum mask inside the map and the OR reductions.
#include "Engine/Gr/GrCull.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapVisInt.h"
#include "Engine/Services/Partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using IMapVis::Bounds;
constexpr int32_t N = int32_t(MAP_VIS_CELLS);
constexpr float INF = IMapVis::INF;
constexpr Vec3 UP = {0.0f, 0.0f, -1.0f};

bool Bit(const uint32_t * words, uint32_t level, int32_t column, int32_t row) {
    return words[size_t(row) * MapVisRowWords(level) + size_t(column) / 32] >> (column % 32) & 1;
}

// Level ground at the water plane: tops raised by the bias, the ring and `outside` as the sweep's.
void LevelGround(int32_t inside0 = 1, int32_t inside1 = N - 1) {
    Bounds * heights = MapDevVisHeights();
    for (int32_t r = 0; r < N; ++r) {
        for (int32_t c = 0; c < IMapVis::HEIGHT_COLUMNS; ++c) {
            Bounds & b = heights[size_t(r) * IMapVis::HEIGHT_COLUMNS + size_t(c)];
            const bool ring = r == 0 || c == 0 || r == N - 1 || c >= N - 1;
            const bool in = c >= inside0 && c < inside1 && r >= inside0 && r < inside1;
            b = ring ? Bounds{-INF, -INF} : in ? Bounds{-240.0f, 0.0f} : Bounds{IMapVis::OUTSIDE, IMapVis::OUTSIDE};
        }
    }
}

Bounds & At(int32_t column, int32_t row) {
    return MapDevVisHeights()[size_t(row) * IMapVis::HEIGHT_COLUMNS + size_t(column)];
}

// A camera over the map's centre looking north and down, as the game view sets it.
void View(const Vec3 & eye, const Vec3 & target) {
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, UP);
}

class MapVis : public GrTextureFixture {
protected:
    MapVis() {
        // No map: the rectangle double and no terrain, which reads as level ground at the water plane.
        MapDevSetRect(-12288.0f, -12288.0f, 12288.0f, 12288.0f);
        MapVisReset();
    }
    ~MapVis() override {
        MapDevReset();
        MapVisReset();
        MapVisMarkAllVisible();
    }
};

// Flat ground at the water plane hides nothing: grid 0 is the frustum mask inside the map, and
// every seen cell is seen past the plane too; past the map's edge grid 1 holds only the first
// outside cells in view, where the rays ran off the map.
TEST_F(MapVis, FlatGroundAtTheWaterPlaneIsTheFrustumMaskInsideTheMap) {
    const Vec3 eye = {100.0f, -2000.0f, -600.0f}, target = {100.0f, 3000.0f, 0.0f};
    View(eye, target);
    const MapVisResult result = MapVisUpdate(eye.x, eye.y, eye.z, 0.0f);
    EXPECT_TRUE(result.changed);
    EXPECT_TRUE(result.reflectionNeeded);
    // Camera block (4, 4) of the map's 8 x 8: the grid's origin is 12 blocks up and left of it.
    const int32_t originColumn = (4 - 12) * 16, originRow = (4 - 12) * 16;
    const int32_t gx = int32_t(std::lround((-12288.0 + 192.0 * originColumn) / 192.0));
    const int32_t gy = int32_t(std::lround((12288.0 - 192.0 * originRow) / 192.0));
    std::vector<GrCullRow> rows(N);
    GrCullViewGrid(192.0f, 192.0f, gy - N, gy, rows.data(), nullptr);
    const uint32_t * grid0 = MapVisGetLevelCells(0, 0);
    const uint32_t * grid1 = MapVisGetLevelCells(1, 0);
    size_t seen = 0;
    for (int32_t r = 0; r < N; ++r) {
        const GrCullRow & range = rows[size_t(N - 1 - r)];
        for (int32_t c = 0; c < N; ++c) {
            const bool map = c >= -originColumn && c < -originColumn + 128 && r >= -originRow && r < -originRow + 128;
            const bool view = c + gx >= range.first && c + gx < range.end;
            ASSERT_EQ(Bit(grid0, 0, c, r), map && view) << c << " " << r;
            const bool edge = c == 127 || c == 256 || r == 127 || r == 256;
            if (map || !view || !edge) {
                ASSERT_EQ(Bit(grid1, 0, c, r), map && view) << c << " " << r;
            }
            seen += map && view;
        }
    }
    EXPECT_GT(seen, 1000u);
}

// The sweep is redone for a rise of more than 50 units or a new cell or water plane, not for a descent.
TEST_F(MapVis, ARiseOfMoreThanFiftyUnitsRedoesTheSweepAndADescentDoesNot) {
    const Vec3 eye = {100.0f, -2000.0f, -600.0f};
    View(eye, {100.0f, 3000.0f, 0.0f});
    EXPECT_TRUE(MapVisUpdate(eye.x, eye.y, eye.z, 0.0f).changed);
    struct Case {
        float dx, dz, reflection;
        bool  changed;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, false},    {0.0f, -50.0f, 0.0f, false}, {0.0f, -51.0f, 0.0f, true},
        {0.0f, 400.0f, 0.0f, false},  {0.0f, 400.0f, 7.0f, true},  {100.0f, 400.0f, 7.0f, true},
        {150.0f, 400.0f, 7.0f, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(MapVisUpdate(eye.x + c.dx, eye.y, eye.z + c.dz, c.reflection).changed, c.changed)
            << c.dx << " " << c.dz;
}

// Cells outside the map are never seen; a ray that runs off the map while the sight line descends
// marks the first outside cell in grid 1.
TEST_F(MapVis, CellsOutsideTheMapAreNeverSeenButADescendingRayMarksThemInGridOne) {
    LevelGround(150, 250);
    MapDevVisSweep(200, 200, -550.0f, -240.0f, INF);
    const uint32_t * raw0 = MapDevVisRaw(0);
    const uint32_t * raw1 = MapDevVisRaw(1);
    size_t marked = 0;
    for (int32_t r = 0; r < N; ++r) {
        for (int32_t c = 0; c < N; ++c) {
            const bool in = c >= 150 && c < 250 && r >= 150 && r < 250;
            ASSERT_EQ(Bit(raw0, 0, c, r), in) << c << " " << r;
            if (Bit(raw1, 0, c, r)) {
                // No water plane: only the outside cells next to the map's edge.
                ASSERT_FALSE(in) << c << " " << r;
                ASSERT_TRUE(c >= 149 && c <= 250 && r >= 149 && r <= 250) << c << " " << r;
                ++marked;
            }
        }
    }
    EXPECT_GE(marked, 300u);
}

// A wall above the sight line raises it: the cells behind the wall are hidden, those before it
// and the wall are seen. A ridge across the whole grid hides its far side.
TEST_F(MapVis, AWallRaisesTheSightLineAndHidesTheCellsBehindIt) {
    LevelGround();
    for (int32_t r = 1; r < N - 1; ++r)
        At(210, r) = {-1240.0f, -1000.0f};
    MapDevVisSweep(200, 200, -100.0f, -1240.0f, INF);
    const uint32_t * raw0 = MapDevVisRaw(0);
    for (int32_t c = 1; c < N - 1; ++c) {
        if (c != 200) {  // no ray tests the camera's own cell
            EXPECT_EQ(Bit(raw0, 0, c, 200), c <= 210) << c;
        }
    }
    // The eye above the wall's line sees over it again.
    MapDevVisSweep(200, 200, -3000.0f, -1240.0f, INF);
    EXPECT_TRUE(Bit(MapDevVisRaw(0), 0, 215, 200));
}

// Rectangles from map data and cameras that are not numbers are swept without an assertion; a map
// whose sides are not whole blocks ends in level ground up to them, and nothing past is seen.
TEST_F(MapVis, OddRectanglesAndCamerasAreSweptWithoutFault) {
    const float nan = std::nanf("");
    struct Case {
        RectF rect;
        Vec3  eye;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 5000.0f, 4000.0f}, {2500.0f, 2000.0f, -300.0f}},  // sides not whole blocks
        {{0.0f, 0.0f, 5000.0f, 4000.0f}, {nan, nan, nan}},
        {{0.0f, 0.0f, 5000.0f, 4000.0f}, {-INF, INF, INF}},
        {{-1e30f, -1e30f, 1e30f, 1e30f}, {0.0f, 0.0f, -100.0f}},
        {{100.0f, 100.0f, -100.0f, -100.0f}, {0.0f, 0.0f, -100.0f}},  // inverted
        {{nan, nan, nan, nan}, {0.0f, 0.0f, -100.0f}},
    };
    View({0.0f, -100.0f, -500.0f}, {0.0f, 1000.0f, 0.0f});
    for (const Case & c : cases) {
        MapDevSetRect(c.rect.minX, c.rect.minY, c.rect.maxX, c.rect.maxY);
        MapVisReset();
        EXPECT_TRUE(MapVisUpdate(c.eye.x, c.eye.y, c.eye.z, nan).changed);
    }
    // 5,000 by 4,000 units: one block, 32 x 32 cells.
    MapDevSetRect(0.0f, 0.0f, 5000.0f, 4000.0f);
    MapVisReset();
    MapVisUpdate(2500.0f, 2000.0f, -300.0f, INF);
    const uint32_t * raw0 = MapDevVisRaw(0);
    for (int32_t r = 1; r < N - 1; ++r) {
        for (int32_t c = 1; c < N - 1; ++c) {
            const bool in = c >= 192 && c < 224 && r >= 192 && r < 224;
            if (c != 205 || r != 202) {  // the camera's cell
                ASSERT_EQ(Bit(raw0, 0, c, r), in) << c << " " << r;
            }
        }
    }
}

// Each bit of level n is the OR of its 2 x 2 children at level n - 1, over random level-0 grids.
TEST_F(MapVis, EachCoarserBitIsTheOrOfItsFourChildren) {
    std::mt19937 random(2718);
    std::printf("seed 2718\n");
    for (int round = 0; round < 4; ++round) {
        for (uint32_t g = 0; g < 2; ++g) {
            std::vector<uint32_t> level0(size_t(N) * MapVisRowWords(0));
            // Sparse grids, so that an OR of four is not almost always set.
            for (uint32_t & w : level0)
                w = uint32_t(random()) & uint32_t(random()) & uint32_t(random()) & (round % 2 ? 0xFFFFFFFF : uint32_t(random()));
            for (int32_t r = 0; r < N; ++r)
                level0[size_t(r) * MapVisRowWords(0) + 12] &= 0xFFFF;  // cells 400 and past are none
            MapDevSetVisMask(g, 0, level0.data(), level0.size());
        }
        MapDevVisReduce();
        for (uint32_t g = 0; g < 2; ++g) {
            for (uint32_t k = 1; k < MAP_VIS_LEVELS; ++k) {
                const uint32_t * finer = MapVisGetLevelCells(g, k - 1);
                const uint32_t * coarser = MapVisGetLevelCells(g, k);
                const int32_t side = N >> k;
                for (int32_t r = 0; r < side; ++r) {
                    for (int32_t c = 0; c < int32_t(32 * MapVisRowWords(k)); ++c) {
                        const bool inside = c < side;
                        const bool any = inside && (Bit(finer, k - 1, 2 * c, 2 * r) || Bit(finer, k - 1, 2 * c + 1, 2 * r) ||
                                                    Bit(finer, k - 1, 2 * c, 2 * r + 1) ||
                                                    Bit(finer, k - 1, 2 * c + 1, 2 * r + 1));
                        ASSERT_EQ(Bit(coarser, k, c, r), any) << g << " " << k << " " << c << " " << r;
                    }
                }
            }
        }
    }
}

// Block (bx + 3, by - 2) of the map lies in level-4 cell (15, 10) of the camera's grid.
TEST(MapVisRange, ABlockOfTheMapIsItsCellOfTheCameraGrid) {
    const int32_t bx = 7, by = 9;
    const CellRect at = PartitionCellRange({bx + 3, by - 2, bx + 4, by - 1}, bx, by, 4);
    EXPECT_EQ(at, (CellRect{15, 10, 16, 11}));
}

} // namespace
