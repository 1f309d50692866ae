#include "Engine/Terrain/TrnQuery.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool InsideCircle(const Vec3 & p, float rr) {
    return p.x * p.x + p.y * p.y < rr;
}

// The grid's triangles run clockwise seen from above: a point is inside when it lies right of
// or on every edge.
bool Contains(const Vec3 & a, const Vec3 & b, const Vec3 & c, float px, float py) {
    const Vec3 * v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const Vec3 & s = *v[i];
        const Vec3 & e = *v[(i + 1) % 3];
        if ((e.x - s.x) * (py - s.y) - (e.y - s.y) * (px - s.x) > 0)
            return false;
    }
    return true;
}

// Lowers *m by the edge's lowest point inside the circle; true when the edge touches it.
bool EdgeCircle(const Vec3 & p, const Vec3 & q, float rr, float * m) {
    const bool pIn = InsideCircle(p, rr);
    const bool qIn = InsideCircle(q, rr);
    if (pIn && qIn) {
        *m = std::min(*m, std::min(p.z, q.z));
        return true;
    }
    // An end inside is the lowest point when the edge climbs from it: the crossing alone misses it.
    if (pIn)
        *m = std::min(*m, p.z);
    if (qIn)
        *m = std::min(*m, q.z);
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float a = dx * dx + dy * dy;
    const float b = 2 * (p.x * dx + p.y * dy);
    const float c = p.x * p.x + p.y * p.y - rr;
    const float discriminant = b * b - 4 * a * c;
    if (!(discriminant >= 0) || a == 0)
        return false;
    // The root of the larger magnitude first, the other from the product of the roots: no
    // cancellation of nearly equal terms.
    const float h = -0.5f * (b + std::copysign(std::sqrt(discriminant), b));
    const float roots[2] = {h / a, h != 0 ? c / h : h / a};
    bool touched = false;
    for (float t : roots) {
        if (t >= 0 && t <= 1) {
            touched = true;
            *m = std::min(*m, p.z + t * (q.z - p.z));
        }
    }
    return touched;
}

} // namespace

bool TrnTriangleDisc(const Vec3 & a, const Vec3 & b, const Vec3 & c, float r, uint32_t flags, float * altitude,
                     Vec3 * normalSum) {
    const float rr = r * r;
    float m = std::numeric_limits<float>::infinity();
    bool edges = EdgeCircle(a, b, rr, &m);
    edges = EdgeCircle(b, c, rr, &m) || edges;
    edges = EdgeCircle(c, a, rr, &m) || edges;
    Vec3 n;
    Vec3Cross(&n, Vec3Sub(c, b), Vec3Sub(a, b));
    if (!edges) {
        if (!InsideCircle(a, rr) && !InsideCircle(b, rr) && !InsideCircle(c, rr)) {
            if (!Contains(a, b, c, 0, 0))
                return false;
        } else {
            // A vertex inside with no edge touching: only rounding gets here.
            if (flags & TRN_DISC_ALTITUDE)
                *altitude = std::min(*altitude, std::min({a.z, b.z, c.z}));
            if (flags & TRN_DISC_NORMAL) {
                Vec3NormalizeFast(&n, n);
                Vec3AddAssign(*normalSum, n);
            }
            return true;
        }
    }
    if (flags & TRN_DISC_ALTITUDE) {
        m = std::min(*altitude, m);
        if (n.x != 0 || n.y != 0) {
            // The plane's lowest point on the circle lies along its steepest climb in -z.
            const float gx = -n.x / n.z;
            const float gy = -n.y / n.z;
            const float g = std::sqrt(gx * gx + gy * gy);
            const float zCentre = a.z - gx * a.x - gy * a.y;
            if (!edges || Contains(a, b, c, -r * gx / g, -r * gy / g))
                m = std::min(m, zCentre - r * g);
        } else {
            m = std::min(m, a.z);
        }
        *altitude = m;
    }
    if (flags & TRN_DISC_NORMAL) {
        Vec3NormalizeFast(&n, n);
        Vec3AddAssign(*normalSum, n);
    }
    return true;
}
