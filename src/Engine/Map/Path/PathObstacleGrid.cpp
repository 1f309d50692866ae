// The obstacle grid built from the ground cover's placements and written into the "Path"
// section, and the sweep of a moving circle through its circles, one cell at a time.
#include "Engine/Map/PathData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/GridWalk.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Terrain/Zones/Zones.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace IPath {
namespace {

// A side is cut into cells of this length counted from the rectangle's left and top, so the last
// column or row may reach past the far edge.
constexpr float    CELL = 1024.0f;
// Circles are filed this much wider than they are, because the sweep looks just at the cells its
// centre line visits. A mover of radius up to 100 therefore finds a circle in the cell where the
// contact happens, even when the circle itself lies wholly in the next cell.
constexpr float    MARGIN = 100.0f;
constexpr uint32_t CELL_LIMIT = 255;
constexpr uint32_t ENTRY_LIMIT = 65535;
// Infinity means no contact, and it lets the first real contact win the plain "smaller than" test
// in the sweep.
constexpr float    FREE = std::numeric_limits<float>::infinity();

// Rounds up, so a length of 2500 gives 3 cells. An empty, negative or NaN length gives 0, and the
// cap keeps the cast within 16 bits.
uint16_t CellsOver(float length) {
    return length > 0.0f ? uint16_t(std::min(std::ceil(length / CELL), float(ENTRY_LIMIT))) : 0;
}

// The result may equal count, since callers use it as the exclusive end of a range too. The bounds
// are tested as floats, before the cast, so a large value is never converted.
int32_t Clamp(float cell, int32_t count) {
    return cell <= 0.0f ? 0 : cell >= float(count) ? count : int32_t(cell);
}

template <typename T> void Put(TArray<uint8_t> * out, T value) {
    out->Append(reinterpret_cast<const uint8_t *>(&value), sizeof value);
}

} // namespace
} // namespace IPath

using namespace IPath;

// Circles are first gathered in one list per cell and then flattened, cell after cell, into
// entries. A circle that reaches several cells is stored once for each of them. An empty rectangle
// yields no cells, and the box test below then skips all circles.
void PathObstacleBuild(const RectF & rect, size_t count, const ZnExportRecord * instances, ObstacleGrid * grid) {
    ASSERT(grid && (instances || !count));
    grid->columns = CellsOver(rect.maxX - rect.minX);
    grid->rows = CellsOver(rect.maxY - rect.minY);
    std::vector<std::vector<Obstacle>> cells(size_t(grid->columns) * grid->rows);
    for (size_t i = 0; i < count; ++i) {
        const Obstacle o = {instances[i].position.x, instances[i].position.y, instances[i].collisionRadius};
        // Placements come from the map's zones: a radius that is no length adds nothing.
        if (!(o.radius > 0.0f) || !std::isfinite(o.radius) || !std::isfinite(o.x) || !std::isfinite(o.y))
            continue;
        const float reach = o.radius + MARGIN;
        const RectF box = {std::max(o.x - reach, rect.minX), std::max(o.y - reach, rect.minY),
                           std::min(o.x + reach, rect.maxX), std::min(o.y + reach, rect.maxY)};
        // The box is already clipped to the map, so a circle whose widened box misses the map, or
        // just touches its border, is left out.
        if (!(box.maxX > box.minX && box.maxY > box.minY))
            continue;
        // Rows count downward from maxY, so the box's upper edge gives the first row. On a map
        // from 0 to 2048 both ways, a circle at (1000, 1000) of radius 50 has the box 850 to 1150
        // and gets rows 0 to 2 and columns 0 to 2, ends exclusive: all four cells.
        const int32_t row0 = Clamp(std::floor((rect.maxY - box.maxY) / CELL), grid->rows);
        const int32_t row1 = Clamp(std::ceil((rect.maxY - box.minY) / CELL), grid->rows);
        const int32_t column0 = Clamp(std::floor((box.minX - rect.minX) / CELL), grid->columns);
        const int32_t column1 = Clamp(std::ceil((box.maxX - rect.minX) / CELL), grid->columns);
        for (int32_t row = row0; row < row1; ++row) {
            for (int32_t column = column0; column < column1; ++column)
                cells[size_t(row) * grid->columns + size_t(column)].push_back(o);
        }
    }
    // The stored widths hold 255 circles a cell and 65,535 in all: the first ones are kept.
    grid->cellCounts.assign(cells.size(), 0);
    grid->cellFirsts.assign(cells.size(), 0);
    grid->entries.clear();
    bool dropped = false;
    for (size_t c = 0; c < cells.size(); ++c) {
        // Once the total is used up the room is 0, and the remaining cells are written as empty.
        const size_t room = std::min<size_t>(CELL_LIMIT, ENTRY_LIMIT - grid->entries.size());
        const size_t kept = std::min(room, cells[c].size());
        dropped |= kept < cells[c].size();
        grid->cellCounts[c] = uint8_t(kept);
        // Taken before the insert, so it is the index of this cell's first circle. The total limit
        // keeps it within 16 bits.
        grid->cellFirsts[c] = uint16_t(grid->entries.size());
        grid->entries.insert(grid->entries.end(), cells[c].begin(), cells[c].begin() + ptrdiff_t(kept));
    }
    if (dropped)
        LogPrintA(LOG_LEVEL_ERROR, "Path: obstacle grid full, %u circles kept", uint32_t(grid->entries.size()));
}

// Without zones the list stays empty, and a grid of the full size with no circles is still
// written.
void PathBloatObstacles(const MapBloatContext * context, TArray<uint8_t> * out) {
    ASSERT(context && out);
    std::vector<ZnExportRecord> instances;
    if (context->zones)
        ZnPopulateArea(context->zones, 2, ZN_EXPORT_SKIP_ZERO, &instances);
    ObstacleGrid grid;
    PathObstacleBuild(context->params.rect, instances.size(), instances.data(), &grid);
    PathObstacleWrite(grid, out);
}

// The layout that ReadObstacles expects, to the byte: 6 bytes of sizes, 3 per cell, 12 per circle.
// Four cells holding one circle each take 6 + 12 + 48 = 66 bytes.
void PathObstacleWrite(const ObstacleGrid & grid, TArray<uint8_t> * out) {
    ASSERT(out);
    Put(out, grid.columns);
    Put(out, grid.rows);
    Put(out, uint16_t(grid.entries.size()));
    for (size_t c = 0; c < grid.cellCounts.size(); ++c) {
        Put(out, grid.cellCounts[c]);
        Put(out, grid.cellFirsts[c]);
    }
    for (const Obstacle & o : grid.entries) {
        Put(out, o.x);
        Put(out, o.y);
        Put(out, o.radius);
    }
}

// Returns the contact as a fraction of delta, not as a length, and puts no upper limit of 1 on it.
// Without a contact it returns infinity, with the centre infinite and the hit radius 0.
float PathSweepObstacles(const PathObject * object, const RectF & mapRect, Vec2 start, Vec2 delta, float radius,
                         const RectF & clip, Vec2 * centre, float * hitRadius) {
    ASSERT(object && centre && hitRadius);
    *centre = {FREE, FREE};
    *hitRadius = 0.0f;
    const ObstacleGrid & grid = object->set.obstacles;
    if ((delta.x == 0.0f && delta.y == 0.0f) || grid.columns == 0 || grid.rows == 0 ||
        !(mapRect.maxX > mapRect.minX && mapRect.maxY > mapRect.minY))
        return FREE;
    GridWalk walk;
    GridWalkInit(&walk, mapRect, grid.columns, grid.rows);
    if (!GridWalkRay(&walk, start, delta, clip))
        return FREE;
    const float dd = delta.x * delta.x + delta.y * delta.y;
    float result = FREE;
    do {
        const size_t cell = size_t(walk.row) * grid.columns + size_t(walk.column);
        for (uint32_t i = 0; i < grid.cellCounts[cell]; ++i) {
            const Obstacle & c = grid.entries[grid.cellFirsts[cell] + i];
            const Vec2 o = {start.x - c.x, start.y - c.y};
            // The sign tells whether the mover approaches the circle's centre. One that already
            // overlaps a circle but heads outward is let go, so it can leave.
            const float t = o.x * delta.x + o.y * delta.y;
            if (t >= 0.0f)
                continue;  // moving away or sideways
            const float u = radius + c.radius, oo = o.x * o.x + o.y * o.y;
            // Already overlapping and moving inward: the contact is at the start, and no other
            // circle can be nearer.
            if (oo < u * u) {
                *centre = {c.x, c.y};
                *hitRadius = c.radius;
                return 0.0f;
            }
            // Solves |o + s * delta| = u for the smaller s, where the circles first touch. From
            // (0, 0) along (10, 0) with radius 1 against a circle at (8, 0) of radius 2: t = -80,
            // dd = 100, the discriminant is 6400 - 100 * 55 = 900, and s = (80 - 30) / 100 = 0.5.
            // A mere graze, with discriminant 0, counts as no contact.
            const float discriminant = t * t - dd * (oo - u * u);
            float s = discriminant > 0.0f ? (-t - std::sqrt(discriminant)) / dd : FREE;
            if (!(s >= 0.0f))
                s = FREE;
            if (s < result) {
                result = s;
                *centre = {c.x, c.y};
                *hitRadius = c.radius;
            }
        }
        // The first cell with a contact answers, though a later one might hold a nearer one.
        if (result < FREE)
            break;
    } while (GridWalkNext(&walk));
    return result;
}
