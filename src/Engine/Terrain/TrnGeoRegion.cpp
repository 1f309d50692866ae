/*
 * Decides whether a square or a triangle touches a region of the ground plane, the region being a
 * disc or a quadrilateral. The quadrilateral tests look for crossing edges first; when there are
 * none, one shape either contains the other or lies apart from it, so testing single points
 * settles the answer. Heights play no part in the tests.
 */
#include "Engine/Terrain/TrnGeoRegion.h"

#include "Engine/Terrain/TrnQuery.h"

#include <algorithm>

namespace {

// Narrows [t0, t1] to where p + t d lies between low and high; false when nothing is left.
bool Clip(float p, float d, float low, float high, float * t0, float * t1) {
    // A segment parallel to this axis cannot be divided by d; it is inside the slab for its whole
    // length or not at all.
    if (d == 0)
        return p >= low && p <= high;
    // For p = 0, d = 10 and a slab from 2 to 4 this gives 0.2 and 0.4. A negative d yields them in
    // reverse, hence the swap.
    float a = (low - p) / d, b = (high - p) / d;
    if (a > b)
        std::swap(a, b);
    *t0 = std::max(*t0, a);
    *t1 = std::min(*t1, b);
    return *t0 <= *t1;
}

bool SegmentMeetsSquare(const Vec2 & p, const Vec2 & d, const RectF & square) {
    float t0 = 0, t1 = 1;
    return Clip(p.x, d.x, square.minX, square.maxX, &t0, &t1) && Clip(p.y, d.y, square.minY, square.maxY, &t0, &t1);
}

// The triangle's corners in either winding, edges included.
bool InTriangle(const Vec3 & a, const Vec3 & b, const Vec3 & c, const Vec2 & p) {
    const Vec3 * v[3] = {&a, &b, &c};
    bool negative = false, positive = false;
    for (int i = 0; i < 3; ++i) {
        const Vec3 & s = *v[i];
        const Vec3 & e = *v[(i + 1) % 3];
        const float cross = (e.x - s.x) * (p.y - s.y) - (e.y - s.y) * (p.x - s.x);
        negative = negative || cross < 0;
        positive = positive || cross > 0;
    }
    // A point on an edge gives a cross product of 0, which sets neither flag, so it counts as
    // inside.
    return !(negative && positive);
}

} // namespace

bool CTrnGeoDisc::Square(const RectF & square) const {
    // This accepts squares near the corners of the bounding square that the circle itself misses;
    // Triangle makes the finer test.
    const float r = m_disc.z;
    return square.minX <= m_disc.x + r && square.maxX >= m_disc.x - r && square.minY <= m_disc.y + r &&
           square.maxY >= m_disc.y - r;
}

bool CTrnGeoDisc::Triangle(const Vec3 & a, const Vec3 & b, const Vec3 & c) const {
    // The corners are shifted so that the disc's centre becomes the origin.
    const Vec3 centre{m_disc.x, m_disc.y, 0};
    return TrnTriangleDisc(Vec3Sub(a, centre), Vec3Sub(b, centre), Vec3Sub(c, centre), m_disc.z, 0, nullptr, nullptr);
}

bool CTrnGeoQuad::Inside(const Vec2 & p) const {
    for (int k = 0; k < 4; ++k) {
        const Vec2 & q = m_quad[k];
        if (Vec2Cross(Vec2Sub(m_quad[(k + 1) % 4], q), Vec2Sub(p, q)) >= 0)
            return false;
    }
    return true;
}

bool CTrnGeoQuad::Square(const RectF & square) const {
    for (int k = 0; k < 4; ++k) {
        if (SegmentMeetsSquare(m_quad[k], Vec2Sub(m_quad[(k + 1) % 4], m_quad[k]), square))
            return true;
    }
    // No edge meets the square here, so it is wholly inside or wholly outside and one corner is
    // enough.
    return Inside({square.maxX, square.maxY});
}

bool CTrnGeoQuad::Triangle(const Vec3 & a, const Vec3 & b, const Vec3 & c) const {
    const Vec2 corners[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    for (int k = 0; k < 4; ++k) {
        const Vec2 d = Vec2Sub(m_quad[(k + 1) % 4], m_quad[k]);
        for (int i = 0; i < 3; ++i) {
            if (MathSegmentsIntersect2d(m_quad[k], d, corners[i], Vec2Sub(corners[(i + 1) % 3], corners[i])))
                return true;
        }
    }
    return InTriangle(a, b, c, m_quad[0]) || Inside(corners[0]);
}
