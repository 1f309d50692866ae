// Mesh reduction against meshoptimizer's simplifier on a 50,000-triangle sphere with a texture
// seam, both reduced to the same triangle count: time (ours includes welding) and the sampled
// two-sided Hausdorff distance to the original surface.
#include "../BenchUtil.h"
#include "Engine/Gr/MeshReduce.h"

#include <meshoptimizer.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr uint32_t COLUMNS = 250, RINGS = 100;  // 2 x 250 x 99 + 2 x 250 = 50,000 triangles
// Triangle target for our reducer only; the other side is given the index count ours actually
// reached.
constexpr uint32_t TARGET = 5000;
// Points for each direction. Every point is tested against every triangle, so measuring back to
// the original costs 1500 * 50,000 = 75 million tests.
constexpr int SAMPLES = 1500;

// Five packed floats with the position first. Both reducers are told this stride, so the layout
// must agree with the vertex format flags passed in main.
struct Vertex {
    float x, y, z, u, v;
};

// Rings of COLUMNS + 1 vertices (the last column repeats the first with u = 1) and two poles.
void Sphere(std::vector<Vertex> * vertices, std::vector<uint16_t> * indices) {
    const float pi = 3.14159265f;
    for (uint32_t r = 0; r < RINGS; ++r) {
        // The half step keeps the rings off the poles: latitudes run from 0.005 pi to 0.995 pi, so
        // no ring shrinks to a point.
        const float lat = pi * (float(r) + 0.5f) / float(RINGS);
        for (uint32_t c = 0; c <= COLUMNS; ++c) {
            // The remainder gives the last column exactly the position of the first. Using c = 250
            // directly would leave a rounding difference along the seam.
            const float lon = 2 * pi * float(c % COLUMNS) / float(COLUMNS);
            vertices->push_back({std::sin(lat) * std::cos(lon), std::sin(lat) * std::sin(lon), std::cos(lat),
                                 float(c) / float(COLUMNS), float(r) / float(RINGS)});
        }
    }
    // Taken before the poles are added, so it is the top pole's index, 100 * 251 = 25100. The
    // bottom pole is 25101, which still fits 16 bits.
    const auto top = uint16_t(vertices->size());
    vertices->push_back({0, 0, 1, 0.5f, 0});
    vertices->push_back({0, 0, -1, 0.5f, 1});
    auto at = [](uint32_t r, uint32_t c) { return uint16_t(r * (COLUMNS + 1) + c); };
    // Each column gives one triangle at each pole and two for each of 99 ring gaps: 200, or 50,000
    // in all. The bottom triangle lists its ring corners in reverse so that it faces outwards like
    // the others.
    for (uint32_t c = 0; c < COLUMNS; ++c) {
        indices->insert(indices->end(), {top, at(0, c), at(0, c + 1)});
        indices->insert(indices->end(), {uint16_t(top + 1), at(RINGS - 1, c + 1), at(RINGS - 1, c)});
        for (uint32_t r = 0; r + 1 < RINGS; ++r)
            indices->insert(indices->end(), {at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c), at(r + 1, c + 1),
                                             at(r, c + 1)});
    }
}

struct V3 {
    double x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Mad(V3 a, V3 b, double s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

// Squared distance of p to triangle abc (closest point by regions).
double PointTriangle2(V3 p, V3 a, V3 b, V3 c) {
    V3 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    // The six products d1 to d6 are the edges ab and ac dotted with the vectors from each corner
    // to p. Their signs tell which corner, edge or inside region holds the closest point.
    double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return Dot(ap, ap);
    V3 bp = Sub(p, b);
    double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return Dot(bp, bp);
    // vc, vb and va are the unnormalised weights of corners c, b and a. One that isn't positive
    // puts p's projection on or beyond the edge opposite that corner.
    double vc = d1 * d4 - d3 * d2;
    V3 q;
    // d1 - d3 is the squared length of ab, so the quotient is the position along it: d1 = 3 and d3
    // = -1 give 0.75.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        q = Mad(a, ab, d1 / (d1 - d3));
    } else {
        V3 cp = Sub(p, c);
        double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
        double vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        if (d6 >= 0 && d5 <= d6)
            return Dot(cp, cp);
        if (vb <= 0 && d2 >= 0 && d6 <= 0)
            q = Mad(a, ac, d2 / (d2 - d6));
        else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
            q = Mad(b, Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        else {
            // Reached only when the corners and edges are ruled out. For a (0,0,0), b (1,0,0), c
            // (0,1,0) and p (0.25, 0.25, 2), va is 0.5, vb and vc are 0.25, so q is (0.25, 0.25,
            // 0) and the squared distance is 4.
            double denom = 1 / (va + vb + vc);
            q = Mad(Mad(a, ab, vb * denom), ac, vc * denom);
        }
    }
    V3 d = Sub(p, q);
    return Dot(d, d);
}

template <typename I>
std::vector<V3> Samples(const std::vector<Vertex> & v, const std::vector<I> & idx, std::mt19937 & rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<V3> out;
    const size_t faces = idx.size() / 3;
    for (int s = 0; s < SAMPLES; ++s) {
        // Triangles are picked by number, not by area, so small ones are sampled as often as large
        // ones. The remainder keeps the index in range if rounding reaches the count; the mesh
        // must have at least one triangle.
        size_t f = size_t(unit(rng) * double(faces)) % faces;
        double a = unit(rng), b = unit(rng);
        // Folds the far half of the parallelogram back onto the triangle: (0.8, 0.6) becomes (0.2,
        // 0.4). The points stay evenly spread within it.
        if (a + b > 1)
            a = 1 - a, b = 1 - b;
        const Vertex & p = v[idx[f * 3]], & q = v[idx[f * 3 + 1]], & r = v[idx[f * 3 + 2]];
        V3 p0{p.x, p.y, p.z};
        out.push_back(Mad(Mad(p0, Sub({q.x, q.y, q.z}, p0), a), Sub({r.x, r.y, r.z}, p0), b));
    }
    return out;
}

template <typename I>
double Farthest(const std::vector<V3> & points, const std::vector<Vertex> & v, const std::vector<I> & idx) {
    double worst = 0;
    for (const V3 & p : points) {
        double best = 1e30;
        for (size_t f = 0; f < idx.size(); f += 3) {
            const Vertex & a = v[idx[f]], & b = v[idx[f + 1]], & c = v[idx[f + 2]];
            best = std::min(best, PointTriangle2(p, {a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}));
        }
        worst = std::max(worst, best);
    }
    // Squares keep the same order as distances, so one root at the end is enough.
    return std::sqrt(worst);
}

// Sampled both ways between the original and a reduction.
template <typename I>
double Hausdorff(const std::vector<Vertex> & v, const std::vector<uint16_t> & original, const std::vector<I> & reduced) {
    // A fixed seed, restarted for each reduction measured, keeps the sampling repeatable.
    std::mt19937 rng(5);
    return std::max(Farthest(Samples(v, original, rng), v, reduced), Farthest(Samples(v, reduced, rng), v, original));
}

} // namespace

int main() {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    Sphere(&vertices, &indices);
    const auto count = uint32_t(vertices.size());
    std::vector<uint16_t> ours;
    auto runOurs = [&] {
        MeshReduceAdjacency adjacency;
        MeshReduceBuildAdjacency(sizeof(Vertex), count, vertices.data(), uint32_t(indices.size()), indices.data(),
                                 0.1f / COLUMNS, &adjacency);
        MeshReduceInput input{GR_FVF_POSITION | GR_FVF_TEX0, count, vertices.data(), uint32_t(indices.size()),
                              indices.data(), 0, nullptr, &adjacency, 100.0f, 100.0f};
        // Emptied on each run so that repeated timings start without the previous result.
        ours.clear();
        MeshReduceCloth(input, TARGET, &ours);
    };
    // Must come before the first runTheirs, which takes its target from the size of our result.
    runOurs();
    const std::vector<unsigned> wide(indices.begin(), indices.end());
    std::vector<unsigned> theirs(wide.size());
    auto runTheirs = [&] {
        // meshopt_simplify may need room for all the input indices, so the buffer is restored to
        // full size first and then cut to the count returned.
        theirs.resize(wide.size());
        theirs.resize(meshopt_simplify(theirs.data(), wide.data(), wide.size(), &vertices[0].x, count, sizeof(Vertex),
                                       ours.size(), 1.0f, 0, nullptr));
    };
    const std::vector<BenchSide> sides = BenchInterleaved({runOurs, runTheirs});
    // Seconds become milliseconds. The ratio is theirs over ours, above 1 when ours is faster; the
    // Hausdorff ratio below likewise exceeds 1 when ours is closer.
    BenchPrintSides("MeshReduceSphere50k", sides[0].best * 1e3, sides[1].best * 1e3, "ms",
                    sides[1].best / sides[0].best, sides[0], sides[1]);
    const double oursError = Hausdorff(vertices, indices, ours);
    const double theirsError = Hausdorff(vertices, indices, theirs);
    std::printf("# %zu triangles ours, %zu theirs\n", ours.size() / 3, theirs.size() / 3);
    BenchPrint("MeshReduceHausdorff", oursError, theirsError, "units", theirsError / oursError);
    return 0;
}
