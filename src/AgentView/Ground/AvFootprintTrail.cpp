// The trail grid over the map rectangle: a position is recorded in its cell unless the cell is
// marked already or a recorded point of the cells around it lies closer than one cell.
#include "AgentView/Ground/AvFootprintTrail.h"
#include "AgentView/Av.h"
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/AvUtil.h"
#include "Engine/Map/MapNav.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace IAvFootprintTrail {
namespace {

// Keeps a coarse, fixed-size record of where a position has been. AvFootprintTrailInitialize sizes
// the word array from the map rectangle, AvFootprintMarkTrail fills cells in it, and
// AvGetFootprintGrid hands out the array itself, so its pointer lasts only until the next
// initialize or shutdown. With no grid the size is zero and marks are dropped.
constexpr float    CELL_SQUARED = AV_TRAIL_CELL * AV_TRAIL_CELL;
constexpr uint32_t STEPS = 63;
// Keeps a point with fx and fy of 0 apart from an empty cell.
constexpr uint16_t MARKED = 0x8000;
// A map rectangle wider than this many cells is not a map: no grid.
constexpr float    MAX_CELLS = 4096.0f;

std::vector<uint16_t> s_words;
uint32_t s_width, s_height;
float    s_rect[4];

} // namespace
} // namespace IAvFootprintTrail

using namespace IAvFootprintTrail;

void AvFootprintTrailInitialize() {
    const MapRect rect = MapGetRect();
    s_rect[0] = rect.minX, s_rect[1] = rect.minY, s_rect[2] = rect.maxX, s_rect[3] = rect.maxY;
    const float across = (s_rect[2] - s_rect[0]) / AV_TRAIL_CELL, down = (s_rect[3] - s_rect[1]) / AV_TRAIL_CELL;
    s_width = s_height = 0;
    s_words.clear();
    if (!(across >= 0.0f && across < MAX_CELLS && down >= 0.0f && down < MAX_CELLS)) {
        AvLogPrintf(2, L"Trail grid: map rectangle %g x %g refused", double(across), double(down));
        return;
    }
    // The extra cell takes positions on the far edge: a rectangle 2304 wide gives 2 + 1 cells, and
    // x on that edge falls in cell 2.
    s_width = uint32_t(std::floor(across)) + 1;
    s_height = uint32_t(std::floor(down)) + 1;
    s_words.assign(size_t(s_width) * s_height, 0);
}

void AvFootprintTrailShutdown() {
    std::vector<uint16_t>().swap(s_words);
    s_width = s_height = 0;
}

void AvFootprintMarkTrail(const Vec3 & position) {
    const float x = position.x, y = position.y;
    if (!(x >= s_rect[0] && x <= s_rect[2] && y >= s_rect[1] && y <= s_rect[3]))
        return;
    const float across = (x - s_rect[0]) / AV_TRAIL_CELL, down = (y - s_rect[1]) / AV_TRAIL_CELL;
    const auto cx = uint32_t(std::floor(across)), cy = uint32_t(std::floor(down));
    if (cx >= s_width || cy >= s_height || s_words[size_t(cy) * s_width + cx])
        return;
    // Halfway across a cell gives floor(31.5) = 31; rounding down moves the stored point by less
    // than one 63rd, about 18 units.
    const auto fx = std::min(uint32_t(std::floor(STEPS * (across - float(cx)))), STEPS);
    const auto fy = std::min(uint32_t(std::floor(STEPS * (down - float(cy)))), STEPS);
    // Points two cells away are at least one cell distant, so the neighbours that exist are
    // enough.
    for (uint32_t ny = cy ? cy - 1 : 0; ny <= std::min(cy + 1, s_height - 1); ++ny) {
        for (uint32_t nx = cx ? cx - 1 : 0; nx <= std::min(cx + 1, s_width - 1); ++nx) {
            const uint16_t word = s_words[size_t(ny) * s_width + nx];
            if (!word)
                continue;
            const float px = s_rect[0] + (float(nx) + float(word & STEPS) / STEPS) * AV_TRAIL_CELL;
            const float py = s_rect[1] + (float(ny) + float((word >> 6) & STEPS) / STEPS) * AV_TRAIL_CELL;
            if ((px - x) * (px - x) + (py - y) * (py - y) < CELL_SQUARED)
                return;
        }
    }
    // fx 31 and fy 10 make 0x8000 | 0x280 | 0x1F = 0x829F.
    s_words[size_t(cy) * s_width + cx] = uint16_t(MARKED | fy << 6 | fx);
}

void AvGetFootprintGrid(uint32_t * width, uint32_t * height, const uint16_t ** words) {
    *width = s_width;
    *height = s_height;
    *words = s_words.empty() ? nullptr : s_words.data();
}
