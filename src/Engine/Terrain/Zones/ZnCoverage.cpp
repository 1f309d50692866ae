/*
 * Packs the classification of a polygon's BSP into 2-bit cells and answers population queries from
 * them. ZnCoverageBuild takes its rectangle from ZnCoverageCells, appends that many bytes to the
 * shared blob and classifies cell by cell; ZnCoverageQuery later reads the codes back through
 * Code. Writer and reader share RowBytes, which is exact only while a grid's width is a multiple
 * of 4. A grid refers to its bytes by offset, so it stays valid when the blob grows. The query
 * does not check the blob's size, so a grid from a file has to pass ZnCoverageFits first.
 */
#include "Engine/Terrain/Zones/ZnCoverage.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>

namespace IZnCoverage {
namespace {

size_t RowBytes(const CellRect & cells) {
    return size_t(int64_t(cells.x1) - cells.x0) / 4;
}

// The cell must lie in the grid, which ZnCoverageQuery ensures by clipping. Column 5 of a row, for
// example, is in byte 1 and is shifted down by 4 bits.
uint32_t Code(const uint8_t * grid, const CellRect & cells, int64_t x, int64_t y) {
    const size_t i = size_t(x - cells.x0), j = size_t(y - cells.y0);
    return grid[j * RowBytes(cells) + i / 4] >> (6 - 2 * (i % 4)) & 3;
}

// The code of the cell with lower-left corner (x, y): the first of its edges (bottom, top,
// left, right) that crosses the boundary makes it partly inside, four inside edges fully; else
// its corner decides.
uint32_t Classify(const ZnBspNode * nodes, int32_t root, float x, float y) {
    const float c = ZN_COVERAGE_CELL;
    const Vec2 edges[4][2] = {{{x, y}, {x + c, y}},
                              {{x, y + c}, {x + c, y + c}},
                              {{x, y + c}, {x, y}},
                              {{x + c, y + c}, {x + c, y}}};
    uint32_t inside = 0;
    for (const auto & edge : edges) {
        const ZnSegmentClass k = ZnBspClassifySegment(nodes, root, edge[0], edge[1]);
        if (k == ZN_SEGMENT_MIXED)
            return ZN_COVERAGE_PARTLY;
        inside += k == ZN_SEGMENT_INSIDE;
    }
    if (inside == 4)
        return ZN_COVERAGE_INSIDE;
    return ZnBspContainsPoint(nodes, root, {x, y}) ? ZN_COVERAGE_PARTLY : ZN_COVERAGE_OUTSIDE;
}

} // namespace
} // namespace IZnCoverage

CellRect ZnCoverageCells(const RectF & bounds, const RectF & map) {
    const RectF r{std::max(bounds.minX, map.minX), std::max(bounds.minY, map.minY), std::min(bounds.maxX, map.maxX),
                  std::min(bounds.maxY, map.maxY)};
    if (!(r.maxX >= r.minX && r.maxY >= r.minY))
        return {};  // the zone misses the map
    CellRect cells;
    cells.x0 = MathFloorToInt(r.minX / ZN_COVERAGE_CELL);
    cells.y0 = MathFloorToInt(r.minY / ZN_COVERAGE_CELL);
    // The width is rounded up to whole bytes, so x1 may pass the clipped bounds. From 200 to 1200
    // units, x0 is 1 and the end rounds up to 7; the width of 6 becomes 8 and x1 is 9.
    cells.x1 = cells.x0 + (MathCeilToInt(r.maxX / ZN_COVERAGE_CELL) - cells.x0 + 3) / 4 * 4;
    cells.y1 = MathCeilToInt(r.maxY / ZN_COVERAGE_CELL);
    return cells;
}

size_t ZnCoverageBytes(const CellRect & cells) {
    return IZnCoverage::RowBytes(cells) * size_t(int64_t(cells.y1) - cells.y0);
}

ZnCoverageGrid ZnCoverageBuild(const ZnBspNode * nodes, int32_t root, const RectF & bounds, const RectF & map,
                               TArray<uint8_t> * blob) {
    using namespace IZnCoverage;
    ASSERT(nodes && blob);
    ZnCoverageGrid grid;
    grid.offset = uint32_t(blob->Count());
    grid.cells = ZnCoverageCells(bounds, map);
    const int32_t h = grid.cells.y1 - grid.cells.y0;
    const size_t row = RowBytes(grid.cells);
    uint8_t * out = blob->Append(ZnCoverageBytes(grid.cells));
    // The loop ORs four codes into each byte, so the bytes have to start at zero.
    std::fill(out, out + ZnCoverageBytes(grid.cells), uint8_t(0));
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < grid.cells.x1 - grid.cells.x0; ++i) {
            const uint32_t code = Classify(nodes, root, float(grid.cells.x0 + i) * ZN_COVERAGE_CELL,
                                           float(grid.cells.y0 + j) * ZN_COVERAGE_CELL);
            out[size_t(j) * row + size_t(i) / 4] |= uint8_t(code << (6 - 2 * (i % 4)));
        }
    }
    return grid;
}

bool ZnCoverageFits(const ZnCoverageGrid & grid, size_t blobSize) {
    // The differences are taken in 64 bits because corners read from a file may be far enough
    // apart to overflow 32. The product below then stays under 2^62, so adding the offset cannot
    // wrap.
    const int64_t w = int64_t(grid.cells.x1) - grid.cells.x0, h = int64_t(grid.cells.y1) - grid.cells.y0;
    if (w < 0 || h < 0 || w % 4)
        return false;
    return uint64_t(grid.offset) + uint64_t(w / 4) * uint64_t(h) <= blobSize;
}

uint32_t ZnCoverageQuery(const uint8_t * blob, const ZnCoverageGrid & grid, uint32_t level, int32_t cellX,
                         int32_t cellY) {
    using namespace IZnCoverage;
    ASSERT(level < ZN_LEVELS);
    // Level 0 cells are half a coverage cell; higher ones span 2^(level - 1) of them. Negative
    // cells round down like positive ones.
    const int64_t span = level ? int64_t(1) << (level - 1) : 1;
    // Cell 5 of level 3 has span 4 and starts at coverage cell 20. Cell -1 of level 0 shifts to
    // -1, where a division by 2 would give 0.
    const int64_t x0 = level ? int64_t(cellX) * span : int64_t(cellX) >> 1;
    const int64_t y0 = level ? int64_t(cellY) * span : int64_t(cellY) >> 1;
    const CellRect & c = grid.cells;
    const int64_t cx0 = std::max<int64_t>(x0, c.x0), cy0 = std::max<int64_t>(y0, c.y0);
    const int64_t cx1 = std::min<int64_t>(x0 + span, c.x1), cy1 = std::min<int64_t>(y0 + span, c.y1);
    if (cx0 >= cx1 || cy0 >= cy1)
        return ZN_COVERAGE_OUTSIDE;
    const uint8_t * cells = blob + grid.offset;
    bool full = false;
    for (int64_t y = cy0; y < cy1; ++y) {
        for (int64_t x = cx0; x < cx1; ++x) {
            const uint32_t code = Code(cells, c, x, y);
            if (code == ZN_COVERAGE_PARTLY)
                return ZN_COVERAGE_PARTLY;
            full |= code == ZN_COVERAGE_INSIDE;
        }
    }
    if (!full)
        return ZN_COVERAGE_OUTSIDE;
    // Whatever part of the population cell sticks out of the grid has no codes and cannot count as
    // inside, so the result is lowered to partly.
    const bool clipped = cx0 != x0 || cy0 != y0 || cx1 != x0 + span || cy1 != y0 + span;
    return clipped ? ZN_COVERAGE_PARTLY : ZN_COVERAGE_INSIDE;
}
