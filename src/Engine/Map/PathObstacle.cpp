// The obstacle circles of ground cover in their grid of 1,024-unit cells over the map rectangle.
#include "Engine/Map/PathData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float CELL = 1024.0f;

} // namespace

bool PathObstacleContains(const IPath::ObstacleGrid & grid, const RectF & mapRect, float x, float y) {
    if (!(mapRect.minX < x && x < mapRect.maxX && mapRect.minY < y && y < mapRect.maxY))
        return false;
    const float column = std::floor((x - mapRect.minX) / CELL), row = std::floor((mapRect.maxY - y) / CELL);
    if (column >= grid.columns || row >= grid.rows)
        return false;
    const size_t cell = size_t(row) * grid.columns + size_t(column);
    for (uint32_t i = 0; i < grid.cellCounts[cell]; ++i) {
        const IPath::Obstacle & o = grid.entries[grid.cellFirsts[cell] + i];
        if (o.radius * o.radius > (x - o.x) * (x - o.x) + (y - o.y) * (y - o.y))
            return true;
    }
    return false;
}

void PathObstacleWriteEmpty(const RectF & mapRect, TArray<uint8_t> * out) {
    const uint16_t columns = uint16_t(std::ceil((mapRect.maxX - mapRect.minX) / CELL));
    const uint16_t rows = uint16_t(std::ceil((mapRect.maxY - mapRect.minY) / CELL));
    const uint16_t head[3] = {columns, rows, 0};
    out->Append(reinterpret_cast<const uint8_t *>(head), sizeof head);
    uint8_t * cells = out->Append(size_t(columns) * rows * 3);
    std::fill_n(cells, size_t(columns) * rows * 3, uint8_t(0));
}
