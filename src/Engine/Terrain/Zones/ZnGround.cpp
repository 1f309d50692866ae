/*
 * Tests a point for ground cover in stages, each able to end the check: the map rectangle, then
 * the types and heights of the vertices around the point, then the slope, and last the light. The
 * model flags choose which stages apply and which way the height test points. Nothing is kept
 * between calls.
 */
#include "Engine/Terrain/Zones/ZnGround.h"

#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnQuery.h"

#include <algorithm>
#include <cmath>

namespace IZnGround {
namespace {

constexpr float    VERTEX = 96.0f;
// Against the squared horizontal and vertical parts of the normal: about 30 and 60 degrees.
constexpr float    FLAT_SLOPE = 2.9929f;
constexpr float    STEEP_SLOPE = 0.332929f;
constexpr float    WELL_BELOW = 120.0f;
constexpr float    ABOVE = 16.0f;
constexpr float    LIT_RADIUS = 76.8f;       // larger objects do not care for the light
constexpr uint32_t TYPE_UNWALKABLE = 0x2;
constexpr uint32_t TYPE_COVERED = 0x40;

// Larger samples count as lower ground. With an altitude of 100, ZN_MODEL_WELL_BELOW needs 220 or
// more, the other two flags 100 or more, and none of them 84 or less. ZN_MODEL_WELL_BELOW wins
// when several are set.
bool HeightPasses(float sample, float altitude, uint32_t flags) {
    if (flags & ZN_MODEL_WELL_BELOW)
        return sample >= altitude + WELL_BELOW;
    if (flags & (ZN_MODEL_ZONE_HEIGHT | ZN_MODEL_AT_OR_BELOW))
        return sample >= altitude;
    return sample <= altitude - ABOVE;
}

// Ground types and heights of the vertices around the point; false rejects.
bool VerticesPass(const ITerrain::CTerrain * terrain, const RectF & m, const ZnGroundQuery & q) {
    const float x = q.point.x, y = q.point.y, h = q.radius;
    // Columns count from minX with an exclusive end, the extra VERTEX taking in the vertex past
    // the far edge. With minX 0, x 200 and radius 50, well inside the map, c0 is 1 and c1 is 4:
    // the vertices at 96, 192 and 288.
    const int32_t c0 = int32_t(std::floor((std::max(x - h, m.minX) - m.minX) / VERTEX));
    const int32_t c1 = int32_t(std::ceil((std::min(x + h + VERTEX, m.maxX) - m.minX) / VERTEX));
    // Rows count down from maxY, so the larger y gives the first row.
    const int32_t r0 = int32_t(std::floor((m.maxY - std::min(y + h, m.maxY)) / VERTEX));
    const int32_t r1 = int32_t(std::ceil((m.maxY - std::max(y - h - VERTEX, m.minY)) / VERTEX));
    // The terrain's vertices end at its own size, which a map rectangle may exceed.
    const int32_t columns = std::min(c1, int32_t(terrain->width) + 1);
    const int32_t rows = std::min(r1, int32_t(terrain->height) + 1);
    for (int32_t r = std::max(r0, 0); r < rows; ++r) {
        for (int32_t c = std::max(c0, 0); c < columns; ++c) {
            const uint32_t type = TrnMapGetCellType(terrain, c, r);
            if ((type & TYPE_UNWALKABLE) && !(q.flags & ZN_MODEL_TYPE_0X2))
                return false;
            if ((q.flags & ZN_MODEL_TYPE_0X40) && !(type & TYPE_COVERED))
                return false;
            if (!(q.flags & ZN_MODEL_SKIP_HEIGHT) &&
                !HeightPasses(*TrnMapHeight(terrain->map, uint32_t(c), uint32_t(r)), q.altitude, q.flags))
                return false;
        }
    }
    return true;
}

} // namespace
} // namespace IZnGround

// *normalKnown is set to true or left alone, so the caller must start it at false.
ZnGroundResult ZnGroundCheck(const ITerrain::CTerrain * terrain, const RectF & m, const ZnGroundQuery & q,
                             Vec3 * normal, bool * normalKnown) {
    using namespace IZnGround;
    const Vec2 p = q.point;
    if (!(p.x >= m.minX && p.x < m.maxX && p.y >= m.minY && p.y < m.maxY))
        return ZN_GROUND_REJECT;
    // Without a terrain the point passes, but with no normal and never as lit.
    if (!terrain)
        return ZN_GROUND_ACCEPT;
    if (!VerticesPass(terrain, m, q))
        return ZN_GROUND_REJECT;
    if (q.flags & (ZN_MODEL_FLAT | ZN_MODEL_STEEP)) {
        TrnQueryNormal(terrain, {p.x, p.y, 0}, normal);
        *normalKnown = true;
        // Comparing squares needs neither a root nor a unit normal. A normal of (1, 0, 2) gives 1
        // and 4: 2.9929 is not above 4, so it passes as flat.
        const float horizontal = normal->x * normal->x + normal->y * normal->y, vertical = normal->z * normal->z;
        if (q.flags & ZN_MODEL_FLAT) {
            if (horizontal * FLAT_SLOPE > vertical)
                return ZN_GROUND_REJECT;
        } else if (!(horizontal * STEEP_SLOPE >= vertical)) {
            return ZN_GROUND_REJECT;
        }
    }
    // Skips the light query, so a large model gets ZN_GROUND_ACCEPT even in full light.
    if (q.radius > LIT_RADIUS)
        return ZN_GROUND_ACCEPT;
    return TrnIsPointFullyLit(terrain, p) ? ZN_GROUND_ACCEPT_LIT : ZN_GROUND_ACCEPT;
}
