// Rays and lines over the current map: the terrain's ray and line queries, and the ray against
// the visible props and then the terrain.
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapQueryInt.h"
#include "Engine/Terrain/TrnQueryRay.h"

#include <cmath>

namespace IMapQueryRay {
namespace {

constexpr float RAY_RANGE = 25000.0f;

#ifdef OV_DEV
// The terrain double's ray: walked in steps until it passes below the height (z grows downwards).
bool DoubleRay(MapDevTerrainProc terrain, const Vec3 & origin, const Vec3 & direction, float * length) {
    constexpr int STEPS = 512;
    const float limit = *length;
    if (!std::isfinite(limit) || !(limit > 0.0f))
        return false;
    for (int i = 1; i <= STEPS; ++i) {
        const float t = limit * float(i) / STEPS;
        if (origin.z + t * direction.z >= terrain(origin.x + t * direction.x, origin.y + t * direction.y)) {
            *length = t;
            return true;
        }
    }
    return false;
}

// The terrain double's line: 16 equal steps with the height at each.
void DoubleLine(MapDevTerrainProc terrain, const Vec2 & from, const Vec2 & to, std::vector<Vec3> * points) {
    constexpr int STEPS = 16;
    for (int i = 0; i <= STEPS; ++i) {
        const float f = float(i) / STEPS;
        const float x = from.x + (to.x - from.x) * f, y = from.y + (to.y - from.y) * f;
        points->push_back({x, y, terrain(x, y)});
    }
}
#endif

} // namespace
} // namespace IMapQueryRay

using namespace IMapQueryRay;

bool MapIntersectTerrain(const Vec3 & origin, const Vec3 & direction, float * length) {
    ASSERT(length);
#ifdef OV_DEV
    if (MapDevTerrainProc terrain = MapDevTerrainDouble())
        return DoubleRay(terrain, origin, direction, length);
#endif
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    if (!terrain || !(*length > 0.0f))
        return false;
    return TrnIntersectRay(terrain, origin, direction, length);
}

bool MapIntersectRay(const Vec3 & origin, const Vec3 & direction, Vec3 * hit, uint32_t * plane) {
    ASSERT(hit && plane);
    float range = RAY_RANGE;
    *plane = 0;
    const bool prop = MapSweepProps(origin, direction, &range, plane);
    const bool terrain = MapIntersectTerrain(origin, direction, &range);
    if (terrain)
        *plane = 0;
    if (!prop && !terrain) {
        *hit = {};
        return false;
    }
    *hit = {origin.x + direction.x * range, origin.y + direction.y * range, origin.z + direction.z * range};
    return true;
}

bool MapQueryTerrainLine(const Vec2 & from, const Vec2 & to, std::vector<Vec3> * points) {
    ASSERT(points);
    points->clear();
#ifdef OV_DEV
    if (MapDevTerrainProc terrain = MapDevTerrainDouble()) {
        DoubleLine(terrain, from, to, points);
        return true;
    }
#endif
    ITerrain::CTerrain * terrain = MapCurrentTerrain();
    if (!terrain)
        return false;
    TArray<Vec3> line;
    if (!TrnIntersectLine(terrain, from, to, &line))
        return false;
    points->assign(line.Data(), line.Data() + line.Count());
    return true;
}
