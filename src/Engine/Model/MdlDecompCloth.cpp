/*
 * Turns packed cloth records into their expanded form. For each record it reads and checks the
 * mesh, has a smaller simulation mesh made from it, and renumbers the vertices so that the pinned
 * ones and those the simulation uses come first. The remaining vertices are then tied to
 * simulation triangles by three weights, and both meshes get edge constraints with rest lengths.
 * Renumbering has to come before both of these steps, as they work on the new numbers. When the
 * simulation mesh cannot be built or checked, the record is still written, with the full-mesh flag
 * set and no simulation data.
 */
#include "Engine/Model/MdlDecompCloth.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/MeshReduce.h"
#include "Engine/Model/MdlBytes.h"
#include "Engine/Model/MdlClothValidate.h"
#include "Engine/Model/MdlFormat.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace IMdlDecompCloth {

constexpr float WELD_TOLERANCE = 0.1f;
constexpr float EDGE_WEIGHT = 100.0f;
// Edges of this length or shorter get no constraint.
constexpr float MIN_REST_LENGTH = 0.001f;

struct Vec { float x, y, z; };

Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// Half the length of the cross product of two sides, so zero when the three points lie on one
// line.
float Area(Vec a, Vec b, Vec c) {
    const Vec u = Sub(b, a), v = Sub(c, a);
    return Length({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x}) / 2;
}

// Interleaved vertices of `stride` bytes each. The position must be the first 12 bytes, as
// Position reads it from there.
struct Mesh {
    uint32_t                     stride;
    std::vector<uint8_t>         vertices;
    std::vector<uint16_t>        indices;
    Vec Position(uint32_t v) const {
        Vec p;
        std::memcpy(&p, vertices.data() + size_t(v) * stride, sizeof(p));
        return p;
    }
};

// lengths[i] is the rest length between pairs[2i] and pairs[2i + 1], the lower vertex number
// first.
struct Constraints {
    std::vector<uint16_t> pairs;
    std::vector<float>    lengths;
};

// Edges of every triangle, and with `bend` the edges across each pair of neighbouring
// triangles, in the order first entered; edges between two pinned vertices are left out.
bool BuildConstraints(const Mesh & mesh, const std::vector<uint16_t> & indices, uint32_t pinned, bool bend,
                      Constraints * out) {
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(mesh.stride, uint32_t(mesh.vertices.size() / mesh.stride), mesh.vertices.data(),
                             uint32_t(indices.size()), indices.data(), WELD_TOLERANCE, &adjacency);
    std::vector<uint32_t> order;
    std::unordered_set<uint32_t> seen;
    auto enter = [&](uint16_t a, uint16_t b) {
        // The smaller number goes into the high half, so an edge gets one key from either
        // direction: 3-7 and 7-3 both give 0x00030007. The set drops repeats while `order` keeps
        // the sequence of first entry, which makes the output independent of hash order.
        const uint32_t key = uint32_t(std::min(a, b)) << 16 | std::max(a, b);
        if (seen.insert(key).second)
            order.push_back(key);
    };
    for (size_t t = 0; t < indices.size(); t += 3) {
        const uint16_t * tri = &indices[t];
        for (int e = 0; e < 3; ++e)
            enter(tri[e], tri[(e + 1) % 3]);
        if (!bend)
            continue;
        for (int e = 0; e < 3; ++e) {
            // Used as the number of the triangle across edge e, hence the factor 3 below; a
            // negative value means there is none.
            const int32_t neighbour = adjacency.byIndex[t + e];
            if (neighbour < 0)
                continue;
            const uint16_t a = tri[e], b = tri[(e + 1) % 3], own = tri[(e + 2) % 3];
            const uint16_t * other = &indices[size_t(neighbour) * 3];
            // Joins the corner opposite the shared edge to the neighbour's first corner that is
            // not on it. For triangles 0 1 2 and 2 1 3 the shared edge is 1-2 and the new pair
            // 0-3; the neighbour enters the same pair from its side and the set drops it.
            for (int k = 0; k < 3; ++k) {
                if (other[k] != a && other[k] != b) {
                    if (other[k] != own)
                        enter(own, other[k]);
                    break;
                }
            }
        }
    }
    uint32_t degenerate = 0;
    for (uint32_t key : order) {
        const uint16_t a = uint16_t(key >> 16), b = uint16_t(key);
        // b is the larger number of the pair, so this one test means that both ends are pinned.
        if (b < pinned)
            continue;
        const float length = Length(Sub(mesh.Position(a), mesh.Position(b)));
        // Written as a negated comparison so that a NaN length is caught as well; isfinite takes
        // care of infinity.
        if (!(length > MIN_REST_LENGTH) || !std::isfinite(length)) {
            ++degenerate;
            continue;
        }
        out->pairs.push_back(a);
        out->pairs.push_back(b);
        out->lengths.push_back(length);
    }
    if (degenerate)
        LogPrintA(LOG_LEVEL_ERROR, "Cloth: %u constraints of zero length left out", degenerate);
    // The record head stores the constraint count in 16 bits.
    return out->lengths.size() <= 0xffff;
}

// Vertices below vertexCount are simulated. Entry group i of `weights` and `triangles` belongs to
// vertex vertexCount + i, so the two lists must grow together and in vertex order.
struct Simulation {
    std::vector<uint16_t> indices;
    uint32_t              vertexCount = 0;
    Constraints           constraints;
    std::vector<float>    weights;    // three per attached vertex
    std::vector<uint16_t> triangles;  // three per attached vertex
};

// Attaches every vertex from the simulation's vertex count on to the triangle of the
// simulation mesh nearest to it through its area weights; false when some vertex finds none.
bool Attach(const Mesh & mesh, Simulation * sim) {
    const uint32_t vertexCount = uint32_t(mesh.vertices.size() / mesh.stride);
    for (uint32_t v = sim->vertexCount; v < vertexCount; ++v) {
        const Vec p = mesh.Position(v);
        float best = std::numeric_limits<float>::infinity();
        float weights[3] = {};
        size_t found = SIZE_MAX;
        for (size_t t = 0; t < sim->indices.size(); t += 3) {
            const Vec a = mesh.Position(sim->indices[t]), b = mesh.Position(sim->indices[t + 1]),
                      c = mesh.Position(sim->indices[t + 2]);
            // Each corner is weighted by the area of the triangle that p forms with the other two.
            // With p on corner a, wb and wc are 0 and the weights become 1, 0, 0.
            const float wa = Area(p, b, c), wb = Area(p, c, a), wc = Area(p, a, b);
            const float s = wa + wb + wc;
            // The sum is zero when p and the triangle lie on one line; skipping it avoids a
            // division by zero, and a NaN sum is skipped too.
            if (!(s > 0))
                continue;
            const float w[3] = {wa / s, wb / s, wc / s};
            const Vec q = {w[0] * a.x + w[1] * b.x + w[2] * c.x, w[0] * a.y + w[1] * b.y + w[2] * c.y,
                           w[0] * a.z + w[1] * b.z + w[2] * c.z};
            // The distance is to the weighted point q, which for an outside p need not be the
            // closest point of the triangle. For corners (0,0), (1,0), (0,1) and p = (2,0) the
            // areas are 0.5, 1 and 0, so q is (2/3, 0) although (1,0) is nearer.
            const float distance = Length(Sub(p, q));
            // On equal distances the earlier triangle stays.
            if (distance < best) {
                best = distance;
                std::memcpy(weights, w, sizeof(w));
                found = t;
            }
        }
        if (found == SIZE_MAX)
            return false;
        sim->weights.insert(sim->weights.end(), weights, weights + 3);
        sim->triangles.insert(sim->triangles.end(), &sim->indices[found], &sim->indices[found] + 3);
    }
    return true;
}

// New vertex numbers: the pinned keep theirs, then the simulation mesh's vertices and then the
// full mesh's in order of first appearance, then any vertex no index names.
std::vector<uint16_t> Renumbering(uint32_t vertexCount, uint32_t pinned, const std::vector<uint16_t> & sim,
                                  const std::vector<uint16_t> & full) {
    // Example: 5 vertices, 1 pinned, simulation indices 0 3 4 and full indices 0 1 3 3 4 1. Old 0,
    // 3, 4, 1, 2 become 0, 1, 2, 3, 4, so the simulation uses just the numbers 0 to 2. The result
    // is indexed by old number and gives each vertex a number of its own.
    constexpr uint32_t UNSET = 0xffffffff;
    std::vector<uint32_t> number(vertexCount, UNSET);
    uint32_t next = 0;
    for (; next < pinned; ++next)
        number[next] = next;
    for (const std::vector<uint16_t> * list : {&sim, &full})
        for (uint16_t v : *list)
            if (number[v] == UNSET)
                number[v] = next++;
    std::vector<uint16_t> result(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
        result[v] = uint16_t(number[v] == UNSET ? next++ : number[v]);
    return result;
}

// Reads one record and appends its expansion. Nothing is appended before the last check has
// passed, so a failing record adds no bytes of its own.
bool ExpandRecord(CMdlCursor & in, std::vector<uint8_t> * out) {
    MdlClothHeadPacked packed;
    if (!in.Read(&packed))
        return false;
    const MdlClothHeadCommon & common = packed.common;
    const uint32_t vertexCount = common.vertexCount, indexCount = common.indexCount;
    const uint32_t pinned = packed.pinnedCount;
    if (common.texSets > 8 || !vertexCount || !indexCount || indexCount % 3 || pinned > vertexCount)
        return false;
    // These words are not interpreted, only measured here and copied through below.
    const uint8_t * words = in.Pos();
    if (!in.SkipItems(size_t(common.words1) + common.words2, 4))
        return false;
    const size_t wordBytes = size_t(in.Pos() - words);
    // Without the flag only the pinned vertices, which are the first ones, have bindings.
    const uint32_t bindingCount = common.flags & MDL_CLOTH_ALL_BINDINGS ? vertexCount : pinned;
    if (indexCount > in.Left() / sizeof(uint16_t))
        return false;
    std::vector<uint32_t> bindings(bindingCount);
    Mesh mesh;
    mesh.stride = 12 + 8 * common.texSets;
    mesh.vertices.resize(size_t(vertexCount) * mesh.stride);
    mesh.indices.resize(indexCount);
    if (!in.ReadArray(bindings.data(), bindingCount) || !in.ReadArray(mesh.vertices.data(), mesh.vertices.size()) ||
        !in.ReadArray(mesh.indices.data(), indexCount))
        return false;
    const uint8_t * colliders = in.Take(size_t(packed.colliderCount) * MDL_CLOTH_COLLIDER_BYTES);
    std::vector<MdlClothWeight> weightRecords(packed.weightCount);
    if (!colliders || !in.ReadArray(weightRecords.data(), weightRecords.size()))
        return false;
    for (uint16_t v : mesh.indices)
        if (v >= vertexCount)
            return false;
    // The weight table below starts at the first unpinned vertex, so a pinned one would give an
    // index below zero.
    for (const MdlClothWeight & w : weightRecords)
        if (w.vertex < pinned || w.vertex >= vertexCount)
            return false;

    uint8_t flags = common.flags;
    const bool full = (flags & MDL_CLOTH_FULL_MESH) || vertexCount == pinned;
    Simulation sim;
    bool hasSim = false;
    if (!full) {
        MeshReduceAdjacency adjacency;
        MeshReduceBuildAdjacency(mesh.stride, vertexCount, mesh.vertices.data(), indexCount, mesh.indices.data(),
                                 WELD_TOLERANCE, &adjacency);
        std::vector<uint16_t> locked(pinned);
        for (uint32_t v = 0; v < pinned; ++v)
            locked[v] = uint16_t(v);
        // Yields one format bit per texture set, matching the stride above: 0 sets add nothing, 2
        // sets add 3 × GR_FVF_TEX0.
        const GrFvfCode format = GR_FVF_POSITION | ((GR_FVF_TEX0 << common.texSets) - GR_FVF_TEX0);
        const MeshReduceInput input{format, vertexCount, mesh.vertices.data(), indexCount, mesh.indices.data(),
                                    pinned, locked.data(), &adjacency, EDGE_WEIGHT, EDGE_WEIGHT};
        // indexCount / 6 is half the triangle count: 600 indices are 200 triangles, and 100 is
        // passed.
        MeshReduceCloth(input, indexCount / 6, &sim.indices);
        // Renumber both meshes, the vertices, the bindings that cover every vertex and the weights.
        const std::vector<uint16_t> number = Renumbering(vertexCount, pinned, sim.indices, mesh.indices);
        // A second buffer is needed because moving in place would overwrite vertices not yet
        // moved.
        std::vector<uint8_t> moved(mesh.vertices.size());
        for (uint32_t v = 0; v < vertexCount; ++v)
            std::memcpy(&moved[size_t(number[v]) * mesh.stride], &mesh.vertices[size_t(v) * mesh.stride],
                        mesh.stride);
        mesh.vertices.swap(moved);
        for (uint16_t & v : mesh.indices)
            v = number[v];
        for (uint16_t & v : sim.indices) {
            v = number[v];
            sim.vertexCount = std::max<uint32_t>(sim.vertexCount, v + 1u);
        }
        // Bindings of the pinned vertices alone can stay, as those vertices keep their numbers.
        if (common.flags & MDL_CLOTH_ALL_BINDINGS) {
            std::vector<uint32_t> renumbered(vertexCount);
            for (uint32_t v = 0; v < vertexCount; ++v)
                renumbered[number[v]] = bindings[v];
            bindings.swap(renumbered);
        }
        for (MdlClothWeight & w : weightRecords)
            w.vertex = number[w.vertex];
        hasSim = !sim.indices.empty() && Attach(mesh, &sim);
    }
    std::vector<float> weights;
    if (!weightRecords.empty()) {
        // Spread to one value per unpinned vertex: 0 where no record names it, the last record
        // where several do. A stored 255 becomes 1.0 and 51 becomes 0.2.
        weights.assign(vertexCount - pinned, 0.0f);
        for (const MdlClothWeight & w : weightRecords)
            weights[w.vertex - pinned] = float(w.weight) / 255;
    }
    Constraints fullConstraints;
    // Too many constraints on the full mesh fail the record, while the same on the simulation mesh
    // only drops the simulation.
    if (!BuildConstraints(mesh, mesh.indices, pinned, common.bend, &fullConstraints))
        return false;
    if (hasSim) {
        hasSim = BuildConstraints(mesh, sim.indices, pinned, common.bend, &sim.constraints) &&
                 MdlClothValidate(sim.vertexCount, uint32_t(sim.indices.size()), sim.indices.data(), pinned);
    }
    if (!hasSim) {
        // Clears whatever was partly filled, so that the counts in the head and the arrays written
        // below are all zero or empty. The renumbered full mesh stays valid without it.
        sim = Simulation();
        flags |= MDL_CLOTH_FULL_MESH;
    }

    MdlClothHead head{common, pinned, packed.colliderCount, uint16_t(weights.size()),
                      uint16_t(fullConstraints.lengths.size()), uint16_t(sim.constraints.lengths.size()),
                      uint16_t(sim.vertexCount), uint32_t(sim.indices.size())};
    head.common.flags = flags;
    MdlAppendValue(out, head);
    MdlAppend(out, words, wordBytes);
    MdlAppendArray(out, bindings);
    MdlAppendArray(out, mesh.vertices);
    MdlAppendArray(out, mesh.indices);
    MdlAppend(out, colliders, size_t(packed.colliderCount) * MDL_CLOTH_COLLIDER_BYTES);
    MdlAppendArray(out, weights);
    for (const Constraints * c : {&fullConstraints, &sim.constraints}) {
        MdlAppendArray(out, c->pairs);
        MdlAppendArray(out, c->lengths);
    }
    MdlAppendArray(out, sim.indices);
    MdlAppendArray(out, sim.weights);
    MdlAppendArray(out, sim.triangles);
    return true;
}

}  // namespace IMdlDecompCloth

// The cursor is a copy, so the caller's does not move, while each record starts where the one
// before it ended. After a failure the records already expanded remain in `out`, and the caller
// has to cut them off.
bool MdlDecompClothList(CMdlCursor records, uint32_t count, std::vector<uint8_t> * out) {
    for (uint32_t i = 0; i < count; ++i)
        if (!IMdlDecompCloth::ExpandRecord(records, out))
            return false;
    return true;
}
