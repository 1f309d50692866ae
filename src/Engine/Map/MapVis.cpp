// The visibility grids around the camera: the per-frame update (grid window, redo rule for the
// sweep, the view's frustum mask and the coarser levels), and the readers' entries.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrCull.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/MapVisInt.h"

#include <algorithm>
#include <cmath>

namespace IMapVis {
namespace {

constexpr float RISE = 50.0f;  // a camera rise past this redoes the sweep
constexpr int32_t MOST_BASE_CELLS = 1 << 24;  // keeps the cell arithmetic of any rectangle in range

size_t LevelWords(uint32_t level) {
    return size_t(MAP_VIS_CELLS >> level) * MapVisRowWords(level);
}

std::vector<uint32_t> & Level(State & s, uint32_t grid, uint32_t level) {
    ASSERT(grid <= 1 && level < MAP_VIS_LEVELS);
    return s.levels[grid * MAP_VIS_LEVELS + level];
}

// The pair-ORs of 16 bits: bit b of an entry is bit 2b or bit 2b + 1 of its index.
const std::vector<uint8_t> & PairTable() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536);
        for (uint32_t v = 0; v < t.size(); ++v) {
            uint32_t out = 0;
            for (uint32_t b = 0; b < 8; ++b)
                out |= ((v >> (2 * b)) & 3u ? 1u : 0u) << b;
            t[v] = uint8_t(out);
        }
        return t;
    }();
    return table;
}

// Base cells of a world distance, floored and kept in range; not a number counts as 0.
int32_t BaseCells(double distance) {
    const double cells = std::floor(distance / BASE_CELL);
    return cells >= 0.0 ? int32_t(std::min(cells, double(MOST_BASE_CELLS))) : 0;
}

// Level 0 of both grids: the raw bits inside the columns the view touches in each row.
void FrustumMask(State & s, const MapRect & rect) {
    // Kept in range for any rectangle, so that the view's columns less gx cannot overflow.
    const auto nearest = [](double v) {
        constexpr double LIMIT = 1 << 26;
        return int32_t(std::round(v >= -LIMIT ? std::min(v, LIMIT) : -LIMIT));
    };
    const int32_t gx = nearest((double(rect.minX) + BASE_CELL * s.originColumn) / GRID_CELL);
    const int32_t gy = nearest((double(rect.maxY) - BASE_CELL * s.originRow) / GRID_CELL);
    std::array<GrCullRow, CELLS> rows;
    // Without a device there is no view to cull by: every row whole.
    if (GrDeviceExists())
        GrCullViewGrid(GRID_CELL, GRID_CELL, gy - CELLS, gy, rows.data(), nullptr);
    else
        rows.fill({gx, gx + CELLS});
    for (uint32_t g = 0; g < 2; ++g) {
        std::vector<uint32_t> & level0 = Level(s, g, 0);
        std::fill(level0.begin(), level0.end(), 0u);
        for (int32_t i = 0; i < CELLS; ++i) {
            const GrCullRow & range = rows[size_t(CELLS - 1 - i)];
            const int32_t first = std::clamp(range.first - gx, 0, CELLS);
            const int32_t end = std::clamp(range.end - gx, 0, CELLS);
            for (int32_t w = first / 32; w < (end + 31) / 32; ++w) {
                const int32_t low = std::max(first - 32 * w, 0), high = std::min(end - 32 * w, 32);
                const uint32_t mask = uint32_t((uint64_t(1) << high) - 1) & ~uint32_t((uint64_t(1) << low) - 1);
                level0[size_t(i) * RAW_WORDS + size_t(w)] = s.raw[g][size_t(i) * RAW_WORDS + size_t(w)] & mask;
            }
        }
    }
}

// Level k row j: rows 2j and 2j + 1 of level k - 1 OR-ed, then each pair of bits.
void Reduce(State & s) {
    const std::vector<uint8_t> & pairs = PairTable();
    for (uint32_t g = 0; g < 2; ++g) {
        for (uint32_t k = 1; k < MAP_VIS_LEVELS; ++k) {
            const std::vector<uint32_t> & finer = Level(s, g, k - 1);
            std::vector<uint32_t> & coarser = Level(s, g, k);
            const uint32_t fineWords = MapVisRowWords(k - 1), words = MapVisRowWords(k);
            std::fill(coarser.begin(), coarser.end(), 0u);
            for (uint32_t j = 0; j < MAP_VIS_CELLS >> k; ++j) {
                uint32_t * out = coarser.data() + size_t(j) * words;
                for (uint32_t w = 0; w < fineWords; ++w) {
                    const uint32_t both = finer[size_t(2 * j) * fineWords + w] | finer[size_t(2 * j + 1) * fineWords + w];
                    const uint32_t bits = pairs[both & 0xFFFF] | uint32_t(pairs[both >> 16]) << 8;
                    out[w / 2] |= bits << (16 * (w % 2));
                }
            }
        }
    }
}

bool AnySet(const std::vector<uint32_t> & words) {
    return std::any_of(words.begin(), words.end(), [](uint32_t w) { return w != 0; });
}

} // namespace

State & Vis() {
    static State s = [] {
        State state;
        for (uint32_t i = 0; i < state.levels.size(); ++i)
            state.levels[i].assign(LevelWords(i % MAP_VIS_LEVELS), 0xFFFFFFFF);
        for (std::vector<uint32_t> & raw : state.raw)
            raw.assign(size_t(CELLS) * RAW_WORDS, 0u);
        state.heights.assign(size_t(CELLS) * HEIGHT_COLUMNS, Bounds{-INF, -INF});
        state.cache.assign(size_t(CACHE_BLOCKS) * CACHE_BLOCKS, Block{});
        return state;
    }();
    return s;
}

} // namespace IMapVis

using namespace IMapVis;

MapVisResult MapVisUpdate(float x, float y, float z, float reflectionHeight) {
    State & s = Vis();
    MapVisResult result = {false, false};
    if (s.testDouble)
        return {false, AnySet(Level(s, 1, 4))};
    const MapRect rect = MapGetRect();
    // The camera inside the map; a value that is not a number goes to the lower edge.
    const auto into = [](float v, float low, float high) { return v > high ? high : v >= low ? v : low; };
    const int32_t t = BaseCells(double(into(x, rect.minX, rect.maxX)) - rect.minX);
    const int32_t o = BaseCells(double(rect.maxY) - into(y, rect.minY, rect.maxY));
    // A camera height or water plane that is not a number is level with the water plane, or has none.
    if (!std::isfinite(z))
        z = 0.0f;
    if (std::isnan(reflectionHeight))
        reflectionHeight = INF;

    const int32_t originColumn = (t / BLOCK_BASE_CELLS - GRID_BLOCKS / 2) * BLOCK_BASE_CELLS;
    const int32_t originRow = (o / BLOCK_BASE_CELLS - GRID_BLOCKS / 2) * BLOCK_BASE_CELLS;
    if (originColumn != s.originColumn || originRow != s.originRow || s.highestTop == INF) {
        s.originColumn = originColumn;
        s.originRow = originRow;
        // The map's sides in whole blocks: a side that is not a multiple of 3,072 ends in flat ground.
        const auto side = [](double extent) {
            const int32_t cells = BaseCells(extent + BASE_CELL / 2);
            return (cells + BLOCK_BASE_CELLS - 1) / BLOCK_BASE_CELLS * BLOCK_BASE_CELLS;
        };
        constexpr int32_t SPAN = GRID_BLOCKS * BLOCK_BASE_CELLS;
        s.covered[0] = std::max(originColumn, 0);
        s.covered[1] = std::max(originRow, 0);
        s.covered[2] = std::min(side(double(rect.maxX) - rect.minX), originColumn + SPAN);
        s.covered[3] = std::min(side(double(rect.maxY) - rect.minY), originRow + SPAN);
        result.changed = true;
        MapVisBuildHeights();
        s.eyeHeight = INF;
    }

    const int32_t column = std::clamp((t - originColumn) / 2, 1, CELLS - 2);
    const int32_t row = std::clamp((o - originRow) / 2, 1, CELLS - 2);
    ASSERT(column >= 192 && column <= 207 && row >= 192 && row <= 207);
    if (column != s.cameraColumn || row != s.cameraRow || z < s.eyeHeight || reflectionHeight != s.reflectionHeight) {
        s.cameraColumn = column;
        s.cameraRow = row;
        s.reflectionHeight = reflectionHeight;
        s.eyeHeight = z - RISE;
        result.changed = true;
        MapVisSweep();
    }

    FrustumMask(s, rect);
    Reduce(s);
    result.reflectionNeeded = AnySet(Level(s, 1, 4));
    return result;
}

void MapVisReset() {
    State & s = Vis();
    for (Block & block : s.cache)
        block.valid = 0;
    s.heightBias = DEFAULT_BIAS;
    s.eyeHeight = INF;
    s.highestTop = INF;
}

void MapVisSetHeightBias(float bias) {
    Vis().heightBias = bias;
}

void MapToggleVisDebug() {
    State & s = Vis();
    s.useVisData = !s.useVisData;
    MapVisReset();
}

const uint32_t * MapVisGetLevelCells(uint32_t grid, uint32_t level, const uint32_t ** end) {
    const std::vector<uint32_t> & words = Level(Vis(), grid, level);
    if (end)
        *end = words.data() + words.size();
    return words.data();
}

void MapVisMarkAllVisible() {
    State & s = Vis();
    s.testDouble = false;
    for (std::vector<uint32_t> & words : s.levels)
        std::fill(words.begin(), words.end(), 0xFFFFFFFF);
}

#ifdef OV_DEV
void MapDevSetVisMask(uint32_t grid, uint32_t level, const uint32_t * words, size_t count) {
    State & s = Vis();
    std::vector<uint32_t> & cells = Level(s, grid, level);
    ASSERT(count <= cells.size() && (words || !count));
    std::fill(std::copy_n(words, count, cells.begin()), cells.end(), 0xFFFFFFFF);
    s.testDouble = true;
}

Bounds * MapDevVisHeights() {
    return Vis().heights.data();
}

void MapDevVisSweep(int32_t cameraColumn, int32_t cameraRow, float eye, float highestTop, float reflectionHeight) {
    State & s = Vis();
    s.cameraColumn = cameraColumn;
    s.cameraRow = cameraRow;
    s.eyeHeight = eye;
    s.highestTop = highestTop;
    s.reflectionHeight = reflectionHeight;
    MapVisSweep();
}

const uint32_t * MapDevVisRaw(uint32_t grid) {
    ASSERT(grid <= 1);
    return Vis().raw[grid].data();
}

void MapDevVisReduce() {
    Reduce(Vis());
}
#endif
