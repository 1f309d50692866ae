#include "Engine/Gr/MeshReduce.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/MeshReduceTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace IMeshReduce {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr uint32_t NONE = CMeshReduceTable::NONE;
constexpr uint32_t BOUNDARY = 2;
constexpr uint32_t SEAM = 4;
constexpr uint8_t VISITED = 0x80;  // costed again in this merge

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

// Records live in flat arrays linked by number. Face f owns the slots 3f to 3f + 2: slot 3f + i
// holds its vertex i, its corner i (the directed edge from vertex i to vertex i + 1, in its edge's
// list) and its node in that vertex's ring. A ring node stands for the two corners at the vertex,
// the one ending there first except at slot 0. Lists keep the order of insertion, as the collapse
// order depends on it.

// Lists threaded through an array of links: the head's `prev` is the tail, the tail's `next` NONE.
struct Links {
    uint32_t next;
    uint32_t prev;
};

void ListAppend(Links links[], uint32_t & head, uint32_t node) {
    if (head == NONE) {
        head = node;
        links[node] = {NONE, node};
        return;
    }
    const uint32_t tail = links[head].prev;
    links[tail].next = node;
    links[node] = {NONE, tail};
    links[head].prev = node;
}

void ListRemove(Links links[], uint32_t & head, uint32_t node) {
    const Links l = links[node];
    if (node == head) {
        head = l.next;
        if (head != NONE)
            links[head].prev = l.prev;
        return;
    }
    links[l.prev].next = l.next;
    links[l.next == NONE ? head : l.next].prev = l.prev;
}

constexpr uint16_t NO_GROUP = 0xFFFF;

// What costing reads, in one cache line.
struct alignas(64) Vertex {
    Quadric  quadric;
    Sums     sums;
    uint16_t group;  // index into State::groupStarts, or NO_GROUP
    bool     locked;
    bool     groupLocked;  // it or a member of its seam group is locked
};
static_assert(sizeof(Vertex) == 64);
// Paired costing reads the quadric and the sums as four vectors.
static_assert(offsetof(Vertex, quadric) == 0 && offsetof(Vertex, sums) == 44);

// Small records keep the working set in the cache: the key holds the ends (lower one high). The
// cost of an edge in the heap lives in its heap entry only.
struct Edge {
    uint32_t key;
    uint32_t firstCorner;
    uint32_t heapPos;  // its place in the heap, or NONE
    uint16_t remove;
    uint8_t  flags;  // BOUNDARY, SEAM, VISITED
    bool     alive;

    uint32_t Low() const { return key >> 16; }
    uint32_t High() const { return key & 0xFFFF; }
};
static_assert(sizeof(Edge) == 16);


struct HeapEntry {
    float    cost;
    uint32_t edge;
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
    void Free();

    uint32_t collapses = 0;
    bool     stoppedAtInfinite = false;
    float    stopCost = INF;

private:
    uint32_t FindOrCreateEdge(uint32_t a, uint32_t b);
    void     DeleteEdge(uint32_t edge);
    void     RemoveFace(uint32_t face);
    void     MoveCorner(uint32_t corner);
    void     Merge(uint32_t r, uint32_t k);
    void     Prefetch(uint32_t v) const;  // what costing reads of a vertex
    void     CostList(const std::vector<uint32_t> & list);
    float    Cost(uint32_t edge, const float removal[2]);
    void     RemovalCosts(const uint32_t ends[4], float cost[4]) const;
    bool     Valid(uint32_t r, uint32_t k);
    void     Copies(uint32_t edge, float cost);
    void     Collapse(uint32_t edge);
    Vec3     Position(uint32_t v) const {
        Vec3 p;
        std::memcpy(&p, bytes + size_t(v) * stride, sizeof(p));
        return p;
    }
    Vec2     Uv(uint32_t v) const {
        Vec2 uv{0, 0};
        if (hasUv)
            std::memcpy(&uv, bytes + size_t(v) * stride + uvOffset, sizeof(uv));
        return uv;
    }
    uint32_t FaceVertex(uint32_t face, uint32_t i) const { return faceVertices[face * 3 + i]; }
    // The slots after and before `slot` in its face.
    static uint32_t NextSlot(uint32_t slot) { return slot % 3 == 2 ? slot - 2 : slot + 1; }
    static uint32_t PrevSlot(uint32_t slot) { return slot % 3 == 0 ? slot + 2 : slot - 1; }
    // The two corners at a ring node: the one ending there, then the one starting there (the
    // other way round at slot 0), the order the ring's edges are visited in.
    static std::array<uint32_t, 2> CornersAt(uint32_t node) {
        return node % 3 == 0 ? std::array<uint32_t, 2>{node, PrevSlot(node)}
                             : std::array<uint32_t, 2>{PrevSlot(node), node};
    }
    uint32_t CornerEnd(uint32_t corner) const { return faceVertices[NextSlot(corner)]; }
    // The members of `v`'s seam group, or `v` alone.
    const uint16_t * Side(uint32_t v, uint16_t * alone, uint32_t * count) const;

    void HeapPush(uint32_t edge, float cost);
    void HeapRemove(uint32_t edge);
    void HeapUpdate(uint32_t edge, float cost);
    void SiftUp(uint32_t pos);
    void Resift(uint32_t pos, float old);
    void SiftDown(uint32_t pos);
    void Place(uint32_t pos, HeapEntry entry);
    void HeapReserve(uint32_t capacity);
    uint32_t HeapSize() const { return heapSize; }

    // Positions and texture coordinates are read from the caller's vertices.
    const uint8_t *        bytes = nullptr;
    uint32_t               stride = 0;
    uint32_t               uvOffset = 0;
    bool                   hasUv = false;
    std::vector<Vertex>    vertices;
    std::vector<uint32_t>  rings;  // per vertex: its first ring node, or NONE; apart, as the ring walks are many
    std::vector<Edge>      edges;
    std::vector<uint32_t>  freeEdges;
    CMeshReduceTable       edgeTable;
    std::vector<uint16_t>  faceVertices;
    std::vector<uint32_t>  cornerEdges;
    // Corners on their edge and ring nodes around their vertex; every entry is written as its
    // corner is listed, so the arrays start unset.
    std::unique_ptr<Links[]> edgeLinks;
    std::unique_ptr<Links[]> ringLinks;
    std::vector<uint8_t>   faceAlive;
    std::vector<uint32_t>  groupStarts;  // per group: the offset of its count in groupList
    std::vector<uint16_t>  groupList;    // the adjacency's groups: a count, then the members
    // The heap's entries with the infinite one past the last, placed so that entry 1 starts a
    // cache line: two children then never straddle one (the four entries below them do for
    // entries at odd positions).
    std::vector<HeapEntry> heapStore;
    HeapEntry *            heap = nullptr;
    uint32_t               heapSize = 0;
    uint32_t               heapCapacity = 0;
    std::vector<uint32_t>  scratch;  // corners around the vertex being merged
    std::vector<uint32_t>  onEdge;   // corners of a copy being collapsed
    std::vector<Copy>      copies;   // the last Copies result
    std::vector<uint32_t>  visited;  // edges costed again in this merge
};

State::State(const MeshReduceInput & mesh) {
    ASSERTMSG(mesh.indexCount % 3 == 0 && mesh.vertexCount <= 0x10000, "MeshReduce");
    ASSERTMSG(mesh.adjacency && mesh.adjacency->byIndex.size() == mesh.indexCount &&
                  mesh.adjacency->byPosition.size() == mesh.indexCount, "MeshReduce");
    stride = GrFvfGetVertexSize(mesh.format);
    ASSERTMSG(stride >= 12, "MeshReduce");
    hasUv = (mesh.format & GR_FVF_TEX0) != 0;
    uvOffset = GrFvfGetVertexSize(mesh.format & 0xFF);
    bytes = static_cast<const uint8_t *>(mesh.vertices);

    // 1-2: records and vertices.
    edges.reserve(mesh.indexCount);
    // A closed mesh has 3/2 edges a triangle and about 3 a vertex; room for twice that keeps the
    // probe runs short, so lookups and erases rarely take a wrong branch.
    edgeTable.Reset(2 * std::min(mesh.indexCount / 2, mesh.vertexCount * 3));
    faceVertices.reserve(mesh.indexCount);
    cornerEdges.reserve(mesh.indexCount);
    edgeLinks.reset(new Links[mesh.indexCount]);
    ringLinks.reset(new Links[mesh.indexCount]);
    faceAlive.reserve(mesh.indexCount / 3);
    vertices.assign(mesh.vertexCount, {{}, {}, NO_GROUP, false, false});
    rings.assign(mesh.vertexCount, NONE);

    // 3: seam groups.
    groupList = mesh.adjacency->groups;
    for (size_t i = 0; i < groupList.size();) {
        const size_t count = groupList[i];
        ASSERTMSG(i + 1 + count <= groupList.size(), "MeshReduce");
        for (size_t j = i + 1; j <= i + count; ++j) {
            const uint16_t m = groupList[j];
            ASSERTMSG(m < mesh.vertexCount && vertices[m].group == NO_GROUP, "MeshReduce");
            vertices[m].group = uint16_t(groupStarts.size());
        }
        ASSERTMSG(groupStarts.size() < NO_GROUP, "MeshReduce");
        groupStarts.push_back(uint32_t(i));
        i += 1 + count;
    }

    // 4: edges, corners and face quadrics. Faces with a repeated vertex have no surface and
    // would come out with two equal vertices: they are left out.
    for (uint32_t t = 0; t < mesh.indexCount / 3; ++t) {
        const uint16_t * v = mesh.indices + t * 3;
        for (int i = 0; i < 3; ++i)
            ASSERTMSG(v[i] < mesh.vertexCount, "MeshReduce");
        // The table slots and vertices of the triangle eight ahead are fetched meanwhile: nearer,
        // they would not have come in yet.
        if (t + 8 < mesh.indexCount / 3 && mesh.vertexCount > 0) {
            const uint16_t * ahead = v + 24;
            for (int i = 0; i < 3; ++i) {
                edgeTable.Prefetch(EdgeKey(ahead[i], ahead[(i + 1) % 3]));
                __builtin_prefetch(&vertices[std::min<uint32_t>(ahead[i], mesh.vertexCount - 1)]);
            }
        }
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        faceAlive.push_back(1);
        faceVertices.insert(faceVertices.end(), v, v + 3);
        for (int i = 0; i < 3; ++i) {
            const uint32_t a = v[i], b = v[(i + 1) % 3];
            const uint32_t edge = FindOrCreateEdge(a, b);
            const int32_t byPosition = mesh.adjacency->byPosition[t * 3 + i];
            if (byPosition < 0)
                edges[edge].flags |= BOUNDARY;
            if (byPosition != mesh.adjacency->byIndex[t * 3 + i])
                edges[edge].flags |= SEAM;
            const uint32_t corner = uint32_t(cornerEdges.size());
            cornerEdges.push_back(edge);
            ListAppend(edgeLinks.get(), edges[edge].firstCorner, corner);
            ListAppend(ringLinks.get(), rings[a], corner);
        }
        const Vec3 p0 = Position(v[0]);
        const Vec3 p1 = Position(v[1]);
        const Vec3 p2 = Position(v[2]);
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
        for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
            Vertex & vertex = vertices[v];
            const float w = vertex.quadric.area, u = Uv(v).x, t = Uv(v).y;
            vertex.sums = {{w, w * u, w * t, w * (u * u + t * t)}};
        }
    }

    // 6: planes across boundary and seam edges keep them in place.
    for (Edge & edge : edges) {
        if (!(edge.flags & (BOUNDARY | SEAM)))
            continue;
        const float weight = (edge.flags & BOUNDARY ? mesh.boundaryWeight : 0.0f) +
                             (edge.flags & SEAM ? mesh.seamWeight : 0.0f);
        for (uint32_t c = edge.firstCorner; c != NONE; c = edgeLinks[c].next) {
            const uint32_t f = c / 3;
            const Vec3 p0 = Position(FaceVertex(f, 0));
            Vec3 n;
            Vec3Cross(&n, Vec3Sub(Position(FaceVertex(f, 1)), p0), Vec3Sub(Position(FaceVertex(f, 2)), p0));
            const float area = std::sqrt(Vec3Dot(n, n)) / 2;
            const Vec3 a = Position(faceVertices[c]);
            Vec3 normal;
            Vec3Cross(&normal, n, Vec3Sub(Position(CornerEnd(c)), a));
            const float length = std::sqrt(Vec3Dot(normal, normal));
            if (!(length > 0))
                continue;
            normal = Vec3MulScalar(normal, 1 / length);
            const Quadric q = PlaneQuadric(normal, -Vec3Dot(normal, a), area * weight, area);
            vertices[faceVertices[c]].quadric.Add(q);
            vertices[CornerEnd(c)].quadric.Add(q);
        }
    }

    // 7: the members of a seam group share their sums.
    for (const uint32_t start : groupStarts) {
        const uint16_t * members = &groupList[start + 1];
        const uint32_t count = groupList[start];
        Quadric q{};
        Sums s{};
        for (uint32_t i = 0; i < count; ++i) {
            q.Add(vertices[members[i]].quadric);
            s.Add(vertices[members[i]].sums);
        }
        for (uint32_t i = 0; i < count; ++i) {
            vertices[members[i]].quadric = q;
            vertices[members[i]].sums = s;
        }
    }

    // 8: locks.
    for (uint32_t i = 0; i < mesh.lockedCount; ++i) {
        ASSERTMSG(mesh.locked[i] < mesh.vertexCount, "MeshReduce");
        vertices[mesh.locked[i]].locked = true;
    }
    // A locked member would have to follow its seam partner: the whole side of a locked vertex
    // stays.
    for (uint32_t i = 0; i < mesh.lockedCount; ++i) {
        uint16_t alone;
        uint32_t count;
        const uint16_t * members = Side(mesh.locked[i], &alone, &count);
        for (uint32_t j = 0; j < count; ++j)
            vertices[members[j]].groupLocked = true;
    }
}

const uint16_t * State::Side(uint32_t v, uint16_t * alone, uint32_t * count) const {
    if (vertices[v].group == NO_GROUP) {
        *alone = uint16_t(v);
        *count = 1;
        return alone;
    }
    const uint32_t start = groupStarts[vertices[v].group];
    *count = groupList[start];
    return &groupList[start + 1];
}

uint32_t State::FindOrCreateEdge(uint32_t a, uint32_t b) {
    const uint32_t key = EdgeKey(a, b);
    uint32_t edge = freeEdges.empty() ? uint32_t(edges.size()) : freeEdges.back();
    if (const uint32_t found = edgeTable.Insert(key, edge); found != NONE)
        return found;
    if (edge == edges.size()) {
        edges.emplace_back();
    } else {
        freeEdges.pop_back();
    }
    Edge & e = edges[edge];
    e.key = key;
    e.firstCorner = NONE;
    edges[edge].heapPos = NONE;
    e.flags = 0;
    e.remove = uint16_t(e.Low());
    e.alive = true;
    return edge;
}

void State::DeleteEdge(uint32_t edge) {
    Edge & e = edges[edge];
    ASSERTMSG(e.alive && e.firstCorner == NONE, "MeshReduce");
    if (edges[edge].heapPos != NONE)
        HeapRemove(edge);
    const uint32_t erased = edgeTable.Erase(e.key);
    ASSERTMSG(erased == edge, "MeshReduce");
    e.alive = false;
    freeEdges.push_back(edge);
}

void State::RemoveFace(uint32_t face) {
    if (!faceAlive[face])
        return;
    faceAlive[face] = 0;
    for (uint32_t c = face * 3; c < face * 3 + 3; ++c) {
        ListRemove(ringLinks.get(), rings[faceVertices[c]], c);
        Edge & e = edges[cornerEdges[c]];
        ListRemove(edgeLinks.get(), e.firstCorner, c);
        if (e.firstCorner == NONE)
            DeleteEdge(cornerEdges[c]);
    }
}

// Onto the edge between its current ends.
void State::MoveCorner(uint32_t c) {
    ListRemove(edgeLinks.get(), edges[cornerEdges[c]].firstCorner, c);
    if (edges[cornerEdges[c]].firstCorner == NONE)
        DeleteEdge(cornerEdges[c]);
    cornerEdges[c] = FindOrCreateEdge(faceVertices[c], CornerEnd(c));
    ListAppend(edgeLinks.get(), edges[cornerEdges[c]].firstCorner, c);
}

void State::Merge(uint32_t r, uint32_t k) {
    ASSERTMSG(!vertices[r].locked, "MeshReduce");
    if (r == k)
        return;
    // A face holding both would keep two equal vertices: it goes.
    scratch.clear();
    for (uint32_t node = rings[r]; node != NONE; node = ringLinks[node].next)
        scratch.push_back(node);
    // What moving the corners reads is fetched first, so that its misses overlap: the two corners
    // at r with their edges and the table slots of the edges they leave and join.
    for (uint32_t node : scratch) {
        for (const uint32_t c : CornersAt(node)) {
            __builtin_prefetch(&edges[cornerEdges[c]]);
            __builtin_prefetch(&edgeLinks[c]);
        }
        for (const uint32_t x : {faceVertices[NextSlot(node)], faceVertices[PrevSlot(node)]}) {
            edgeTable.Prefetch(EdgeKey(r, x));
            edgeTable.Prefetch(EdgeKey(k, x));
        }
    }
    for (uint32_t node : scratch) {
        const uint32_t face = node / 3;
        if (FaceVertex(face, 0) == k || FaceVertex(face, 1) == k || FaceVertex(face, 2) == k)
            RemoveFace(face);
    }
    // What is left of the ring, in its order: a face holds r once, so a removed face took only
    // its own node.
    rings[r] = NONE;
    for (uint32_t node : scratch) {
        if (!faceAlive[node / 3])
            continue;
        faceVertices[node] = uint16_t(k);
        ListAppend(ringLinks.get(), rings[k], node);
        for (const uint32_t c : CornersAt(node))
            MoveCorner(c);
    }
    vertices[k].quadric.Add(vertices[r].quadric);
    vertices[k].sums.Add(vertices[r].sums);

    // The edges around k in ring order, first gathered while what costing reads of their far ends
    // is fetched, then costed.
    visited.clear();
    for (uint32_t node = rings[k]; node != NONE; node = ringLinks[node].next) {
        Prefetch(faceVertices[NextSlot(node)]);
        Prefetch(faceVertices[PrevSlot(node)]);
        for (const uint32_t c : CornersAt(node)) {
            const uint32_t edge = cornerEdges[c];
            if (edges[edge].flags & VISITED)
                continue;
            edges[edge].flags |= VISITED;
            visited.push_back(edge);
        }
    }
    CostList(visited);
}

void State::Prefetch(uint32_t v) const {
    __builtin_prefetch(&vertices[v]);
    __builtin_prefetch(bytes + size_t(v) * stride);
    __builtin_prefetch(&rings[v]);
}

#if defined(__SSE2__)
// MathFastSqrt of each lane, by the same table and exponent arithmetic.
__m128 FastSqrt4(__m128 v) {
    const __m128i bits = _mm_castps_si128(v);
    const __m128i index = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0xFF));
    const __m128i exponent = _mm_slli_epi32(_mm_add_epi32(_mm_srli_epi32(bits, 24), _mm_set1_epi32(63)), 23);
    const uint32_t * table = IMath::kSqrtTable.data();
    const __m128i root = _mm_setr_epi32(int(table[_mm_extract_epi16(index, 0)]), int(table[_mm_extract_epi16(index, 2)]),
                                        int(table[_mm_extract_epi16(index, 4)]), int(table[_mm_extract_epi16(index, 6)]));
    return _mm_castsi128_ps(_mm_add_epi32(root, exponent));
}

// For two edges (a, b) given by their ends a0 b0 a1 b1: the costs of removing each a onto its b
// and each b onto its a, in the lanes a0 b0 a1 b1. Each lane keeps the order of operations of the
// scalar form below and its tests become masks, so both give the same bits.
void State::RemovalCosts(const uint32_t ends[4], float cost[4]) const {
    // Quadrics and sums of both edges: q0-q3, q4-q7, q8 q9 area w, wu wv wuu (and a spare lane).
    __m128 sum[2][4];
    for (int edge = 0; edge < 2; ++edge) {
        const auto * a = reinterpret_cast<const float *>(&vertices[ends[edge * 2]]);
        const auto * b = reinterpret_cast<const float *>(&vertices[ends[edge * 2 + 1]]);
        for (int i = 0; i < 4; ++i)
            sum[edge][i] = _mm_add_ps(_mm_load_ps(a + i * 4), _mm_load_ps(b + i * 4));
    }
    // Component i of the first edge's sums in the two low lanes, of the second's in the high ones.
    const auto pair = [&](int i) {
        const __m128 x = sum[0][i / 4], y = sum[1][i / 4];
        switch (i % 4) {
        case 0: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(0, 0, 0, 0));
        case 1: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(1, 1, 1, 1));
        case 2: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 2, 2, 2));
        default: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 3, 3, 3));
        }
    };
    const auto all = [](float f) { return _mm_set1_ps(f); };
    // The kept vertex of each lane: removing a keeps b and the other way round.
    const uint32_t kept[4] = {ends[1], ends[0], ends[3], ends[2]};
    Vec3 p[4];
    Vec2 t[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = Position(kept[i]);
        t[i] = Uv(kept[i]);
    }
    const __m128 x = _mm_setr_ps(p[0].x, p[1].x, p[2].x, p[3].x);
    const __m128 y = _mm_setr_ps(p[0].y, p[1].y, p[2].y, p[3].y);
    const __m128 z = _mm_setr_ps(p[0].z, p[1].z, p[2].z, p[3].z);
    __m128 e = _mm_mul_ps(_mm_mul_ps(pair(0), x), x);
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(all(2), pair(1)), x), y));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(all(2), pair(2)), x), z));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(all(2), pair(3)), x));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(pair(4), y), y));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(all(2), pair(5)), y), z));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(all(2), pair(6)), y));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(pair(7), z), z));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(all(2), pair(8)), z));
    e = _mm_add_ps(e, pair(9));
    const __m128 area = pair(10), w = pair(11);
    const __m128 magnitude = _mm_and_ps(e, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    __m128 c = _mm_mul_ps(FastSqrt4(_mm_div_ps(magnitude, area)), area);
    c = _mm_and_ps(c, _mm_cmpgt_ps(area, _mm_setzero_ps()));
    if (hasUv) {
        const __m128 u = _mm_setr_ps(t[0].x, t[1].x, t[2].x, t[3].x);
        const __m128 v = _mm_setr_ps(t[0].y, t[1].y, t[2].y, t[3].y);
        __m128 m = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v)), w);
        m = _mm_sub_ps(m, _mm_mul_ps(all(2), _mm_add_ps(_mm_mul_ps(u, pair(12)), _mm_mul_ps(v, pair(13)))));
        // max(m, 0) answers 0 for NaN and both zeros, as std::max(0, m) does.
        m = _mm_max_ps(_mm_div_ps(_mm_add_ps(m, pair(14)), w), _mm_setzero_ps());
        __m128 texture = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(FastSqrt4(m), w), all(1.4142135f)), all(0.15915494f));
        texture = _mm_mul_ps(FastSqrt4(texture), w);
        // Adding 0 where a lane has no texture term leaves its sum as it was (it is never -0).
        c = _mm_add_ps(c, _mm_and_ps(texture, _mm_cmpgt_ps(w, _mm_setzero_ps())));
    }
    const __m128 denominator = _mm_add_ps(w, area);
    c = _mm_and_ps(_mm_div_ps(c, denominator), _mm_cmpgt_ps(denominator, _mm_setzero_ps()));
    // A locked end or a NaN costs infinity.
    const auto locked = [&](int i) { return -int(vertices[ends[i]].groupLocked); };
    const __m128 infinite = _mm_or_ps(_mm_cmpunord_ps(c, c),
                                      _mm_castsi128_ps(_mm_setr_epi32(locked(0), locked(1), locked(2), locked(3))));
    _mm_storeu_ps(cost, _mm_or_ps(_mm_andnot_ps(infinite, c), _mm_and_ps(infinite, _mm_set1_ps(INF))));
}
#else
// For two edges (a, b) given by their ends a0 b0 a1 b1: the costs of removing each a onto its b
// and each b onto its a, in that order.
void State::RemovalCosts(const uint32_t ends[4], float cost[4]) const {
    for (int i = 0; i < 4; ++i) {
        const uint32_t a = ends[i & ~1], b = ends[i | 1];
        Quadric q = vertices[a].quadric;
        q.Add(vertices[b].quadric);
        Sums s = vertices[a].sums;
        s.Add(vertices[b].sums);
        const float denominator = s.s[0] + q.area;
        const uint32_t kept = i & 1 ? a : b;
        float c = 0;
        if (q.area > 0)
            c = FastSqrt(std::fabs(Evaluate(q, Position(kept))) / q.area) * q.area;
        if (hasUv && s.s[0] > 0) {
            const Vec2 uv = Uv(kept);
            const float u = uv.x, v = uv.y;
            const float m =
                std::max(0.0f, ((u * u + v * v) * s.s[0] - 2 * (u * s.s[1] + v * s.s[2]) + s.s[3]) / s.s[0]);
            const float t = FastSqrt(FastSqrt(m) * s.s[0] * 1.4142135f * 0.15915494f);
            c += t * s.s[0];
        }
        c = denominator > 0 ? c / denominator : 0;
        cost[i] = vertices[ends[i]].groupLocked || c != c ? INF : c;
    }
}

#endif

// Texture-space area of the face with corners t.
float TexArea(const Vec2 t[3]) {
    return std::fabs((t[2].x - t[0].x) * (t[1].y - t[0].y) - (t[2].y - t[0].y) * (t[1].x - t[0].x)) / 2;
}

bool State::Valid(uint32_t r, uint32_t k) {
    const Vec3 kept = Position(k);
    // Most tests fail at the first face that stays, whatever the sums say: that face is tried
    // first, and only a pass goes on to the whole test.
    for (uint32_t node = rings[r]; node != NONE; node = ringLinks[node].next) {
        const uint32_t slot = node % 3;
        const uint16_t * v = &faceVertices[node - slot];
        if (r != k && ((v[0] == k) | (v[1] == k) | (v[2] == k)))
            continue;
        Vec3 p[3] = {Position(v[0]), Position(v[1]), Position(v[2])};
        Vec3 n0, n1;
        Vec3Cross(&n0, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
        p[slot] = kept;
        Vec3Cross(&n1, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
        if (!(Vec3Dot(n1, n0) >= 0.001f))
            return false;
        break;
    }
    float oldArea = 0, oldTex = 0, newTex = 0;
    const Vec2 keptUv = Uv(k);
    for (uint32_t node = rings[r]; node != NONE; node = ringLinks[node].next) {
        // r sits at the node's slot, once.
        const uint32_t slot = node % 3;
        const uint16_t * v = &faceVertices[node - slot];
        Vec3 p[3] = {Position(v[0]), Position(v[1]), Position(v[2])};
        Vec3 n0, n1;
        Vec3Cross(&n0, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
        // A face holding k as well disappears.
        const bool disappears = r != k && ((v[0] == k) | (v[1] == k) | (v[2] == k));
        if (!disappears) {
            const Vec3 moved = p[slot];
            p[slot] = kept;
            Vec3Cross(&n1, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
            p[slot] = moved;
            if (!(Vec3Dot(n1, n0) >= 0.001f))
                return false;
        }
        oldArea += FastSqrt(Vec3Dot(n0, n0));
        Vec2 t[3];
        if (hasUv) {
            t[0] = Uv(v[0]), t[1] = Uv(v[1]), t[2] = Uv(v[2]);
            oldTex += TexArea(t);
        }
        if (disappears)
            continue;
        const float length = Vec3Dot(n1, n1) > 0 ? FastSqrt(Vec3Dot(n1, n1)) : 0.0f;
        if (length < 0.001f && oldArea >= 0.001f)
            return false;
        if (hasUv) {
            t[slot] = keptUv;
            newTex += TexArea(t);
        }
    }
    return !(0.6f * oldTex > newTex);
}

// Costs the edges of `list` in turn, two removal costs at a time, and puts those not in the heap
// into it. Costing an edge changes no vertex, so the next edge's removal costs can come first.
void State::CostList(const std::vector<uint32_t> & list) {
    constexpr size_t AHEAD = 8;
    for (size_t i = 0; i < list.size(); i += 2) {
        // On long lists (the first costing of all edges) the vertices of a pair a few ahead are
        // fetched meanwhile.
        for (size_t j = i + AHEAD; j < std::min(i + AHEAD + 2, list.size()); ++j) {
            const uint32_t corner = edges[list[j]].firstCorner;
            Prefetch(faceVertices[corner]);
            Prefetch(CornerEnd(corner));
        }
        const uint32_t pair[2] = {list[i], list[std::min(i + 1, list.size() - 1)]};
        uint32_t ends[4];
        for (int j = 0; j < 2; ++j) {
            const Edge & e = edges[pair[j]];
            ends[j * 2] = faceVertices[e.firstCorner];
            ends[j * 2 + 1] = CornerEnd(e.firstCorner);
            // Where its heap entry sifts down from, fetched while the costs are worked out.
            if (e.heapPos != NONE) {
                __builtin_prefetch(&heap[e.heapPos]);
                __builtin_prefetch(&heap[std::min(e.heapPos * 2 + 1, heapSize)]);
            }
        }
        float removal[4];
        RemovalCosts(ends, removal);
        for (size_t j = 0; j < 2 && i + j < list.size(); ++j) {
            const uint32_t edge = pair[j];
            edges[edge].flags &= ~VISITED;
            const float cost = Cost(edge, removal + j * 2);
            if (edges[edge].heapPos == NONE)
                HeapPush(edge, cost);
        }
    }
}

// From the costs of removing the ends of its first corner, start [0] and end [1]: the edge's new
// cost, returned; an edge in the heap moves to it.
float State::Cost(uint32_t edge, const float removal[2]) {
    Edge & e = edges[edge];
    const uint32_t a = faceVertices[e.firstCorner], b = CornerEnd(e.firstCorner);
    const float removeA = removal[0], removeB = removal[1];
    // Which end goes is a coin toss on even ground: chosen without a branch.
    const uint32_t takeA = uint32_t(-int32_t(removeA < removeB));
    const uint32_t r = (a & takeA) | (b & ~takeA), k = a ^ b ^ r;
    float cost = std::min(removeB, removeA);
    if (cost != INF) {
        bool valid = Valid(r, k);
        if (valid && vertices[r].group != NO_GROUP) {
            uint16_t alone;
            uint32_t count;
            const uint16_t * members = Side(r, &alone, &count);
            for (uint32_t i = 0; i < count; ++i)
                if (members[i] != r && !Valid(members[i], k)) {
                    valid = false;
                    break;
                }
        }
        if (!valid)
            cost *= 4;
    }
    e.remove = uint16_t(r);
    if (e.heapPos != NONE && cost != heap[e.heapPos].cost)
        HeapUpdate(edge, cost);
    return cost;
}

// The edge and its copies across the seams of its end points, each with the member that takes
// the place of the edge's removed vertex.
void State::Copies(uint32_t edge, float cost) {
    const Edge & e = edges[edge];
    const uint32_t a = e.Low(), b = e.High();
    copies.clear();
    copies.push_back({e.key, e.remove, e.remove == a ? b : a, cost});
    if (vertices[a].group == NO_GROUP && vertices[b].group == NO_GROUP)
        return;
    uint16_t aloneA, aloneB;
    uint32_t countA, countB;
    const uint16_t * sideA = Side(a, &aloneA, &countA);
    const uint16_t * sideB = Side(b, &aloneB, &countB);
    for (uint32_t i = 0; i < countA; ++i)
        for (uint32_t j = 0; j < countB; ++j) {
            const uint32_t x = sideA[i], y = sideB[j];
            if (x == y)
                continue;
            const uint32_t found = edgeTable.Find(EdgeKey(x, y));
            if (found == NONE || std::any_of(copies.begin(), copies.end(),
                                             [&](const Copy & c) { return c.key == edges[found].key; }))
                continue;
            const uint32_t remove = e.remove == a ? x : y;
            // Every live edge other than the one being collapsed is in the heap.
            ASSERTMSG(edges[found].heapPos != NONE, "MeshReduce");
            copies.push_back({edges[found].key, remove, remove == x ? y : x, heap[edges[found].heapPos].cost});
        }
}

// Collapses `edge` with the copies the last Copies(edge) found.
void State::Collapse(uint32_t edge) {
    const uint32_t r = edges[edge].remove;
    const uint32_t k = r == edges[edge].Low() ? edges[edge].High() : edges[edge].Low();
    for (const Copy & copy : copies) {
        // An earlier copy's faces may have taken this one with them; the first is the edge itself.
        if (const uint32_t found = &copy == &copies[0] ? edge : edgeTable.Find(copy.key); found != NONE) {
            onEdge.clear();
            for (uint32_t c = edges[found].firstCorner; c != NONE; c = edgeLinks[c].next)
                onEdge.push_back(c);
            for (uint32_t c : onEdge)
                RemoveFace(c / 3);
        }
        Merge(copy.remove, copy.keep);
    }
    // Each side of a seam goes onto the copy of k with the nearest texture coordinates; members
    // merged through their copies only add their sums again.
    if (vertices[r].group == NO_GROUP) {
        ++collapses;
        return;
    }
    uint16_t aloneR, aloneK;
    uint32_t countR, countK;
    const uint16_t * sideR = Side(r, &aloneR, &countR);
    const uint16_t * sideK = Side(k, &aloneK, &countK);
    for (uint32_t i = 0; i < countR; ++i) {
        const uint32_t m = sideR[i];
        uint32_t target = k;
        if (vertices[k].group != NO_GROUP) {
            auto distance = [&](uint32_t v) {
                const float du = Uv(v).x - Uv(m).x, dv = Uv(v).y - Uv(m).y;
                return du * du + dv * dv;
            };
            float best = distance(k);
            for (uint32_t j = 0; j < countK; ++j)
                if (distance(sideK[j]) < best) {
                    best = distance(sideK[j]);
                    target = sideK[j];
                }
        }
        Merge(m, target);
    }
    ++collapses;
}

void State::Reduce(float maxError, uint32_t budget, bool cloth) {
    HeapReserve(uint32_t(edges.size()) + 1);
    visited.clear();
    visited.reserve(edges.size());
    for (uint32_t edge = 0; edge < edges.size(); ++edge)
        if (edges[edge].alive)
            visited.push_back(edge);
    CostList(visited);
    while (HeapSize() > 0) {
        const uint32_t edge = heap[0].edge;
        const float cost = heap[0].cost;
        stopCost = cost;
        if (cloth ? budget == 0 : !(maxError > cost))
            return;
        if (cost == INF) {
            stoppedAtInfinite = true;
            return;
        }
        HeapRemove(edge);
        // The next cheapest edge is most often the next one taken: its record is fetched now and
        // what a collapse reads first of it while this one is made.
        const uint32_t next = heap[0].edge;
        if (next != NONE)
            __builtin_prefetch(&edges[next]);
        Copies(edge, cost);
        float highest = cost;
        for (const Copy & copy : copies)
            highest = std::max(highest, copy.cost);
        if (highest > cost) {
            HeapPush(edge, highest);
            continue;
        }
        if (next != NONE) {
            const Edge & e = edges[next];
            Prefetch(e.Low());
            Prefetch(e.High());
            edgeTable.Prefetch(e.key);
            __builtin_prefetch(&edgeLinks[e.firstCorner]);
            __builtin_prefetch(&ringLinks[e.firstCorner - e.firstCorner % 3]);
        }
        Collapse(edge);
        if (cloth)
            --budget;
    }
    stopCost = INF;
}

void State::Output(std::vector<uint16_t> * output) const {
    for (uint32_t face = 0; face < faceAlive.size(); ++face)
        if (faceAlive[face])
            for (uint32_t i = 0; i < 3; ++i)
                output->push_back(uint16_t(FaceVertex(face, i)));
}

// Every live edge leaves the table under its own key: an entry left over or naming another record
// would mean the table and the edges went apart.
void State::Free() {
    for (uint32_t edge = 0; edge < edges.size(); ++edge) {
        if (!edges[edge].alive)
            continue;
        const uint32_t erased = edgeTable.Erase(edges[edge].key);
        ASSERTMSG(erased == edge, "MeshReduce");
    }
    ASSERTMSG(edgeTable.Empty(), "MeshReduce");
}

// A binary min-heap on cost (kept beside each entry for locality); an entry moves up only past
// strictly greater costs. One more entry past the last holds an infinite cost, so the last parent
// picks between its children without a bounds test and the choice needs no branch.
void State::Place(uint32_t pos, HeapEntry entry) {
    heap[pos] = entry;
    edges[entry.edge].heapPos = pos;
}

void State::SiftUp(uint32_t pos) {
    const HeapEntry entry = heap[pos];
    while (pos > 0) {
        const uint32_t parent = (pos - 1) / 2;
        if (!(heap[parent].cost > entry.cost))
            break;
        Place(pos, heap[parent]);
        pos = parent;
    }
    Place(pos, entry);
}

void State::SiftDown(uint32_t pos) {
    const HeapEntry entry = heap[pos];
    const uint32_t size = HeapSize();
    for (;;) {
        uint32_t child = pos * 2 + 1;
        if (child >= size)
            break;
        // The children of both children sit side by side, and their children in the two lines
        // after: fetched before this level is decided, so a deep sift waits less at each level.
        __builtin_prefetch(&heap[std::min(child * 2 + 1, size)]);
        __builtin_prefetch(&heap[std::min(child * 4 + 3, size)]);
        __builtin_prefetch(&heap[std::min(child * 4 + 10, size)]);
        child += uint32_t(heap[child + 1].cost < heap[child].cost);
        if (!(heap[child].cost < entry.cost))
            break;
        Place(pos, heap[child]);
        pos = child;
    }
    Place(pos, entry);
}

// The entry at `pos` had the cost `old` there. The parent costs at most `old` and the children at
// least that, so a dearer entry can only move down and a cheaper one only up.
void State::Resift(uint32_t pos, float old) {
    if (heap[pos].cost > old)
        SiftDown(pos);
    else if (heap[pos].cost < old)
        SiftUp(pos);
    else
        Place(pos, heap[pos]);
}

// Room for `capacity` entries and the infinite one, the entries kept.
void State::HeapReserve(uint32_t capacity) {
    std::vector<HeapEntry> store(capacity + 1 + 8);
    const auto address = reinterpret_cast<uintptr_t>(store.data() + 1);
    HeapEntry * placed = store.data() + (64 - address % 64) % 64 / sizeof(HeapEntry);
    if (heap)
        std::copy(heap, heap + heapSize, placed);
    placed[heapSize] = {INF, NONE};
    heapStore.swap(store);
    heap = placed;
    heapCapacity = capacity;
}

void State::HeapPush(uint32_t edge, float cost) {
    if (heapSize == heapCapacity)
        HeapReserve(heapCapacity * 2);
    heap[heapSize] = {cost, edge};
    heap[++heapSize] = {INF, NONE};
    SiftUp(heapSize - 1);
}

void State::HeapRemove(uint32_t edge) {
    const uint32_t pos = edges[edge].heapPos;
    ASSERTMSG(pos < HeapSize() && heap[pos].edge == edge, "MeshReduce");
    edges[edge].heapPos = NONE;
    const HeapEntry last = heap[--heapSize];
    heap[heapSize] = {INF, NONE};
    if (pos == HeapSize())
        return;
    // The last entry fills the gap with the cost it has; its edge record is only written.
    const float old = heap[pos].cost;
    heap[pos] = last;
    Resift(pos, old);
}

void State::HeapUpdate(uint32_t edge, float cost) {
    const uint32_t pos = edges[edge].heapPos;
    const float old = heap[pos].cost;
    heap[pos].cost = cost;
    Resift(pos, old);
}

#ifdef OV_DEV
MeshReduceStats g_stats{};
#endif

void Run(const MeshReduceInput & mesh, float maxError, uint32_t budget, bool cloth, std::vector<uint16_t> * output) {
    ASSERTMSG(output, "MeshReduce");
    State state(mesh);
    state.Reduce(maxError, budget, cloth);
    state.Output(output);
    state.Free();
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
