#include "Engine/Gr/MeshReduce.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace IMeshReduce {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr uint32_t NONE = UINT32_MAX;
constexpr uint32_t BOUNDARY = 2;
constexpr uint32_t SEAM = 4;

struct Quadric {
    float q[10];  // a², ab, ac, ad, b², bc, bd, c², cd, d²
    float area;

    void Add(const Quadric & o) {
        for (int i = 0; i < 10; ++i)
            q[i] += o.q[i];
        area += o.area;
    }
};

// Attribute sums: w, w·u, w·v, w·(u² + v²).
struct Sums {
    float s[4];

    void Add(const Sums & o) {
        for (int i = 0; i < 4; ++i)
            s[i] += o.s[i];
    }
};

struct Vertex {
    Vec3                  position;
    float                 uv[2];
    Quadric               quadric;
    Sums                  sums;
    bool                  locked;
    uint32_t              group;  // index into State::groups, or NONE
    std::vector<uint32_t> ring;   // corners that start or end here
};

struct Edge {
    uint32_t              key;
    uint32_t              ends[2];
    std::vector<uint32_t> corners;
    uint32_t              heapPos;
    float                 cost;
    uint32_t              flags;
    uint32_t              remove;
    bool                  alive;
};

struct Corner {
    uint32_t edge;
    uint32_t start;
    uint32_t end;
    uint32_t face;
};

struct Face {
    uint32_t corners[3];
    bool     alive;
};

struct Copy {
    uint32_t key;
    uint32_t remove;
    uint32_t keep;
    float    cost;
};

uint32_t EdgeKey(uint32_t i, uint32_t j) {
    return std::max(i, j) | std::min(i, j) << 16;
}

float FastSqrt(float x) {
    return MathFastSqrt(x);
}

// The plane (n, d) as a quadric weighted by `weight`, with area `area`.
Quadric PlaneQuadric(const Vec3 & n, float d, float weight, float area) {
    const float p[4] = {n.x, n.y, n.z, d};
    Quadric q{};
    int k = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            q.q[k++] = p[i] * p[j] * weight;
    q.area = area;
    return q;
}

float Evaluate(const Quadric & q, const Vec3 & p) {
    const float * a = q.q;
    return a[0] * p.x * p.x + 2 * a[1] * p.x * p.y + 2 * a[2] * p.x * p.z + 2 * a[3] * p.x + a[4] * p.y * p.y +
           2 * a[5] * p.y * p.z + 2 * a[6] * p.y + a[7] * p.z * p.z + 2 * a[8] * p.z + a[9];
}

class State {
public:
    State(const MeshReduceInput & mesh);
    void Reduce(float maxError, uint32_t budget, bool cloth);
    void Output(std::vector<uint16_t> * output) const;

    uint32_t collapses = 0;
    bool     stoppedAtInfinite = false;
    float    stopCost = INF;

private:
    uint32_t FindEdge(uint32_t a, uint32_t b) const;
    uint32_t FindOrCreateEdge(uint32_t a, uint32_t b);
    void     DeleteEdge(uint32_t edge);
    void     RemoveFace(uint32_t face);
    void     Merge(uint32_t r, uint32_t k);
    void     Cost(uint32_t edge);
    float    RemovalCost(uint32_t r, uint32_t k, const Quadric & q, const Sums & s) const;
    bool     Valid(uint32_t r, uint32_t k);
    float    TexArea(const uint32_t v[3]) const;
    bool     GroupLocked(uint32_t v) const;
    std::vector<Copy> Copies(uint32_t edge);
    void     Collapse(uint32_t edge);
    uint32_t FaceVertex(uint32_t face, int i) const { return corners[faces[face].corners[i]].start; }

    void HeapPush(uint32_t edge);
    void HeapRemove(uint32_t edge);
    void HeapUpdate(uint32_t edge);
    void SiftUp(uint32_t pos);
    void SiftDown(uint32_t pos);
    void Place(uint32_t pos, uint32_t edge);

    bool                                    hasUv = false;
    std::vector<Vertex>                     vertices;
    std::vector<Edge>                       edges;
    std::vector<uint32_t>                   freeEdges;
    std::unordered_map<uint32_t, uint32_t>  edgeHash;
    std::vector<Corner>                     corners;
    std::vector<Face>                       faces;
    std::vector<std::vector<uint16_t>>      groups;
    std::vector<uint32_t>                   heap;
    std::vector<uint32_t>                   scratch;  // corners around the vertex being merged
    std::vector<uint32_t>                   faceStamps;
    std::vector<uint32_t>                   edgeStamps;
    uint32_t                                faceStamp = 0;
    uint32_t                                edgeStamp = 0;
};

State::State(const MeshReduceInput & mesh) {
    ASSERTMSG(mesh.indexCount % 3 == 0 && mesh.vertexCount <= 0x10000, "MeshReduce");
    ASSERTMSG(mesh.adjacency && mesh.adjacency->byIndex.size() == mesh.indexCount &&
                  mesh.adjacency->byPosition.size() == mesh.indexCount, "MeshReduce");
    const uint32_t stride = GrFvfGetVertexSize(mesh.format);
    ASSERTMSG(stride >= 12, "MeshReduce");
    hasUv = (mesh.format & GR_FVF_TEX0) != 0;
    const uint32_t uvOffset = GrFvfGetVertexSize(mesh.format & 0xFF);
    const auto * bytes = static_cast<const uint8_t *>(mesh.vertices);

    // 1-2: records and vertices.
    edges.reserve(mesh.indexCount);
    edgeHash.reserve(size_t(mesh.indexCount) * 2);
    corners.reserve(mesh.indexCount);
    faces.reserve(mesh.indexCount / 3);
    vertices.resize(mesh.vertexCount);
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        Vertex & vertex = vertices[v];
        std::memcpy(&vertex.position, bytes + size_t(v) * stride, sizeof(Vec3));
        if (hasUv)
            std::memcpy(vertex.uv, bytes + size_t(v) * stride + uvOffset, sizeof(vertex.uv));
        else
            vertex.uv[0] = vertex.uv[1] = 0;
        vertex.quadric = {};
        vertex.sums = {};
        vertex.locked = false;
        vertex.group = NONE;
    }

    // 3: seam groups.
    const std::vector<uint16_t> & list = mesh.adjacency->groups;
    for (size_t i = 0; i < list.size();) {
        const size_t count = list[i];
        ASSERTMSG(i + 1 + count <= list.size(), "MeshReduce");
        std::vector<uint16_t> members(list.begin() + i + 1, list.begin() + i + 1 + count);
        for (uint16_t m : members) {
            ASSERTMSG(m < mesh.vertexCount && vertices[m].group == NONE, "MeshReduce");
            vertices[m].group = uint32_t(groups.size());
        }
        groups.push_back(std::move(members));
        i += 1 + count;
    }

    // 4: edges, corners and face quadrics. Faces with a repeated vertex have no surface and
    // would come out with two equal vertices: they are left out.
    for (uint32_t t = 0; t < mesh.indexCount / 3; ++t) {
        const uint16_t * v = mesh.indices + t * 3;
        for (int i = 0; i < 3; ++i)
            ASSERTMSG(v[i] < mesh.vertexCount, "MeshReduce");
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        const uint32_t face = uint32_t(faces.size());
        faces.push_back({{}, true});
        for (int i = 0; i < 3; ++i) {
            const uint32_t a = v[i], b = v[(i + 1) % 3];
            const uint32_t edge = FindOrCreateEdge(a, b);
            const int32_t byPosition = mesh.adjacency->byPosition[t * 3 + i];
            if (byPosition < 0)
                edges[edge].flags |= BOUNDARY;
            if (byPosition != mesh.adjacency->byIndex[t * 3 + i])
                edges[edge].flags |= SEAM;
            const uint32_t corner = uint32_t(corners.size());
            corners.push_back({edge, a, b, face});
            edges[edge].corners.push_back(corner);
            vertices[a].ring.push_back(corner);
            vertices[b].ring.push_back(corner);
            faces[face].corners[i] = corner;
        }
        const Vec3 & p0 = vertices[v[0]].position;
        const Vec3 & p1 = vertices[v[1]].position;
        const Vec3 & p2 = vertices[v[2]].position;
        Vec3 n, cross;
        Vec3Cross(&cross, Vec3Sub(p1, p0), Vec3Sub(p2, p0));
        const float area = std::sqrt(Vec3Dot(cross, cross)) / 2;
        Vec3Cross(&n, Vec3Sub(p2, p1), Vec3Sub(p0, p1));
        Vec3NormalizeFast(&n, n);
        const Quadric q = PlaneQuadric(n, -Vec3Dot(n, p0), area, area);
        for (int i = 0; i < 3; ++i)
            vertices[v[i]].quadric.Add(q);
    }

    // 5: attribute sums weighted by the surface around each vertex.
    if (hasUv) {
        for (Vertex & vertex : vertices) {
            const float w = vertex.quadric.area, u = vertex.uv[0], t = vertex.uv[1];
            vertex.sums = {{w, w * u, w * t, w * (u * u + t * t)}};
        }
    }

    // 6: planes across boundary and seam edges keep them in place.
    for (Edge & edge : edges) {
        if (!(edge.flags & (BOUNDARY | SEAM)))
            continue;
        const float weight = (edge.flags & BOUNDARY ? mesh.boundaryWeight : 0.0f) +
                             (edge.flags & SEAM ? mesh.seamWeight : 0.0f);
        for (uint32_t c : edge.corners) {
            const uint32_t f = corners[c].face;
            const Vec3 & p0 = vertices[FaceVertex(f, 0)].position;
            Vec3 n;
            Vec3Cross(&n, Vec3Sub(vertices[FaceVertex(f, 1)].position, p0),
                      Vec3Sub(vertices[FaceVertex(f, 2)].position, p0));
            const float area = std::sqrt(Vec3Dot(n, n)) / 2;
            const Vec3 & a = vertices[corners[c].start].position;
            Vec3 normal;
            Vec3Cross(&normal, n, Vec3Sub(vertices[corners[c].end].position, a));
            const float length = std::sqrt(Vec3Dot(normal, normal));
            if (!(length > 0))
                continue;
            normal = Vec3MulScalar(normal, 1 / length);
            const Quadric q = PlaneQuadric(normal, -Vec3Dot(normal, a), area * weight, area);
            vertices[corners[c].start].quadric.Add(q);
            vertices[corners[c].end].quadric.Add(q);
        }
    }

    // 7: the members of a seam group share their sums.
    for (const auto & members : groups) {
        Quadric q{};
        Sums s{};
        for (uint16_t m : members) {
            q.Add(vertices[m].quadric);
            s.Add(vertices[m].sums);
        }
        for (uint16_t m : members) {
            vertices[m].quadric = q;
            vertices[m].sums = s;
        }
    }

    // 8: locks.
    for (uint32_t i = 0; i < mesh.lockedCount; ++i) {
        ASSERTMSG(mesh.locked[i] < mesh.vertexCount, "MeshReduce");
        vertices[mesh.locked[i]].locked = true;
    }
    faceStamps.assign(faces.size(), 0);
}

uint32_t State::FindEdge(uint32_t a, uint32_t b) const {
    auto it = edgeHash.find(EdgeKey(a, b));
    return it == edgeHash.end() ? NONE : it->second;
}

uint32_t State::FindOrCreateEdge(uint32_t a, uint32_t b) {
    const uint32_t key = EdgeKey(a, b);
    if (auto it = edgeHash.find(key); it != edgeHash.end())
        return it->second;
    uint32_t edge;
    if (!freeEdges.empty()) {
        edge = freeEdges.back();
        freeEdges.pop_back();
    } else {
        edge = uint32_t(edges.size());
        edges.emplace_back();
        edgeStamps.push_back(0);
    }
    Edge & e = edges[edge];
    e.key = key;
    e.ends[0] = std::min(a, b);
    e.ends[1] = std::max(a, b);
    e.corners.clear();
    e.heapPos = NONE;
    e.cost = 0;
    e.flags = 0;
    e.remove = e.ends[0];
    e.alive = true;
    edgeHash.emplace(key, edge);
    return edge;
}

void State::DeleteEdge(uint32_t edge) {
    Edge & e = edges[edge];
    ASSERTMSG(e.alive && e.corners.empty(), "MeshReduce");
    if (e.heapPos != NONE)
        HeapRemove(edge);
    edgeHash.erase(e.key);
    e.alive = false;
    freeEdges.push_back(edge);
}

void Unlink(std::vector<uint32_t> & list, uint32_t value) {
    auto it = std::find(list.begin(), list.end(), value);
    ASSERTMSG(it != list.end(), "MeshReduce");
    list.erase(it);
}

void State::RemoveFace(uint32_t face) {
    Face & f = faces[face];
    if (!f.alive)
        return;
    f.alive = false;
    for (uint32_t c : f.corners) {
        Corner & corner = corners[c];
        Unlink(vertices[corner.start].ring, c);
        Unlink(vertices[corner.end].ring, c);
        Unlink(edges[corner.edge].corners, c);
        if (edges[corner.edge].corners.empty())
            DeleteEdge(corner.edge);
    }
}

void State::Merge(uint32_t r, uint32_t k) {
    ASSERTMSG(!vertices[r].locked, "MeshReduce");
    if (r == k)
        return;
    // A face holding both would keep two equal vertices: it goes.
    scratch.assign(vertices[r].ring.begin(), vertices[r].ring.end());
    for (uint32_t c : scratch) {
        const uint32_t face = corners[c].face;
        if (faces[face].alive && (FaceVertex(face, 0) == k || FaceVertex(face, 1) == k || FaceVertex(face, 2) == k))
            RemoveFace(face);
    }
    scratch.swap(vertices[r].ring);
    vertices[r].ring.clear();
    for (uint32_t c : scratch) {
        Corner & corner = corners[c];
        if (corner.start == r)
            corner.start = k;
        if (corner.end == r)
            corner.end = k;
        vertices[k].ring.push_back(c);
        Unlink(edges[corner.edge].corners, c);
        if (edges[corner.edge].corners.empty())
            DeleteEdge(corner.edge);
        corner.edge = FindOrCreateEdge(corner.start, corner.end);
        edges[corner.edge].corners.push_back(c);
    }
    vertices[k].quadric.Add(vertices[r].quadric);
    vertices[k].sums.Add(vertices[r].sums);

    ++edgeStamp;
    for (size_t i = 0; i < vertices[k].ring.size(); ++i) {
        const uint32_t edge = corners[vertices[k].ring[i]].edge;
        if (edgeStamps[edge] == edgeStamp)
            continue;
        edgeStamps[edge] = edgeStamp;
        Cost(edge);
        if (edges[edge].heapPos == NONE)
            HeapPush(edge);
    }
}

bool State::GroupLocked(uint32_t v) const {
    if (vertices[v].locked)
        return true;
    if (vertices[v].group == NONE)
        return false;
    for (uint16_t m : groups[vertices[v].group])
        if (vertices[m].locked)
            return true;
    return false;
}

float State::RemovalCost(uint32_t r, uint32_t k, const Quadric & q, const Sums & s) const {
    // A locked member would have to follow its seam partner.
    if (GroupLocked(r))
        return INF;
    float cost = 0;
    if (q.area > 0)
        cost = FastSqrt(std::fabs(Evaluate(q, vertices[k].position)) / q.area) * q.area;
    if (hasUv && s.s[0] > 0) {
        const float u = vertices[k].uv[0], v = vertices[k].uv[1];
        const float m = std::max(0.0f, ((u * u + v * v) * s.s[0] - 2 * (u * s.s[1] + v * s.s[2]) + s.s[3]) / s.s[0]);
        const float t = FastSqrt(FastSqrt(m) * s.s[0] * 1.4142135f * 0.15915494f);
        cost += t * s.s[0];
    }
    const float denominator = s.s[0] + q.area;
    cost = denominator > 0 ? cost / denominator : 0;
    return cost == cost ? cost : INF;
}

float State::TexArea(const uint32_t v[3]) const {
    if (!hasUv)
        return 0;
    const float * t0 = vertices[v[0]].uv;
    const float * t1 = vertices[v[1]].uv;
    const float * t2 = vertices[v[2]].uv;
    return std::fabs((t2[0] - t0[0]) * (t1[1] - t0[1]) - (t2[1] - t0[1]) * (t1[0] - t0[0])) / 2;
}

bool State::Valid(uint32_t r, uint32_t k) {
    float oldArea = 0, oldTex = 0, newTex = 0;
    ++faceStamp;
    for (uint32_t c : vertices[r].ring) {
        const uint32_t face = corners[c].face;
        if (faceStamps[face] == faceStamp)
            continue;
        faceStamps[face] = faceStamp;
        uint32_t v[3] = {FaceVertex(face, 0), FaceVertex(face, 1), FaceVertex(face, 2)};
        Vec3 n0, n1;
        Vec3Cross(&n0, Vec3Sub(vertices[v[1]].position, vertices[v[0]].position),
                  Vec3Sub(vertices[v[2]].position, vertices[v[0]].position));
        oldArea += FastSqrt(Vec3Dot(n0, n0));
        oldTex += TexArea(v);
        for (uint32_t & x : v)
            x = x == r ? k : x;
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        Vec3Cross(&n1, Vec3Sub(vertices[v[1]].position, vertices[v[0]].position),
                  Vec3Sub(vertices[v[2]].position, vertices[v[0]].position));
        const float length = Vec3Dot(n1, n1) > 0 ? FastSqrt(Vec3Dot(n1, n1)) : 0.0f;
        if ((length < 0.001f && oldArea >= 0.001f) || !(Vec3Dot(n1, n0) >= 0.001f))
            return false;
        newTex += TexArea(v);
    }
    return !(0.6f * oldTex > newTex);
}

void State::Cost(uint32_t edge) {
    Edge & e = edges[edge];
    const Corner & first = corners[e.corners.front()];
    const uint32_t a = first.start, b = first.end;
    Quadric q = vertices[a].quadric;
    q.Add(vertices[b].quadric);
    Sums s = vertices[a].sums;
    s.Add(vertices[b].sums);
    const float removeA = RemovalCost(a, b, q, s);
    const float removeB = RemovalCost(b, a, q, s);
    uint32_t r = b, k = a;
    float cost = removeB;
    if (removeA < removeB) {
        r = a;
        k = b;
        cost = removeA;
    }
    if (cost != INF) {
        bool valid = Valid(r, k);
        if (valid && vertices[r].group != NONE)
            for (uint16_t m : groups[vertices[r].group])
                if (m != r && !Valid(m, k)) {
                    valid = false;
                    break;
                }
        if (!valid)
            cost *= 4;
    }
    e.remove = r;
    if (cost != e.cost) {
        e.cost = cost;
        if (e.heapPos != NONE)
            HeapUpdate(edge);
    }
}

// The edge and its copies across the seams of its end points, each with the member that takes
// the place of the edge's removed vertex.
std::vector<Copy> State::Copies(uint32_t edge) {
    const Edge & e = edges[edge];
    const uint32_t a = e.ends[0], b = e.ends[1];
    std::vector<Copy> copies{{e.key, e.remove, e.remove == a ? b : a, e.cost}};
    const uint32_t ga = vertices[a].group, gb = vertices[b].group;
    if (ga == NONE && gb == NONE)
        return copies;
    const std::vector<uint16_t> sideA = ga == NONE ? std::vector<uint16_t>{uint16_t(a)} : groups[ga];
    const std::vector<uint16_t> sideB = gb == NONE ? std::vector<uint16_t>{uint16_t(b)} : groups[gb];
    for (uint32_t x : sideA)
        for (uint32_t y : sideB) {
            if (x == y)
                continue;
            const uint32_t found = FindEdge(x, y);
            if (found == NONE || std::any_of(copies.begin(), copies.end(),
                                             [&](const Copy & c) { return c.key == edges[found].key; }))
                continue;
            const uint32_t remove = e.remove == a ? x : y;
            copies.push_back({edges[found].key, remove, remove == x ? y : x, edges[found].cost});
        }
    return copies;
}

void State::Collapse(uint32_t edge) {
    const uint32_t r = edges[edge].remove;
    const uint32_t k = r == edges[edge].ends[0] ? edges[edge].ends[1] : edges[edge].ends[0];
    for (const Copy & copy : Copies(edge)) {
        // An earlier copy's faces may have taken this one with them.
        if (auto it = edgeHash.find(copy.key); it != edgeHash.end()) {
            const std::vector<uint32_t> on = edges[it->second].corners;
            for (uint32_t c : on)
                RemoveFace(corners[c].face);
        }
        Merge(copy.remove, copy.keep);
    }
    // Each side of a seam goes onto the copy of k with the nearest texture coordinates; members
    // merged through their copies only add their sums again.
    if (vertices[r].group == NONE) {
        ++collapses;
        return;
    }
    for (uint32_t m : groups[vertices[r].group]) {
        uint32_t target = k;
        if (vertices[k].group != NONE) {
            auto distance = [&](uint32_t v) {
                const float du = vertices[v].uv[0] - vertices[m].uv[0], dv = vertices[v].uv[1] - vertices[m].uv[1];
                return du * du + dv * dv;
            };
            float best = distance(k);
            for (uint32_t candidate : groups[vertices[k].group])
                if (distance(candidate) < best) {
                    best = distance(candidate);
                    target = candidate;
                }
        }
        Merge(m, target);
    }
    ++collapses;
}

void State::Reduce(float maxError, uint32_t budget, bool cloth) {
    for (uint32_t edge = 0; edge < edges.size(); ++edge) {
        if (!edges[edge].alive)
            continue;
        Cost(edge);
        HeapPush(edge);
    }
    while (!heap.empty()) {
        const uint32_t edge = heap.front();
        const float cost = edges[edge].cost;
        stopCost = cost;
        if (cloth ? budget == 0 : !(maxError > cost))
            return;
        if (cost == INF) {
            stoppedAtInfinite = true;
            return;
        }
        HeapRemove(edge);
        float highest = cost;
        for (const Copy & copy : Copies(edge))
            highest = std::max(highest, copy.cost);
        if (highest > cost) {
            edges[edge].cost = highest;
            HeapPush(edge);
            continue;
        }
        Collapse(edge);
        if (cloth)
            --budget;
    }
    stopCost = INF;
}

void State::Output(std::vector<uint16_t> * output) const {
    for (const Face & face : faces)
        if (face.alive)
            for (uint32_t c : face.corners)
                output->push_back(uint16_t(corners[c].start));
}

// A binary min-heap on cost; an entry moves up only past strictly greater costs.
void State::Place(uint32_t pos, uint32_t edge) {
    heap[pos] = edge;
    edges[edge].heapPos = pos;
}

void State::SiftUp(uint32_t pos) {
    const uint32_t edge = heap[pos];
    while (pos > 0) {
        const uint32_t parent = (pos - 1) / 2;
        if (!(edges[heap[parent]].cost > edges[edge].cost))
            break;
        Place(pos, heap[parent]);
        pos = parent;
    }
    Place(pos, edge);
}

void State::SiftDown(uint32_t pos) {
    const uint32_t edge = heap[pos];
    const uint32_t size = uint32_t(heap.size());
    for (;;) {
        uint32_t child = pos * 2 + 1;
        if (child >= size)
            break;
        if (child + 1 < size && edges[heap[child + 1]].cost < edges[heap[child]].cost)
            ++child;
        if (!(edges[heap[child]].cost < edges[edge].cost))
            break;
        Place(pos, heap[child]);
        pos = child;
    }
    Place(pos, edge);
}

void State::HeapPush(uint32_t edge) {
    heap.push_back(edge);
    SiftUp(uint32_t(heap.size() - 1));
}

void State::HeapRemove(uint32_t edge) {
    const uint32_t pos = edges[edge].heapPos;
    ASSERTMSG(pos < heap.size() && heap[pos] == edge, "MeshReduce");
    edges[edge].heapPos = NONE;
    const uint32_t last = heap.back();
    heap.pop_back();
    if (pos == heap.size())
        return;
    Place(pos, last);
    HeapUpdate(last);
}

void State::HeapUpdate(uint32_t edge) {
    SiftUp(edges[edge].heapPos);
    SiftDown(edges[edge].heapPos);
}

#ifdef OV_DEV
MeshReduceStats g_stats{};
#endif

void Run(const MeshReduceInput & mesh, float maxError, uint32_t budget, bool cloth, std::vector<uint16_t> * output) {
    ASSERTMSG(output, "MeshReduce");
    State state(mesh);
    state.Reduce(maxError, budget, cloth);
    state.Output(output);
#ifdef OV_DEV
    g_stats = {state.collapses, state.stoppedAtInfinite, state.stopCost};
#endif
}

} // namespace IMeshReduce

void MeshReduceModel(const MeshReduceInput & mesh, float maxError, std::vector<uint16_t> * output) {
    IMeshReduce::Run(mesh, maxError, 0, false, output);
}

void MeshReduceCloth(const MeshReduceInput & mesh, uint32_t targetTriangles, std::vector<uint16_t> * output) {
    // A target above the triangle count asks for no collapse (the difference is not wrapped).
    const uint32_t triangles = mesh.indexCount / 3;
    const uint32_t budget = targetTriangles < triangles ? (triangles - targetTriangles) >> 1 : 0;
    IMeshReduce::Run(mesh, 0, budget, true, output);
}

#ifdef OV_DEV
MeshReduceStats MeshReduceTestStats() {
    return IMeshReduce::g_stats;
}
#endif
