// A zone's coverage grid: 2 bits per 192-unit cell of its bounding rectangle (outside, partly
// inside, fully inside), four cells to a byte with the first in the top bits, rows of whole bytes;
// all grids of a map lie back to back in one blob. Uses the base library alone.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Terrain/Zones/ZnBsp.h"

#include <cstddef>
#include <cstdint>

constexpr float    ZN_COVERAGE_CELL = 192.0f;
constexpr uint32_t ZN_COVERAGE_OUTSIDE = 0;
constexpr uint32_t ZN_COVERAGE_PARTLY = 1;
constexpr uint32_t ZN_COVERAGE_INSIDE = 3;
constexpr uint32_t ZN_LEVELS = 5;

struct ZnCoverageGrid {
    uint32_t offset = 0;  // in the blob
    CellRect cells{};     // absolute 192-unit cells, x1 - x0 a multiple of 4
};

// The cells of a grid over a polygon's bounds clipped to the map (none when they miss it), and
// the bytes such a grid takes.
CellRect ZnCoverageCells(const RectF & bounds, const RectF & map);
size_t   ZnCoverageBytes(const CellRect & cells);
// The grid of a polygon's BSP over its bounds clipped to the map, appended to the blob.
ZnCoverageGrid ZnCoverageBuild(const ZnBspNode * nodes, int32_t root, const RectF & bounds, const RectF & map,
                               TArray<uint8_t> * blob);
// Whether a grid read from a file lies in a blob of that size and has a valid shape.
bool ZnCoverageFits(const ZnCoverageGrid & grid, size_t blobSize);
// The code of a population cell of level 0-4 (96 << level units): outside, partly or fully inside.
uint32_t ZnCoverageQuery(const uint8_t * blob, const ZnCoverageGrid & grid, uint32_t level, int32_t cellX,
                         int32_t cellY);
