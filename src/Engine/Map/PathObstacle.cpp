// The obstacle circles of ground cover in their grid of 1,024-unit cells over the map rectangle.
#include "Engine/Map/PathData.h"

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
