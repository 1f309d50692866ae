// The zone BSP's point test against GEOS's prepared point-in-polygon (its indexed locator) on the
// same polygons and points: points per second. Polygons as the zones hold them: convex and
// concave, 3 to 100 vertices, clockwise; points over each polygon's bounds.
#include "../BenchUtil.h"
#include "Engine/Terrain/Zones/ZnBsp.h"

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Builds one BSP and one prepared GEOS polygon for each seeded shape, then asks both whether the
// same points lie inside. All BSPs share one node array and are told apart by their root, while
// the GEOS side keeps parallel vectors under the same shape index. Disagreements are counted in a
// separate pass outside the timing, and the GEOS objects are freed at the end, before their
// context.
constexpr int POLYGONS = 200;
constexpr int POINTS = 2000;  // per polygon

struct Shape {
    std::vector<Vec2> vertices;
    std::vector<Vec2> points;
};

// The fixed seed and the fixed order of draws give the same shapes on each run of a build; adding
// or moving a draw changes all that follow.
std::vector<Shape> Shapes() {
    std::mt19937 random(226);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Shape> shapes(POLYGONS);
    for (int k = 0; k < POLYGONS; ++k) {
        // The remainder is 0 to 97, so n runs from 3 to 100.
        const int n = 3 + int(random() % 98);
        const bool convex = k % 3 == 0;
        const double cx = 20000 * unit(random), cy = 20000 * unit(random), radius = 100 + 1400 * unit(random);
        // Decreasing angles a jittered step apart: clockwise and simple.
        for (int i = n - 1; i >= 0; --i) {
            // The jitter stays within 0.4 of a step either way, so neighbouring angles keep at
            // least 0.2 of a step between them and never swap. With n = 4 the step is 90 degrees,
            // the jitter at most 36 and the smallest gap 18.
            const double a = (i + 0.8 * (unit(random) - 0.5)) * 6.283185307179586 / n;
            // Equal radii put the vertices on a circle, which makes the shape convex; otherwise
            // each lies at 0.2 to 1 of the radius.
            const double r = convex ? radius : radius * (0.2 + 0.8 * unit(random));
            shapes[k].vertices.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
        }
        // Points fill the square around the circle, so some fall outside whatever the shape.
        for (int i = 0; i < POINTS; ++i)
            shapes[k].points.push_back({float(cx + radius * (2 * unit(random) - 1)), float(cy + radius * (2 * unit(random) - 1))});
    }
    return shapes;
}

} // namespace

int main() {
    const std::vector<Shape> shapes = Shapes();
    TArray<ZnBspNode> nodes{16384};
    std::vector<int32_t> roots;
    for (const Shape & s : shapes)
        roots.push_back(ZnBspBuild(s.vertices.data(), uint32_t(s.vertices.size()), &nodes));

    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry *> polygons;
    std::vector<const GEOSPreparedGeometry *> prepared;
    std::vector<std::vector<GEOSGeometry *>> points(shapes.size());
    for (size_t k = 0; k < shapes.size(); ++k) {
        const Shape & s = shapes[k];
        GEOSCoordSequence * ring = GEOSCoordSeq_create_r(geos, uint32_t(s.vertices.size() + 1), 2);
        // GEOS wants a closed ring, so the first vertex is repeated: three vertices are written as
        // 0, 1, 2, 0.
        for (size_t i = 0; i <= s.vertices.size(); ++i) {
            const Vec2 & v = s.vertices[i % s.vertices.size()];
            GEOSCoordSeq_setXY_r(geos, ring, uint32_t(i), v.x, v.y);
        }
        // The ring takes ownership of the sequence and the polygon that of the ring, so only the
        // polygon is destroyed later.
        polygons.push_back(GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, ring), nullptr, 0));
        prepared.push_back(GEOSPrepare_r(geos, polygons.back()));
        for (const Vec2 & p : s.points)
            points[k].push_back(GEOSGeom_createPointFromXY_r(geos, p.x, p.y));
    }

    // Both answer every point; they may differ only within single precision of an edge.
    size_t oursInside = 0, refInside = 0, differ = 0;
    const auto ours = [&] {
        oursInside = 0;
        for (size_t k = 0; k < shapes.size(); ++k)
            for (const Vec2 & p : shapes[k].points)
                oursInside += ZnBspContainsPoint(nodes.Data(), roots[k], p);
    };
    const auto ref = [&] {
        refInside = 0;
        // GEOS answers 1 for true, 0 for false and 2 for an exception; comparing with 1 keeps a
        // failure from being counted as inside.
        for (size_t k = 0; k < shapes.size(); ++k)
            for (const GEOSGeometry * p : points[k])
                refInside += GEOSPreparedContains_r(geos, prepared[k], p) == 1;
    };
    for (size_t k = 0; k < shapes.size(); ++k)
        for (size_t i = 0; i < points[k].size(); ++i)
            differ += ZnBspContainsPoint(nodes.Data(), roots[k], shapes[k].points[i]) !=
                      (GEOSPreparedContains_r(geos, prepared[k], points[k][i]) == 1);
    std::printf("# ZnPoint: %d polygons, %zu BSP nodes, %d points each; %zu answers differ\n", POLYGONS, nodes.Count(),
                POINTS, differ);
    BenchCompareRate("zn_point", double(POLYGONS) * POINTS, "points/s", ours, ref);
    std::printf("# ZnPoint: inside: %zu (BSP), %zu (GEOS)\n", oursInside, refInside);

    for (size_t k = 0; k < shapes.size(); ++k) {
        for (GEOSGeometry * p : points[k])
            GEOSGeom_destroy_r(geos, p);
        // The prepared geometry refers to its polygon, so it goes first.
        GEOSPreparedGeom_destroy_r(geos, prepared[k]);
        GEOSGeom_destroy_r(geos, polygons[k]);
    }
    GEOS_finish_r(geos);
    return 0;
}
