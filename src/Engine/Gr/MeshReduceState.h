// The mesh reduction's working state: quadrics and attribute sums per vertex, faces, corners,
// edges with their lists and the heap of collapse costs. Only the reduction's own files use it.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/MeshReduce.h"
#include "Engine/Gr/MeshReduceTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

inline void ListAppend(Links links[], uint32_t & head, uint32_t node) {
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

inline void ListRemove(Links links[], uint32_t & head, uint32_t node) {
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

inline uint32_t EdgeKey(uint32_t i, uint32_t j) {
    return std::max(i, j) | std::min(i, j) << 16;
}

inline float FastSqrt(float x) {
    return MathFastSqrt(x);
}

// The plane (n, d) as a quadric weighted by `weight`, with area `area`.
inline Quadric PlaneQuadric(const Vec3 & n, float d, float weight, float area) {
    const float p[4] = {n.x, n.y, n.z, d};
    Quadric q{};
    int k = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            q.q[k++] = p[i] * p[j] * weight;
    q.area = area;
    return q;
}

inline float Evaluate(const Quadric & q, const Vec3 & p) {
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
    // What costing reads of a vertex.
    void     Prefetch(uint32_t v) const {
        __builtin_prefetch(&vertices[v]);
        __builtin_prefetch(bytes + size_t(v) * stride);
        __builtin_prefetch(&rings[v]);
    }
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

} // namespace IMeshReduce
