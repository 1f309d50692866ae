// Spatial partition: a world rectangle divided into square cells; every object keeps one tag in
// each cell it overlaps, so nearby objects are found by visiting a few cells.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Base/rtl/MemPool.h"
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace IPartition {

struct Tag {
    void *    object;
    uint8_t   column;
    uint8_t   row;
    CListLink objectLink;  // in the object's entry
    CListLink cellLink;    // in the cell
};

} // namespace IPartition

// Carried inside every partitioned object, at the offset the partition is given.
struct PartitionEntry {
    CListHead tags{offsetof(IPartition::Tag, objectLink)};
    uint8_t   rect[4] = {};          // first column, first row, end column, end row; zeros when untagged
    int32_t   marks[2] = {-1, -1};   // kept by the partition's users per object; -1 when untagged
    uint32_t  stamp = 0;             // the last query that found the object

    PartitionEntry() = default;
    // An object leaves the partition before it goes away.
    ~PartitionEntry() { ASSERT(tags.Empty()); }
    PartitionEntry(const PartitionEntry &) = delete;
    PartitionEntry & operator=(const PartitionEntry &) = delete;
};

struct PartitionCell {
    CListHead tags{offsetof(IPartition::Tag, cellLink)};
    RectF     rect{};
};

constexpr int32_t PARTITION_MAX_CELLS = 255;
constexpr float   PARTITION_CELL_UNIT = 96.0f;

struct CPartition {
    bool     initialised = false;
    int32_t  cellsAcross = 0;
    int32_t  cellsDown = 0;
    float    scale = 0.0f;  // 1 / cell size
    CellRect cellBounds{};
    RectF    world{};
    std::unique_ptr<PartitionCell[]> cells;  // row by row from the top (maximum y)
    MemPool  tagPool;
    size_t   entryOffset = 0;
    TArray<PartitionCell *> result{64};
    uint32_t queryStamp = 0;

    CPartition() = default;
    ~CPartition();
    CPartition(const CPartition &) = delete;
    CPartition & operator=(const CPartition &) = delete;
};

// Empty and not initialised; objects carry their PartitionEntry at entryOffset.
void PartitionInit(CPartition * partition, size_t entryOffset);
// Cells of 96 x sizeFactor world units (a power of two from 2 to 32), at most 255 across and down;
// an earlier grid's tags are removed first.
void PartitionSetGrid(CPartition * partition, const RectF & world, uint32_t sizeFactor);
// About `cellsPerSide` square cells along the world's longer side (at least 96 units each).
void PartitionSetGridCells(CPartition * partition, const RectF & world, uint32_t cellsPerSide);
// The cells covered by a world rectangle, clamped to the grid; all zeros when none.
CellRect PartitionClampRect(const CPartition * partition, const RectF & rect);
// Moves the object's tags to the cells its rectangle covers.
void PartitionPlaceRect(CPartition * partition, void * object, const RectF & rect);
void PartitionPlaceCircle(CPartition * partition, void * object, const Vec2 & centre, float radius);
void PartitionRemoveObject(CPartition * partition, void * object);
// Removes every tag and marks every tagged object untagged.
void PartitionClear(CPartition * partition);
// The cells of the rectangle (clamped to the grid), row by row, that hold a tag.
const TArray<PartitionCell *> & PartitionCollectCells(CPartition * partition, const CellRect & cells);
// The objects tagged in the cells a world rectangle covers, each once.
void PartitionQueryRect(CPartition * partition, const RectF & rect, std::vector<void *> * objects);
// Tags every cell of the rectangle (clamped to the grid) for the object.
void PartitionTagCells(CPartition * partition, void * object, PartitionEntry * entry, const CellRect & cells);
// Removes the object's tags that lie inside the rectangle.
void PartitionUntagRect(CPartition * partition, PartitionEntry * entry, const CellRect & cells);
// Re-expresses a cell rectangle at a level 0-4 relative to an origin cell.
CellRect PartitionCellRange(const CellRect & cells, int32_t originX, int32_t originY, int32_t level);

PartitionEntry * PartitionGetEntry(const CPartition * partition, void * object);
PartitionCell *  PartitionGetCell(CPartition * partition, int32_t column, int32_t row);

// Grids of `sizeFactor` (doubled up to 32 while the world has more than 255 cells a side) over the
// world widened to whole cells, at least one; a world that is not a rectangle of finite numbers
// counts as empty, one still too wide is cut to 254 cells. The size factor used.
uint32_t PartitionSetGridFitted(CPartition * partition, const RectF & world, uint32_t sizeFactor);

// Two camera-centred visibility grids of one level (0-4): `side` cells a side, rows from the top
// of `rowWords` words, bit b of word w cell 32 w + b; the camera's chunk (3,072 units, level 4)
// is the grid's centre chunk 12.
struct PartitionVisGrids {
    const uint32_t * words[2];
    const uint32_t * ends[2];
    uint32_t         level;
    uint32_t         side;
    uint32_t         rowWords;
};
struct PartitionSeenCell {
    PartitionCell * cell;
    uint32_t        grids;  // bit 0 seen in grid 0, bit 1 in grid 1
};
// The cells with tags within `radius` cells of the eye's cell that either grid sees, row by row;
// the grids' cells are as large as the partition's.
void PartitionQueryBox(CPartition * partition, const Vec2 & eye, int32_t radius, const PartitionVisGrids & grids,
                       std::vector<PartitionSeenCell> * cells);
