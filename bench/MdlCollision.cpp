// Heights under agents walking on props: ModelCollisionTest of the catalogue's collision prop
// (placed with its own axes, scale 2) at 10,000 seeded points, one collision mesh each, against
// a plain ray-triangle loop over the same mesh's world-space triangles (nearest hit).
#include "BenchUtil.h"
#include "MdlBench.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlQuery.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

constexpr int   POINTS = 10000;
// World z grows downward, so a start is raised by subtracting this. The reference ray therefore
// begins far over the prop and takes its topmost surface first.
constexpr float ABOVE = 12000.0f;

// One corner and the two edges leaving it, worked out once so that the ray loop doesn't subtract
// corners for each point.
struct Triangle {
    Vec3 a, e1, e2;
};

Vec3 Sub(const Vec3 & a, const Vec3 & b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(const Vec3 & a, const Vec3 & b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3 & a, const Vec3 & b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The world triangles of each collision mesh of the instance.
std::vector<std::vector<Triangle>> WorldTriangles(const ModelInstance * m) {
    // Each row yields one world coordinate: three factors for the local x, y and z, then the
    // translation in column 3.
    float r[3][4];
    ModelComputePlacement(m->position, m->forward, m->up, m->scale, r[0], r[1], r[2]);
    std::vector<std::vector<Triangle>> meshes;
    for (HGrGeoset g : m->geometry->collisionGeosets) {
        const CIGrGeosetData & d = *GrGeosetFromHandle(g)->data;
        std::vector<Vec3> world(d.vertexCount);
        for (uint32_t v = 0; v < d.vertexCount; ++v) {
            Vec3 q;
            // The position is the first three floats of a vertex, whatever else the stride of
            // vertexSize holds.
            std::memcpy(&q, d.vertices.get() + size_t(v) * d.vertexSize, sizeof q);
            world[v] = {r[0][0] * q.x + r[0][1] * q.y + r[0][2] * q.z + r[0][3],
                        r[1][0] * q.x + r[1][1] * q.y + r[1][2] * q.z + r[1][3],
                        r[2][0] * q.x + r[2][1] * q.y + r[2][2] * q.z + r[2][3]};
        }
        // A mesh gets its entry even if it has no triangles, so positions here stay equal to those
        // in collisionGeosets.
        std::vector<Triangle> & t = meshes.emplace_back();
        // Comparing i + 3 leaves out an incomplete last triple and can't wrap below zero for a
        // mesh with no indices.
        for (uint32_t i = 0; i + 3 <= d.indexCount; i += 3) {
            const Vec3 & a = world[d.indices[i]];
            t.push_back({a, Sub(world[d.indices[i + 1]], a), Sub(world[d.indices[i + 2]], a)});
        }
    }
    return meshes;
}

// The nearest hit of the downward ray from `origin` (both faces), +infinity for none.
float Nearest(const std::vector<Triangle> & triangles, const Vec3 & origin) {
    constexpr Vec3 down = {0, 0, 1};
    float best = std::numeric_limits<float>::infinity();
    for (const Triangle & t : triangles) {
        // Möller-Trumbore test. For a = (0,0,5), e1 = (1,0,0), e2 = (0,1,0) and origin
        // (0.25,0.25,0), det is -1, u and v are 0.25 and d is 5.
        const Vec3 p = Cross(down, t.e2);
        const float det = Dot(t.e1, p);
        // A determinant near zero means the triangle stands parallel to the ray, and dividing by
        // it would blow up. Testing the magnitude keeps both windings.
        if (std::fabs(det) < 1e-12f)
            continue;
        const float inv = 1.0f / det;
        const Vec3 s = Sub(origin, t.a);
        const float u = Dot(s, p) * inv;
        if (u < 0 || u > 1)
            continue;
        const Vec3 q = Cross(s, t.e1);
        const float v = Dot(down, q) * inv;
        if (v < 0 || u + v > 1)
            continue;
        const float d = Dot(t.e2, q) * inv;
        // The direction has unit length, so d is a world distance; a negative one lies behind the
        // origin.
        if (d >= 0 && d < best)
            best = d;
    }
    return best;
}

}  // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("MdlCollision", &exitCode))
        return exitCode;
    const uint32_t id = catalogue.IdOf("collision_prop");
    if (!id)
        return std::printf("no collision prop in the catalogue\n"), 1;
    ModelSetKeepCache(1);
    HModel prop = ModelCreateSimple(CMdlBenchCatalogue::Name(id).c_str(), {});
    const float yaw = 0.7f;
    ModelSetPosition(prop, {100, -40, 3}, {std::sin(yaw), std::cos(yaw), 0}, {0, 0, -1});
    ModelSetScale(prop, 2);
    const ModelInstance * m = ModelFromHandle(prop);
    // The triangles are baked from the placement at this moment, so position and scale must be set
    // before and left alone afterwards.
    const std::vector<std::vector<Triangle>> meshes = WorldTriangles(m);
    // Both timed loops take a remainder by meshes.size(), which must not be zero.
    if (meshes.empty())
        return std::printf("the prop has no collision meshes\n"), 1;
    std::mt19937 rng(1150);
    std::uniform_real_distribution<float> spread(-22, 22);
    std::vector<Vec3> points(POINTS);
    for (Vec3 & p : points)
        p = {100 + spread(rng), -40 + spread(rng), spread(rng)};
    double oursSum = 0, refSum = 0;
    int oursHits = 0, refHits = 0;
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            // Totals restart with each pass, so what is printed belongs to one pass however often
            // it is repeated.
            oursSum = 0;
            oursHits = 0;
            for (int i = 0; i < POINTS; ++i) {
                float height = 0;
                // Mesh numbers start at 1 here but at 0 in the reference: with three meshes, point
                // 4 asks for number 2 and reads meshes[1].
                if (ModelCollisionTest(prop, points[i], 1 + uint32_t(i) % meshes.size(), 0, &height)) {
                    oursSum += height;
                    ++oursHits;
                }
            }
        },
        [&] {
            refSum = 0;
            refHits = 0;
            for (int i = 0; i < POINTS; ++i) {
                const Vec3 & p = points[i];
                const float d = Nearest(meshes[size_t(i) % meshes.size()], {p.x, p.y, p.z - ABOVE});
                if (d < std::numeric_limits<float>::infinity()) {
                    // Turns the distance back into a world z: for p.z = 3 the ray starts at
                    // -11997, and d = 11998 gives 1.
                    refSum += p.z - ABOVE + d;
                    ++refHits;
                }
            }
        },
    });
    std::printf("# %d points: ours %d hits (sum %.3f), ref %d hits (sum %.3f)\n", POINTS, oursHits, oursSum, refHits,
                refSum);
    BenchPrintRate("MdlCollision", POINTS / 1e6, "heights/us", sides[0], sides[1]);
    HandleClose(prop);
    ModelSetKeepCache(0);
    ModelFlushCaches();
    return 0;
}
