// The "VisData" section: per 3,072-unit block, raised ground tops for the visibility cells (walls
// and buildings the terrain lacks) and the height bias of the visibility height bounds.
#pragma once
#include "Engine/Map/MapVisInt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t VISDATA_BLOCK_CELLS = 256;  // 16 x 16 cells a block, in row order

struct VisData {
    uint32_t             columns;
    uint32_t             rows;
    std::vector<uint8_t> block;  // the offset table, then the block records
};

// The section body for the map rectangle; none (one log line) when the header, the offset table
// or any block record is malformed. On success the visibility height bias becomes the section's.
VisData * VisDataLoad(const RectF & rect, size_t size, const uint8_t * data);
void      VisDataDestroy(VisData * visData);
// Raises the tops of block (column, row)'s 256 cells; blocks without a record stay as they are.
void      VisDataApply(const VisData * visData, uint32_t column, uint32_t row, IMapVis::Bounds cells[]);
