// Occluders: the section load, the lazily rebuilt two-pivot tree and the per-pass gather.
#include "Engine/Map/Visibility/Occluders.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/PathReader.h"

#include <cmath>
#include <memory>

namespace IOccluders {
namespace {

constexpr uint32_t SIGNATURE = 0x46554342;  // "BCUF"
constexpr uint32_t VERSION = 1;

float Distance2(const Vec3 & a, const Vec3 & b) {
    const Vec3 d = Vec3Sub(a, b);
    return Vec3Dot(d, d);
}

bool Fail(const char what[]) {
    LogPrintA(LOG_LEVEL_ERROR, "Occluders section: %s", what);
    return false;
}

// Occluders are appended as they are read; on any failure OccludersLoad discards the whole object,
// so a partly read list never reaches a caller.
bool Read(IPath::Reader & in, Occluders * occluders) {
    uint32_t signature = 0, version = 0;
    if (!in.Get(&signature) || !in.Get(&version) || signature != SIGNATURE || version != VERSION)
        return Fail("bad header");
    if (!MsChunkReadTag(MAP_VARIANT_STRIPPED, &in.at, in.end, 0, nullptr))
        return Fail("no occluder list");
    uint16_t count = 0;
    if (!in.Get(&count))
        return Fail("short");
    occluders->list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t n = 0;
        Occluder o{};
        if (!in.Get(&n) || !in.Get(&o.value))
            return Fail("short");
        if (n != OCCLUDER_POINTS)
            return Fail("an occluder without four points");
        Vec3 sum = {0.0f, 0.0f, 0.0f};
        for (Vec3 & p : o.points) {
            if (!in.Get(&p.x) || !in.Get(&p.y) || !in.Get(&p.z))
                return Fail("short");
            sum = Vec3Add(sum, p);
        }
        // The mean of the four points is the occluder's only position in the tree; distances are
        // measured to it, not to the corners or edges.
        o.centroid = Vec3MulScalar(sum, 1.0f / float(OCCLUDER_POINTS));
        occluders->list.push_back(o);
        occluders->treeDirty = 1;
    }
    return true;
}

// Nodes point into the list's storage, so whatever changes the list must set treeDirty before the
// next query. The pool starts with one empty root because the query reads node 0 even when there
// are no occluders.
void Rebuild(Occluders * occluders) {
    occluders->treeDirty = 0;
    occluders->nodes.assign(1, OccluderNode{});
    for (const Occluder & o : occluders->list)
        OccluderTreeInsert(occluders, &o);
}

} // namespace
} // namespace IOccluders

Occluders * OccludersCreate() {
    return new Occluders;
}

Occluders * OccludersLoad(const uint8_t * data, size_t size) {
    auto occluders = std::make_unique<Occluders>();
    // Null data becomes an empty range whatever the size, so the header read fails.
    IPath::Reader in = {data, data + (data ? size : 0), MAP_VARIANT_STRIPPED};
    if (!IOccluders::Read(in, occluders.get()))
        return nullptr;
    return occluders.release();
}

void OccludersDestroy(Occluders * occluders) {
    delete occluders;
}

// A node takes its first two occluders as pivots and sends later ones to the side of the nearer
// pivot, ties going right. Centroids at 0, 10, 3 and 8 on a line make 0 and 10 the root's pivots;
// 3 goes left with leftRadius 3, and 8 goes right with rightRadius 2.
void OccluderTreeInsert(Occluders * occluders, const Occluder * p) {
    using IOccluders::Distance2;
    std::vector<OccluderNode> & nodes = occluders->nodes;
    if (nodes.empty())
        nodes.emplace_back();
    // Indices, not references: a new child may move the pool.
    for (size_t at = 0;;) {
        if (!nodes[at].pivotA) {
            nodes[at].pivotA = p;
            return;
        }
        if (!nodes[at].pivotB) {
            nodes[at].pivotB = p;
            return;
        }
        const float dA = Distance2(p->centroid, nodes[at].pivotA->centroid);
        const float dB = Distance2(p->centroid, nodes[at].pivotB->centroid);
        const bool right = dA >= dB;
        const float d = right ? dB : dA;
        float & radius = right ? nodes[at].rightRadius : nodes[at].leftRadius;
        // Widened at each level on the way down, so the radius covers the whole subtree and not
        // just the next node. Comparing squares saves the root unless the radius grows.
        if (d > radius * radius)
            radius = std::sqrt(d);
        int32_t child = right ? nodes[at].right : nodes[at].left;
        // The link is written before the pool grows, the new node's index being the current size.
        // That node is empty, so the next pass makes the occluder its pivot A and returns.
        if (child < 0) {
            child = int32_t(nodes.size());
            (right ? nodes[at].right : nodes[at].left) = child;
            nodes.emplace_back();
        }
        at = size_t(child);
    }
}

void OccluderTreeQuery(Occluders * occluders, const Vec3 & q, float radius, std::vector<const Occluder *> * out) {
    if (occluders->treeDirty)
        IOccluders::Rebuild(occluders);
    // Side A of a node with its left subtree, then side B with its right one; a stack instead of
    // recursion, as a tree of occluders in a line is as deep as the list is long.
    struct Side {
        int32_t node;
        bool    b;
    };
    // The last side pushed is taken first, so side A goes below B here and for the children.
    std::vector<Side> stack = {{0, true}, {0, false}};
    while (!stack.empty()) {
        const Side side = stack.back();
        stack.pop_back();
        const OccluderNode & node = occluders->nodes[size_t(side.node)];
        const Occluder * pivot = side.b ? node.pivotB : node.pivotA;
        // Children are made only once both pivots are set, so a side without a pivot has nothing
        // below it.
        if (!pivot)
            continue;
        const float u = IOccluders::Distance2(pivot->centroid, q);
        if (radius * radius >= u)
            out->push_back(pivot);
        const int32_t child = side.b ? node.right : node.left;
        // By the triangle inequality, no centroid below can be in range when the pivot is farther
        // from `q` than both radii together. With radius 5 and a side radius of 3, a pivot at
        // distance 7 is not reported but its subtree is searched; at 9 the subtree is skipped.
        if (child >= 0 && radius + (side.b ? node.rightRadius : node.leftRadius) >= std::sqrt(u)) {
            stack.push_back({child, true});
            stack.push_back({child, false});
        }
    }
}

// Points are appended to what the caller already has there, so the count returned covers only the
// ones added by this call.
uint32_t OccludersGather(Occluders * occluders, const Vec3 & camera, std::vector<Vec3> * points) {
    std::vector<const Occluder *> found;
    OccluderTreeQuery(occluders, camera, OCCLUDER_GATHER_RADIUS, &found);
    for (const Occluder * o : found)
        points->insert(points->end(), o->points.begin(), o->points.end());
    return uint32_t(found.size());
}

void MapToggleOccluderDisplay() {
    LogPrintA(0, "Occlusion plane rendering is only enabled for Dev. build versions.");
}
