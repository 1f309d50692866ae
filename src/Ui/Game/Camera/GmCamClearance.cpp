// The clearance pitch: the eye ray raised over the terrain profile between look-at point and eye.
#include "Ui/Game/Camera/GmCamRig.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float CLEARANCE = 40.0f;   // over the terrain at the eye's distance
constexpr float NEAR_RADIUS = 25.0f;  // profile points nearer than this do not raise the ray
constexpr size_t PROFILE_GROWTH = 21;

// A line that leaves the terrain gives fewer than two points: logged once per map.
uint32_t s_shortProfileMap = ~0u;

void LogShortProfile(size_t count) {
    const uint32_t map = MapGetId();
    if (map == s_shortProfileMap)
        return;
    s_shortProfileMap = map;
    LogPrintA(2, "Camera clearance: a terrain profile of %zu point(s) in map %u; the eye ray is kept", count, map);
}

// The slope s of the eye ray (height change per unit of horizontal distance, negative upward),
// steepened where the raised terrain would cover it within distance d.
float ClearanceSlope(GmCamRig * rig, const Vec2 & direction, float s, float d, const Vec3 & lookAt) {
    if (d == 0.0f)
        return s;
    std::vector<Vec3> & points = rig->profile;
    points.clear();
    if (points.capacity() == 0)
        points.reserve(PROFILE_GROWTH);
    MapQueryTerrainLine({lookAt.x, lookAt.y}, {lookAt.x - d * direction.x, lookAt.y - d * direction.y}, &points);
    if (points.size() < 2) {
        LogShortProfile(points.size());
        return s;
    }
    // Each point becomes (horizontal distance r, raised height z') relative to the look-at point.
    for (Vec3 & p : points) {
        const float r = std::hypot(p.x - lookAt.x, p.y - lookAt.y);
        p = {r, (p.z - lookAt.z) - CLEARANCE * r / d, 0.0f};
    }
    const float d2 = d * d;
    size_t i = 1;
    for (; i < points.size(); ++i) {
        const float r = points[i].x, z = points[i].y;
        const float h = std::min(s * r, z);
        if (r * r + h * h >= d2)
            break;
        if (r >= NEAR_RADIUS && z / r <= s)
            s = z / r;
    }
    while (i < points.size() && points[i].x == points[i - 1].x)
        ++i;
    if (i >= points.size())
        return s;
    const float r1 = points[i].x, z1 = points[i].y, r0 = points[i - 1].x, z0 = points[i - 1].y;
    ASSERT(r1 > r0);
    if (!(z1 < s * r1))
        return s;
    // The terrain crosses the ray inside the circle of radius d: the eye goes where the terrain's
    // line meets the circle.
    const float m = (z1 - z0) / (r1 - r0);
    const float c = z1 - m * r1;
    const float crossing = m == s ? r1 : c / (s - m);
    if (!(crossing * crossing + (s * crossing) * (s * crossing) < d2))
        return s;
    const float b = 2.0f * m * c, a2 = m * m + 1.0f;
    const float r = (std::sqrt(std::max(b * b - 4.0f * a2 * (c * c - d2), 0.0f)) - b) / (2.0f * a2);
    return r > 0.0f ? (m * r + c) / r : s;
}

} // namespace

float GmCamClearancePitch(GmCamRig * rig, const Vec2 & direction, float pitch, float distance, const Vec3 & lookAt) {
    if ((direction.x == 0.0f && direction.y == 0.0f) || (rig->flags & GM_CAM_FLAG_NO_FLOOR))
        return pitch;
    const float s = -std::tan(pitch);
    const float clear = ClearanceSlope(rig, direction, s, distance, lookAt);
    return clear == s ? pitch : -std::atan(clear);
}
