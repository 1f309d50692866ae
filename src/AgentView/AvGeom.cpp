// Geometry of the agent views: ground points, the pick ray against a view and angle folding.
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapNav.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// The altitude comes from the map at that plane, so the same x and y can give different heights on
// different planes.
void AvGroundPoint(Vec3 * out, const Vec2 & point, uint32_t plane, float radius) {
    ASSERT(out);
    const MapPosition query = {point.x, point.y, plane, 0};
    *out = {point.x, point.y, MapGetAltitude(&query.x, radius)};
}

// Takes the farthest distance allowed in distance and leaves the hit's distance there; a miss
// leaves it as it was. Distances count in lengths of direction. Z grows downwards, so top is the
// smaller number.
bool AvRayHitsCylinder(const Vec3 & centre, const Vec3 & origin, float radius, float top, float bottom,
                       const Vec3 & direction, float * distance) {
    ASSERT(distance);
    float t1 = 0.0f, t2 = 0.0f;
    if (direction.x == 0.0f && direction.y == 0.0f) {
        // Straight down or up: a hit when the ray stands within the circle and spans the height.
        const float dx = origin.x - centre.x, dy = origin.y - centre.y;
        if (dx * dx + dy * dy > radius * radius || direction.z == 0.0f)
            return false;
        // With top -10, bottom 0 and a ray going down from -50 at 1, the ends are met at 40 and
        // 50, and the hit is at 40.
        t1 = (top - origin.z) / direction.z;
        t2 = (bottom - origin.z) / direction.z;
        if (t1 > t2)
            std::swap(t1, t2);
        // A ray that starts between the ends hits at 0.
        t1 = std::max(t1, 0.0f);
        if (t2 < 0.0f || t1 > *distance)
            return false;
        *distance = t1;
        return true;
    }
    if (!MathLineCircleIntersect({centre.x, centre.y}, radius, {origin.x, origin.y}, {direction.x, direction.y},
                                 &t1, &t2))
        return false;
    if (t1 > *distance && t2 > *distance)
        return false;
    const float z1 = origin.z + t1 * direction.z, z2 = origin.z + t2 * direction.z;
    if ((z1 <= top && z2 <= top) || (z1 >= bottom && z2 >= bottom))
        return false;
    *distance = std::min(t1, t2);
    return true;
}

float AvAngleWrap(float angle) {
    constexpr float PI = std::numbers::pi_v<float>;
    if (angle > PI)
        return angle - 2.0f * PI;
    if (angle < -PI)
        return angle + 2.0f * PI;
    return angle;
}
