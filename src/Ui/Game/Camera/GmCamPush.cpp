// The eye pushed out of the terrain: a sphere swept down onto the terrain's triangles.
#include "Ui/Game/Camera/GmCamRig.h"
#include "Ui/Game/Camera/GmCamTerrain.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Lifts an eye that is in or too near the ground by dropping a sphere on the terrain from far
// above and stopping it at the first contact. GmCamPushOutOfTerrain picks the grid cells under the
// sphere and sweeps it against two triangles per cell; SweepTriangle tries the face, then the
// edges through SweepSegment, and both of these answer with the distance travelled. The shortest
// distance wins, and only the eye's height changes.
constexpr double SWEEP_LENGTH = 10000.0;
constexpr double CELL = 96.0;
// One over CELL; the two must change together.
constexpr float PER_CELL = 0.010416667f;

// Double precision: the sweep starts 10,000 units above the eye and must end within a
// thousandth of a unit of the contact.
struct D3 {
    double x, y, z;
};
D3 D(const Vec3 & v) { return {v.x, v.y, v.z}; }
D3 Sub(const D3 & a, const D3 & b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Add(const D3 & a, const D3 & b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 Mul(const D3 & a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(const D3 & a, const D3 & b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(const D3 & a, const D3 & b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Infinity stands for no contact, so std::min can combine results without a special case.
constexpr double NONE = std::numeric_limits<double>::infinity();

// The smallest t >= 0 with a t^2 + b t + c = 0 reached from outside (c > 0), or 0 when already
// inside (c <= 0); +infinity without one.
double FirstRoot(double a, double b, double c) {
    if (c <= 0.0)
        return 0.0;
    // Either the sphere isn't closing in, or the path runs along the segment and its side can't be
    // met. This also keeps a positive for the root.
    if (a <= 0.0 || b >= 0.0)
        return NONE;
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return NONE;
    // With a = 1, b = -10 and c = 16 the root is 32 / (10 + 6) = 2; the other one is 8.
    return (2.0 * c) / (-b + std::sqrt(discriminant));  // the smaller root, without cancellation
}

// A sphere against the segment p..q: its round ends and its side.
double SweepSegment(const D3 & start, const D3 & direction, double radius, const D3 & p, const D3 & q) {
    const double r2 = radius * radius;
    double best = NONE;
    for (const D3 & v : {p, q}) {
        const D3 w = Sub(start, v);
        // The leading 1 assumes a direction of unit length.
        best = std::min(best, FirstRoot(1.0, 2.0 * Dot(w, direction), Dot(w, w) - r2));
    }
    const D3 edge = Sub(q, p);
    const double length2 = Dot(edge, edge);
    if (!(length2 > 0.0))
        return best;
    const double length = std::sqrt(length2);
    const D3 e = Mul(edge, 1.0 / length);
    const D3 w = Sub(start, p);
    const double de = Dot(direction, e), we = Dot(w, e);
    // The parts along the segment are taken out, which leaves the distance to its endless line.
    const double t = FirstRoot(1.0 - de * de, 2.0 * (Dot(w, direction) - we * de), Dot(w, w) - we * we - r2);
    if (t < best) {
        const double along = we + t * de;
        // A touch beyond either end belongs to the round ends, already in best.
        if (along >= 0.0 && along <= length)
            best = t;
    }
    return best;
}

// `normal` along (b - a) x (c - a).
bool InsideTriangle(const D3 & point, const D3 & a, const D3 & b, const D3 & c, const D3 & normal) {
    return Dot(Cross(Sub(b, a), Sub(point, a)), normal) >= 0.0 && Dot(Cross(Sub(c, b), Sub(point, b)), normal) >= 0.0 &&
           Dot(Cross(Sub(a, c), Sub(point, c)), normal) >= 0.0;
}

// Face contact when the touching point lies inside the triangle, else the nearest edge's.
double SweepTriangle(const D3 & start, const D3 & direction, double radius, const D3 & a, const D3 & b, const D3 & c) {
    const D3 cross = Cross(Sub(b, a), Sub(c, a));
    const double area2 = Dot(cross, cross);
    // A triangle without area has no normal and is left to its edges.
    if (area2 > 0.0) {
        D3 normal = Mul(cross, 1.0 / std::sqrt(area2));
        double distance = Dot(Sub(start, a), normal);
        // Turns the normal toward the start, so the triangle's winding doesn't matter.
        if (distance < 0.0) {
            normal = Mul(normal, -1.0);
            distance = -distance;
        }
        // Distance closed per unit of travel. At 100 units from the plane with radius 10, a
        // head-on sweep touches after 90; an approach of 0.5 takes 180.
        const double approach = -Dot(direction, normal);
        double t = NONE;
        if (distance <= radius)
            t = 0.0;
        else if (approach > 0.0)
            t = (distance - radius) / approach;
        if (t != NONE) {
            const D3 centre = Add(start, Mul(direction, t));
            // If the sphere already cuts the plane, its centre is nearer than the radius; the
            // smaller value keeps the contact on the plane.
            const D3 contact = Sub(centre, Mul(normal, std::min(distance, radius)));
            // Takes cross, not the possibly flipped normal, because the test needs the sign that
            // matches the order a, b, c.
            if (InsideTriangle(contact, a, b, c, cross))
                return t;
        }
    }
    return std::min({SweepSegment(start, direction, radius, a, b), SweepSegment(start, direction, radius, b, c),
                     SweepSegment(start, direction, radius, c, a)});
}

} // namespace

// The direction must have unit length. Returns the travel to the first contact, 0 if already
// touching and infinity for a miss.
float GmCamSweepSphereTriangle(const Vec3 & start, const Vec3 & direction, float radius, const Vec3 & a,
                               const Vec3 & b, const Vec3 & c) {
    return float(SweepTriangle(D(start), D(direction), radius, D(a), D(b), D(c)));
}

Vec3 GmCamPushOutOfTerrain(const Vec3 & eye, float radius) {
    const MapRect rect = MapGetRect();
    const float x0 = rect.minX, y0 = rect.minY, x1 = rect.maxX, y1 = rect.maxY;
    if (!(x0 <= eye.x && eye.x < x1 && y0 <= eye.y && eye.y < y1))
        return eye;
    CellRect cells;
    if (!GmCamTerrainCells(&cells))
        return eye;
    const auto first = [](float v) { return std::max(0.0f, std::floor(v * PER_CELL)); };
    const auto end = [](float v) { return std::max(0.0f, std::ceil(v * PER_CELL)); };
    // Rows count from maxY toward smaller y, so down grows as y falls.
    const float across = eye.x - x0, down = y1 - eye.y;
    // Limited while still a float, so the conversion to an integer stays in range. With across 200
    // and radius 20 the columns are 1 and 2, and c1 is 3.
    const int32_t c0 = int32_t(std::min(first(across - radius), float(cells.x1)));
    const int32_t c1 = int32_t(std::min(end(across + radius), float(cells.x1)));
    const int32_t r0 = int32_t(std::min(first(down - radius), float(cells.y1)));
    const int32_t r1 = int32_t(std::min(end(down + radius), float(cells.y1)));
    if (c0 >= c1 || r0 >= r1)
        return eye;
    thread_local std::vector<float> heights;
    // One more row and column than cells, as each cell needs the heights at all four corners.
    GmCamTerrainHeights({c0, r0, c1 + 1, r1 + 1}, &heights);
    const int32_t stride = c1 - c0 + 1;
    const auto h = [&](int32_t c, int32_t r) { return heights[size_t((r - r0) * stride + (c - c0))]; };
    const D3 start = {eye.x, eye.y, double(eye.z) - SWEEP_LENGTH};
    const D3 downward = {0.0, 0.0, 1.0};
    // Starting at the full length means only contacts above the eye's own height count.
    double travel = SWEEP_LENGTH;
    for (int32_t r = r0; r < r1; ++r) {
        for (int32_t c = c0; c < c1; ++c) {
            const double x = x0 + CELL * double(c), y = y1 - CELL * double(r);
            const D3 p00 = {x, y, h(c, r)}, p10 = {x + CELL, y, h(c + 1, r)};
            const D3 p01 = {x, y - CELL, h(c, r + 1)}, p11 = {x + CELL, y - CELL, h(c + 1, r + 1)};
            // Both triangles share the diagonal from p10 to p01.
            travel = std::min({travel, SweepTriangle(start, downward, radius, p00, p10, p01),
                               SweepTriangle(start, downward, radius, p01, p10, p11)});
        }
    }
    if (!(travel < SWEEP_LENGTH))
        return eye;
    // Heights grow downward: a travel of 9990 puts the eye 10 units higher.
    return {eye.x, eye.y, float(start.z + travel)};
}
