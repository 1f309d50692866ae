// The visibility sweep's height bounds: per 192-unit cell the highest and lowest ground, from the
// terrain's samples block by block through a cache of the blocks around the camera.
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapVisInt.h"

#include <algorithm>

namespace IMapVisHeights {
namespace {

using namespace IMapVis;

// Fills the sweep's grid of ground bounds, in heights that grow downwards, so the smaller value is
// the higher ground. MapVisBuildHeights walks the blocks of the covered rectangle, takes each from
// the cache or has Compute rebuild it from the terrain's samples, and copies its cells into the
// window. The window's origin and covered rectangle in the shared State must be set before it
// runs.
constexpr int32_t SAMPLES = BLOCK_BASE_CELLS + 1;

// The block's 33 x 33 terrain samples, ground under water counted at the water plane; samples the
// terrain lacks (no terrain, or a map rectangle wider than it) are level with the plane too.
void ReadSamples(int32_t column, int32_t row, std::array<float, SAMPLES * SAMPLES> * samples) {
    samples->fill(0.0f);
    const CellRect extent = MapGetTerrainExtent();
    const int32_t x0 = column * BLOCK_BASE_CELLS, y0 = row * BLOCK_BASE_CELLS;
    const CellRect want = {std::max(x0, extent.x0), std::max(y0, extent.y0), std::min(x0 + SAMPLES, extent.x1),
                           std::min(y0 + SAMPLES, extent.y1)};
    if (want.x0 >= want.x1 || want.y0 >= want.y1)
        return;
    MapIter it;
    MapIterTerrainHeights(&it, want);
    if (!it.grid)
        return;
    const size_t count = size_t(want.x1 - want.x0) * size_t(want.y1 - want.y0);
    for (size_t done = 0; done < count && it.runLength > 0; MapIterNext(&it)) {
        const float * sample = MapIterFloats(it);
        // Map positions become block positions: block column 2 starts at x0 = 64, so a sample at x
        // = 70 lands in column 6. A sample of 12, below the plane, becomes 0; one of -40 stays.
        for (int32_t k = 0; k < it.runLength; ++k, ++done)
            (*samples)[size_t(it.y - y0) * SAMPLES + size_t(it.x + k - x0)] = std::min(sample[k], 0.0f);
    }
}

void Compute(State & s, Block & block, int32_t column, int32_t row) {
    std::array<float, SAMPLES * SAMPLES> samples;
    ReadSamples(column, row, &samples);
    block.highestTop = INF;
    for (int32_t v = 0; v < BLOCK_CELLS; ++v) {
        for (int32_t u = 0; u < BLOCK_CELLS; ++u) {
            float low = INF, high = -INF;
            // A cell spans 3 x 3 samples and shares its edge samples with its neighbours: u = 0
            // reads columns 0 to 2, u = 1 columns 2 to 4. The block's last cell needs the one
            // extra sample.
            for (int32_t y = 2 * v; y <= 2 * v + 2; ++y) {
                for (int32_t x = 2 * u; x <= 2 * u + 2; ++x) {
                    low = std::min(low, samples[size_t(y) * SAMPLES + size_t(x)]);
                    high = std::max(high, samples[size_t(y) * SAMPLES + size_t(x)]);
                }
            }
            // The bias is baked in, so a cached block keeps the one it was computed with until it
            // is computed again.
            const Bounds bounds = {low - s.heightBias, high};
            block.cells[size_t(v) * BLOCK_CELLS + size_t(u)] = bounds;
            block.highestTop = std::min(block.highestTop, bounds.top);
        }
    }
    block.valid = 1;
    block.column = uint32_t(column);
    block.row = uint32_t(row);
}

} // namespace
} // namespace IMapVisHeights

void MapVisBuildHeights() {
    using namespace IMapVisHeights;
    State & s = Vis();
    const int32_t * c = s.covered;
    ASSERT(c[0] % BLOCK_BASE_CELLS == 0 && c[1] % BLOCK_BASE_CELLS == 0 && c[2] % BLOCK_BASE_CELLS == 0 &&
           c[3] % BLOCK_BASE_CELLS == 0);
    // Stays INF when no block is covered, which makes the next MapVisUpdate build again.
    s.highestTop = INF;
    std::fill(s.heights.begin(), s.heights.end(), Bounds{OUTSIDE, OUTSIDE});
    for (int32_t r = c[1] / BLOCK_BASE_CELLS; r < c[3] / BLOCK_BASE_CELLS; ++r) {
        for (int32_t b = c[0] / BLOCK_BASE_CELLS; b < c[2] / BLOCK_BASE_CELLS; ++b) {
            // Blocks CACHE_BLOCKS apart share a slot, so the stored column and row must match as
            // well.
            Block & block = s.cache[size_t(b % CACHE_BLOCKS) + size_t(r % CACHE_BLOCKS) * CACHE_BLOCKS];
            if (!block.valid || block.column != uint32_t(b) || block.row != uint32_t(r))
                Compute(s, block, b, r);
            // Two base cells make one grid cell: with the origin at -288, block 3 starts at (96 +
            // 288) / 2 = 192.
            const int32_t row0 = (BLOCK_BASE_CELLS * r - s.originRow) / 2;
            const int32_t column0 = (BLOCK_BASE_CELLS * b - s.originColumn) / 2;
            ASSERT(row0 >= 0 && column0 >= 0 && row0 + BLOCK_CELLS <= CELLS && column0 + BLOCK_CELLS <= CELLS);
            for (int32_t v = 0; v < BLOCK_CELLS; ++v)
                std::copy_n(block.cells.begin() + v * BLOCK_CELLS, BLOCK_CELLS, &HeightAt(s, column0, row0 + v));
            s.highestTop = std::min(s.highestTop, block.highestTop);
        }
    }
    // The rim is set last, over the copied blocks, and does not count towards highestTop.
    for (int32_t k = 0; k < CELLS; ++k) {
        HeightAt(s, k, 0) = HeightAt(s, k, CELLS - 1) = {-INF, -INF};
        HeightAt(s, 0, k) = HeightAt(s, CELLS - 1, k) = {-INF, -INF};
    }
}
