// TrnIntersectRay on the generated map's heights against a plain loop of the same work in the same
// program: every cell under the segment's projection walked over the whole grid, each cell's two
// triangles tested alike (TrnIntersectCell), no chunk boxes. Picking rays from camera height and
// sight lines near the ground, seeded; rays per second.
#include "BenchUtil.h"
#include "Base/rtl/GridWalk.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnQueryRay.h"
#include "TrnBench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

struct Ray {
    Vec3  origin;
    Vec3  direction;
    float distance;
};

float Ground(const ITerrain::CTerrain * t, float x, float y) {
    float z = 0;
    TrnQueryAltitude(t, {x, y, 0}, &z, nullptr);
    return z;
}

// Half picking rays: from 300 to 1,500 units above the ground towards a point of the ground up to
// 8,000 away; half sight lines: 30 units above the ground to 30 above another point up to 5,000 away.
std::vector<Ray> Rays(const ITerrain::CTerrain * t) {
    std::mt19937 random(2290);
    const RectF & e = t->extent;
    std::uniform_real_distribution<float> x(e.minX, e.maxX), y(e.minY, e.maxY), unit(0, 1);
    std::vector<Ray> rays;
    for (int i = 0; i < 4000; ++i) {
        const float ox = x(random), oy = y(random);
        const float angle = 6.2831853f * unit(random);
        const bool picking = i % 2 == 0;
        const float reach = (picking ? 8000 : 5000) * unit(random) + 100;
        const float tx = std::clamp(ox + reach * std::cos(angle), e.minX, e.maxX);
        const float ty = std::clamp(oy + reach * std::sin(angle), e.minY, e.maxY);
        const Vec3 from{ox, oy, Ground(t, ox, oy) - (picking ? 300 + 1200 * unit(random) : 30.0f)};
        const Vec3 to{tx, ty, Ground(t, tx, ty) - (picking ? 0.0f : 30.0f)};
        Vec3 d = Vec3Sub(to, from);
        const float length = std::sqrt(Vec3Dot(d, d));
        if (length < 1)
            continue;
        d = Vec3MulScalar(d, 1 / length);
        rays.push_back({from, d, picking ? TRN_RAY_LIMIT : length});
    }
    return rays;
}

// The same segment cell by cell over the whole grid.
bool PlainLoop(const ITerrain::CTerrain * t, const Ray & ray, float * distance) {
    const float length = std::min(ray.distance, TRN_RAY_LIMIT);
    const Vec3 end = Vec3Add(ray.origin, Vec3MulScalar(ray.direction, length));
    GridWalk cells;
    GridWalkInit(&cells, t->extent, int32_t(t->width), int32_t(t->height));
    if (!GridWalkSegment(&cells, {ray.origin.x, ray.origin.y}, {end.x, end.y}))
        return false;
    do {
        float f;
        if (TrnIntersectCell(t, cells.column, cells.row, ray.origin, end, &f)) {
            *distance = length * f;
            return true;
        }
    } while (GridWalkNext(&cells));
    return false;
}

} // namespace

int main() {
    ITerrain::CTerrain * t = TrnBenchImport();
    if (!t) {
        std::printf("BENCH trn_ray ours=- ref=- unit=rays/s ratio=- (no terrain in OV_BENCH_TERRAIN)\n");
        return 1;
    }
    const std::vector<Ray> rays = Rays(t);
    // Both sides answer alike, or the comparison means nothing.
    uint32_t hits = 0, differing = 0;
    for (const Ray & ray : rays) {
        float ours = ray.distance, plain = ray.distance;
        const bool hit = TrnIntersectRay(t, ray.origin, ray.direction, &ours);
        hits += hit;
        differing += hit != PlainLoop(t, ray, &plain) || std::fabs(ours - plain) > 1e-3f * std::max(1.0f, ours);
    }
    if (differing) {
        std::printf("BENCH trn_ray ours=- ref=- unit=rays/s ratio=- (%u of %zu rays answer differently)\n", differing,
                    rays.size());
        TrnDestroyTerrain(t);
        return 1;
    }
    volatile float sink = 0;
    BenchCompareRate("trn_ray", double(rays.size()), "rays/s",
                     [&] {
                         for (const Ray & ray : rays) {
                             float d = ray.distance;
                             TrnIntersectRay(t, ray.origin, ray.direction, &d);
                             sink = sink + d;
                         }
                     },
                     [&] {
                         for (const Ray & ray : rays) {
                             float d = ray.distance;
                             PlainLoop(t, ray, &d);
                             sink = sink + d;
                         }
                     });
    std::printf("# trn_ray: %zu rays, %u hits\n", rays.size(), hits);
    TrnDestroyTerrain(t);
    return 0;
}
