#include "Base/rtl/RtlMath.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IMath {

// +1 for an upward crossing with the point on the left, -1 for a downward one with the point on
// the right. The cross product counts only once truncated to a non-zero integer.
int WindingEdge(const Vec2 & p, const Vec2 & v, const Vec2 & w) {
    float cross = (p.y - v.y) * (w.x - v.x) - (w.y - v.y) * (p.x - v.x);
    if (v.y <= p.y && p.y < w.y)
        return cross >= 1.0f ? 1 : 0;
    if (w.y <= p.y && p.y < v.y)
        return cross <= -1.0f ? -1 : 0;
    return 0;
}

} // namespace IMath

int MathPolygonWinding(const Vec2 & point, const Vec2 vertices[], size_t count) {
    int winding = 0;
    for (size_t i = 1; i < count; ++i)
        winding += IMath::WindingEdge(point, vertices[i - 1], vertices[i]);
    return winding;
}

bool MathPointInPolygon(const Vec2 & point, const Vec2 vertices[], size_t count) {
    if (!count)
        return false;
    int winding = MathPolygonWinding(point, vertices, count);
    winding += IMath::WindingEdge(point, vertices[count - 1], vertices[0]);
    return winding != 0;
}

void MathPolygonCentroid(const Vec2 points[], size_t count, Vec2 * centreOut, float * radiusSquaredOut) {
    ASSERT(count);
    Vec2 sum = {0.0f, 0.0f};
    for (size_t i = 0; i < count; ++i)
        Vec2AddAssign(sum, points[i]);
    Vec2 centre = Vec2MulScalar(sum, 1.0f / float(count));
    float radiusSq = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        Vec2 offset = Vec2Sub(points[i], centre);
        radiusSq = std::max(radiusSq, Vec2Dot(offset, offset));
    }
    *centreOut = centre;
    *radiusSquaredOut = radiusSq;
}
