/*
 * Keeps objects findable by place: each object carries a PartitionEntry, and each cell it covers
 * holds a tag linked into both the entry's list and the cell's list. PartitionInit sets the entry
 * offset, one of the grid setters builds the cells, and only then can objects be placed. Placing
 * turns a world rectangle into a cell rectangle and changes only the tags that differ from the
 * last one. Queries walk the tags of the cells in range. They share one result array, so a list of
 * collected cells lasts until the next collection.
 */
#include "Engine/Services/Partition.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace IPartition {

CellRect EntryRect(const PartitionEntry * entry) {
    return {entry->rect[0], entry->rect[1], entry->rect[2], entry->rect[3]};
}

// The all-zero rectangle is also what PartitionClampRect gives for no cells, so an untagged object
// placed off the grid compares equal and needs no work.
void MarkUntagged(PartitionEntry * entry) {
    std::fill(std::begin(entry->rect), std::end(entry->rect), uint8_t(0));
    entry->marks[0] = entry->marks[1] = -1;
}

CellRect ClampToGrid(const CPartition * partition, const CellRect & r) {
    return {std::clamp(r.x0, 0, partition->cellsAcross), std::clamp(r.y0, 0, partition->cellsDown),
            std::clamp(r.x1, 0, partition->cellsAcross), std::clamp(r.y1, 0, partition->cellsDown)};
}

bool Inside(const CellRect & r, int32_t column, int32_t row) {
    return column >= r.x0 && column < r.x1 && row >= r.y0 && row < r.y1;
}

void FreeTag(CPartition * partition, Tag * tag) {
    tag->~Tag();  // the links leave both lists
    MemPoolFree(&partition->tagPool, tag);
}

// Removes the entry's tags for which remove(tag) holds.
template <class Remove>
void UntagWhere(CPartition * partition, PartitionEntry * entry, Remove remove) {
    void * node = ListNext(&entry->tags, nullptr);
    while (node) {
        // The next node is fetched first, since FreeTag may take this one out of the list.
        void * next = ListNext(&entry->tags, node);
        Tag * tag = static_cast<Tag *>(node);
        if (remove(*tag))
            FreeTag(partition, tag);
        node = next;
    }
}

// The parts of outer that lie outside inner (inner inside outer): above, below, left, right.
void Strips(const CellRect & outer, const CellRect & inner, CellRect strips[4]) {
    // The strips do not overlap, so no cell is visited twice. Outer {0, 0, 4, 4} with inner {1, 1,
    // 3, 3} gives rows of 4 cells above and below and columns of 2 left and right: 12 cells, which
    // is 16 - 4.
    strips[0] = {outer.x0, outer.y0, outer.x1, inner.y0};
    strips[1] = {outer.x0, inner.y1, outer.x1, outer.y1};
    strips[2] = {outer.x0, inner.y0, inner.x0, inner.y1};
    strips[3] = {inner.x1, inner.y0, outer.x1, inner.y1};
}

// Square cells of cellSize, across x down of them from the world's top-left corner.
void Build(CPartition * partition, const RectF & world, float cellSize, int32_t across, int32_t down) {
    ASSERT(across <= PARTITION_MAX_CELLS);
    ASSERT(down <= PARTITION_MAX_CELLS);

    // The old tags must go before the counts change, because PartitionClear finds the cells
    // through cellsAcross and cellsDown.
    PartitionClear(partition);
    partition->cellsAcross = across;
    partition->cellsDown = down;
    partition->scale = 1.0f / cellSize;
    // PartitionGetCell checks against these bounds, so they are set before the loop below uses it.
    partition->cellBounds = {0, 0, across, down};
    partition->world = world;
    partition->cells = std::make_unique<PartitionCell[]>(size_t(across) * size_t(down));
    for (int32_t row = 0; row < down; ++row) {
        // Row 0 lies at the top, so y falls as the row number grows.
        float maxY = world.maxY - float(row) * cellSize;
        for (int32_t column = 0; column < across; ++column) {
            float minX = world.minX + float(column) * cellSize;
            PartitionGetCell(partition, column, row)->rect = {minX, maxY - cellSize, minX + cellSize, maxY};
        }
    }
    partition->initialised = true;
}

} // namespace IPartition

CPartition::~CPartition() {
    // Clearing writes to the entries of tagged objects, so those objects must still be alive here.
    PartitionClear(this);
}

void PartitionInit(CPartition * partition, size_t entryOffset) {
    // This runs with the old entryOffset and the old counts, which are needed to reach the objects
    // of the earlier grid. Only afterwards may they be overwritten.
    PartitionClear(partition);
    partition->initialised = false;
    partition->cellsAcross = partition->cellsDown = 0;
    partition->scale = 0.0f;
    partition->cellBounds = {};
    partition->world = {};
    partition->cells.reset();
    partition->entryOffset = entryOffset;
    partition->result.Truncate(0);
}

PartitionEntry * PartitionGetEntry(const CPartition * partition, void * object) {
    ASSERT(object);
    // The offset is counted in bytes from the very address given, so object must be the same
    // pointer the offset was measured from, not one to another base of it.
    return reinterpret_cast<PartitionEntry *>(static_cast<uint8_t *>(object) + partition->entryOffset);
}

PartitionCell * PartitionGetCell(CPartition * partition, int32_t column, int32_t row) {
    ASSERT(IPartition::Inside(partition->cellBounds, column, row));
    // Cells lie row by row: with 10 across, column 3 of row 2 is cell 23.
    return &partition->cells[size_t(row) * size_t(partition->cellsAcross) + size_t(column)];
}

void PartitionSetGrid(CPartition * partition, const RectF & world, uint32_t sizeFactor) {
    ASSERT(sizeFactor >= 2 && sizeFactor <= 32);
    ASSERT(!(sizeFactor & (sizeFactor - 1)));
    ASSERT(world.maxX >= world.minX && world.maxY >= world.minY);
    float cellSize = PARTITION_CELL_UNIT * float(sizeFactor);
    IPartition::Build(partition, world, cellSize, MathRoundToInt((world.maxX - world.minX) / cellSize),
                      MathRoundToInt((world.maxY - world.minY) / cellSize));
}

void PartitionSetGridCells(CPartition * partition, const RectF & world, uint32_t cellsPerSide) {
    ASSERT(cellsPerSide >= 1 && cellsPerSide <= PARTITION_MAX_CELLS);
    ASSERT(world.maxX >= world.minX && world.maxY >= world.minY);
    // The longer side sets the cell size, and the 96-unit minimum can lower the count. A 1000 x
    // 500 world with 10 per side gets cells of 100 units, 10 by 5, while 480 x 480 would need 48,
    // so it gets 96 and 5 by 5.
    float cellSize = std::max(std::max(world.maxX - world.minX, world.maxY - world.minY) / float(cellsPerSide),
                              PARTITION_CELL_UNIT);
    // A side that divides into whole cells may come out a hair above its count.
    auto cells = [&](float side) { return std::clamp(MathCeilToInt(side / cellSize - 0.001f), 1, int32_t(cellsPerSide)); };
    IPartition::Build(partition, world, cellSize, cells(world.maxX - world.minX), cells(world.maxY - world.minY));
}

CellRect PartitionClampRect(const CPartition * partition, const RectF & rect) {
    const RectF & w = partition->world;
    float scale = partition->scale;
    int32_t across = partition->cellsAcross;
    int32_t down = partition->cellsDown;
    // Starts round down and ends round up, giving a half-open range, and y is measured down from
    // the top edge. In a 1920 x 1920 world from 0 with cells of 192, {200, 1400, 400, 1600} gives
    // columns 1.04 to 2.08 and rows 1.67 to 2.71, so {1, 1, 3, 3}.
    CellRect cells = {MathFloorClamped((rect.minX - w.minX) * scale, across),
                      MathFloorClamped((w.maxY - rect.maxY) * scale, down),
                      MathCeilClamped((rect.maxX - w.minX) * scale, across),
                      MathCeilClamped((w.maxY - rect.minY) * scale, down)};
    return CellRectIsEmpty(cells) ? CellRect{} : cells;
}

// Existing tags are not looked for, so the cells must not yet hold this object, or it is tagged
// twice there. The entry's rect is left alone too: PartitionPlaceRect records it.
void PartitionTagCells(CPartition * partition, void * object, PartitionEntry * entry, const CellRect & cells) {
    CellRect r = IPartition::ClampToGrid(partition, cells);
    for (int32_t row = r.y0; row < r.y1; ++row) {
        for (int32_t column = r.x0; column < r.x1; ++column) {
            void * block = MemPoolAlloc(&partition->tagPool, sizeof(IPartition::Tag), "IPartition::Tag");
            // Column and row fit a byte because a grid has at most 255 cells a side.
            auto * tag = new (block) IPartition::Tag{object, uint8_t(column), uint8_t(row), {}, {}};
            ListLinkTail(&entry->tags, tag);
            ListLinkTail(&PartitionGetCell(partition, column, row)->tags, tag);
        }
    }
}

void PartitionUntagRect(CPartition * partition, PartitionEntry * entry, const CellRect & cells) {
    if (CellRectIsEmpty(cells))
        return;
    // The walk goes over the object's own tags, so its cost depends on how many cells the object
    // covers, not on the rectangle's size.
    IPartition::UntagWhere(partition, entry, [&](const IPartition::Tag & tag) {
        return IPartition::Inside(cells, tag.column, tag.row);
    });
}

void PartitionRemoveObject(CPartition * partition, void * object) {
    PartitionEntry * entry = PartitionGetEntry(partition, object);
    IPartition::UntagWhere(partition, entry, [](const IPartition::Tag &) { return true; });
    IPartition::MarkUntagged(entry);
}

void PartitionPlaceRect(CPartition * partition, void * object, const RectF & rect) {
    ASSERT(partition->initialised);
    CellRect next = PartitionClampRect(partition, rect);
    PartitionEntry * entry = PartitionGetEntry(partition, object);
    CellRect old = IPartition::EntryRect(entry);
    if (next == old)
        return;
    // Leaving the grid also resets the marks, which a move between cells keeps.
    if (CellRectIsEmpty(next)) {
        PartitionRemoveObject(partition, object);
        return;
    }
    CellRect overlap = {std::max(old.x0, next.x0), std::max(old.y0, next.y0), std::min(old.x1, next.x1),
                        std::min(old.y1, next.y1)};
    // Tags can be taken away through PartitionUntagRect without the rect changing. With none left,
    // the overlap cannot be counted as tagged, so the whole new rectangle is tagged afresh.
    if (entry->tags.Empty() || CellRectIsEmpty(overlap)) {
        PartitionUntagRect(partition, entry, old);
        PartitionTagCells(partition, object, entry, next);
    } else {
        CellRect strips[4];
        // Cells in the overlap keep their tags. Moving from {2, 2, 5, 5} to {3, 2, 6, 5} leaves
        // the 6 cells of {3, 2, 5, 5} alone, frees the 3 of {2, 2, 3, 5} and tags the 3 of {5, 2,
        // 6, 5}; the other strips are empty.
        IPartition::Strips(old, overlap, strips);
        for (const CellRect & strip : strips)
            PartitionUntagRect(partition, entry, strip);
        IPartition::Strips(next, overlap, strips);
        for (const CellRect & strip : strips)
            PartitionTagCells(partition, object, entry, strip);
    }
    entry->rect[0] = uint8_t(next.x0);
    entry->rect[1] = uint8_t(next.y0);
    entry->rect[2] = uint8_t(next.x1);
    entry->rect[3] = uint8_t(next.y1);
}

void PartitionPlaceCircle(CPartition * partition, void * object, const Vec2 & centre, float radius) {
    // The bounding square is what gets tagged, so an object may have tags in corner cells its
    // circle does not touch.
    PartitionPlaceRect(partition, object, {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius});
}

void PartitionClear(CPartition * partition) {
    size_t count = size_t(partition->cellsAcross) * size_t(partition->cellsDown);
    for (size_t i = 0; partition->cells && i < count; ++i) {
        CListHead * tags = &partition->cells[i].tags;
        // The head is asked for again on each turn because FreeTag unlinks it. The object is read
        // from the tag before the tag is freed, and an object in several cells is marked once per
        // tag, which changes nothing after the first.
        while (void * node = ListNext(tags, nullptr)) {
            auto * tag = static_cast<IPartition::Tag *>(node);
            IPartition::MarkUntagged(PartitionGetEntry(partition, tag->object));
            IPartition::FreeTag(partition, tag);
        }
    }
}

const TArray<PartitionCell *> & PartitionCollectCells(CPartition * partition, const CellRect & cells) {
    CellRect r = IPartition::ClampToGrid(partition, cells);
    // The pointers lead into the cells array, so they also end with the grid they were taken from.
    partition->result.Truncate(0);
    for (int32_t row = r.y0; row < r.y1; ++row) {
        for (int32_t column = r.x0; column < r.x1; ++column) {
            PartitionCell * cell = PartitionGetCell(partition, column, row);
            if (!cell->tags.Empty())
                partition->result.Push(cell);
        }
    }
    return partition->result;
}

// The match is by cell, not by exact rectangle: an object sharing a cell with the rectangle is
// returned even if the two do not touch, so a caller needing precision must test further.
void PartitionQueryRect(CPartition * partition, const RectF & rect, std::vector<void *> * objects) {
    ASSERT(objects);
    objects->clear();
    if (!partition->initialised)
        return;
    // Stamps of an earlier round of the counter would match again: they are cleared first.
    if (++partition->queryStamp == 0) {
        for (PartitionCell * cell : PartitionCollectCells(partition, partition->cellBounds))
            for (void * node = ListNext(&cell->tags, nullptr); node; node = ListNext(&cell->tags, node))
                PartitionGetEntry(partition, static_cast<IPartition::Tag *>(node)->object)->stamp = 0;
        // New entries start with stamp 0, so a query numbered 0 would take them as already found.
        partition->queryStamp = 1;
    }
    for (PartitionCell * cell : PartitionCollectCells(partition, PartitionClampRect(partition, rect))) {
        for (void * node = ListNext(&cell->tags, nullptr); node; node = ListNext(&cell->tags, node)) {
            void * object = static_cast<IPartition::Tag *>(node)->object;
            PartitionEntry * entry = PartitionGetEntry(partition, object);
            // An object spanning several cells turns up in each of them; the stamp lets only the
            // first meeting add it.
            if (entry->stamp != partition->queryStamp) {
                entry->stamp = partition->queryStamp;
                objects->push_back(object);
            }
        }
    }
}

// The end corner moves with the first one, so a first corner clamped to 0 shortens the range.
CellRect PartitionCellRange(const CellRect & cells, int32_t originX, int32_t originY, int32_t level) {
    ASSERT(level >= 0 && level <= 4);
    int32_t shift = 4 - level;
    int32_t mask = (1 << shift) - 1;
    // The low bits keep the place inside a block of 2^shift cells, while the block number is
    // rebased so that the origin becomes block 12. At level 2 with origin 10, cell 45 is place 1
    // of block 11 and lands at 1 + (11 - 10 + 12) * 4 = 53. The factor is multiplied in, not
    // shifted, since the rebased number can be negative.
    auto move = [&](int32_t c, int32_t origin) { return (c & mask) + (((c >> shift) - origin + 12) * (1 << shift)) - c; };
    int32_t dx = move(cells.x0, originX);
    int32_t dy = move(cells.y0, originY);
    return {std::max(cells.x0 + dx, 0), std::max(cells.y0 + dy, 0), cells.x1 + dx, cells.y1 + dy};
}

uint32_t PartitionSetGridFitted(CPartition * partition, const RectF & world, uint32_t sizeFactor) {
    ASSERT(sizeFactor >= 2 && sizeFactor <= 32 && !(sizeFactor & (sizeFactor - 1)));
    RectF w = world;
    // A NaN or infinite side fails here and leaves an empty world at 0, which still gets one cell
    // below.
    if (!(std::isfinite(w.minX) && std::isfinite(w.minY) && std::isfinite(w.maxX) && std::isfinite(w.maxY) &&
          w.maxX >= w.minX && w.maxY >= w.minY))
        w = {};
    const auto across = [&](uint32_t factor, float extent) {
        return double(extent) / (double(PARTITION_CELL_UNIT) * factor);
    };
    auto fits = [&](uint32_t factor) {
        return across(factor, w.maxX - w.minX) <= PARTITION_MAX_CELLS - 1 &&
               across(factor, w.maxY - w.minY) <= PARTITION_MAX_CELLS - 1;
    };
    // Doubling stops at 32 even if the world still does not fit. A width of 60000 is 312.5 cells
    // at factor 2 and 156.25 at factor 4, so 4 is used and the width grows to 157 cells, or 60288
    // units.
    while (sizeFactor < 32 && !fits(sizeFactor))
        sizeFactor *= 2;
    const float cell = PARTITION_CELL_UNIT * float(sizeFactor);
    const auto cells = [&](float extent) {
        return std::clamp(std::ceil(double(extent) / cell), 1.0, double(PARTITION_MAX_CELLS - 1));
    };
    // Columns count from the left edge, rows from the top: those edges stay.
    w.maxX = w.minX + float(cells(w.maxX - w.minX)) * cell;
    w.minY = w.maxY - float(cells(w.maxY - w.minY)) * cell;
    // The sides are now whole multiples of the cell size, so the rounding in PartitionSetGrid
    // gives back the counts chosen here.
    PartitionSetGrid(partition, w, sizeFactor);
    return sizeFactor;
}

void PartitionQueryBox(CPartition * partition, const Vec2 & eye, int32_t radius, const PartitionVisGrids & grids,
                       std::vector<PartitionSeenCell> * cells) {
    ASSERT(cells && grids.level <= 4 && radius >= 0);
    cells->clear();
    if (!partition->initialised || !std::isfinite(eye.x) || !std::isfinite(eye.y))
        return;
    const RectF & world = partition->world;
    // Far off the map the box holds no cell; the limit keeps the arithmetic in range.
    const auto cellOf = [](double v) {
        constexpr double LIMIT = 1 << 20;
        return int32_t(std::max(-LIMIT, std::min(std::floor(v), LIMIT)));
    };
    const int32_t column = cellOf((double(eye.x) - world.minX) * partition->scale);
    const int32_t row = cellOf((double(world.maxY) - eye.y) * partition->scale);
    const double chunk = 1.0 / (double(PARTITION_CELL_UNIT) * 32.0);
    // The origin is the eye's chunk, counted from the same corner as the cells, so it can be
    // compared with a cell's block number in PartitionCellRange.
    const int32_t originX = cellOf((double(eye.x) - world.minX) * chunk);
    const int32_t originY = cellOf((double(world.maxY) - eye.y) * chunk);
    // The cap keeps the sums for the box from overflowing on a huge radius.
    const int32_t reach = std::min(radius, PARTITION_MAX_CELLS);
    // The ends are exclusive, so a radius of 0 still covers the eye's own cell.
    const CellRect box = {column - reach, row - reach, column + reach + 1, row + reach + 1};
    for (PartitionCell * cell : PartitionCollectCells(partition, box)) {
        // Only the pointer comes back from the collection, so column and row are worked out from
        // its place in the array.
        const size_t index = size_t(cell - partition->cells.get());
        const int32_t c = int32_t(index % size_t(partition->cellsAcross));
        const int32_t r = int32_t(index / size_t(partition->cellsAcross));
        // The end corner is never clamped: it is the cell's place in the grids, plus one.
        const CellRect at = PartitionCellRange({c, r, c + 1, r + 1}, originX, originY, int32_t(grids.level));
        const int32_t x = at.x1 - 1, y = at.y1 - 1;
        // A cell outside the grids' square counts as unseen.
        if (x < 0 || y < 0 || x >= int32_t(grids.side) || y >= int32_t(grids.side))
            continue;
        uint32_t seen = 0;
        for (uint32_t g = 0; g < 2; ++g) {
            // With x 53, y 2 and 4 words a row, the bit is number 21 of word 2 * 4 + 1 = 9. A null
            // grid sees nothing, and a word past the grid's end reads as unseen.
            const size_t word = size_t(y) * grids.rowWords + size_t(x) / 32;
            if (grids.words[g] && word < size_t(grids.ends[g] - grids.words[g]) && (grids.words[g][word] >> (x % 32) & 1))
                seen |= 1u << g;
        }
        if (seen)
            cells->push_back({cell, seen});
    }
}
