#include "Engine/Terrain/Zones/ZnBsp.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"

#include <utility>
#include <vector>

namespace IZnBsp {
namespace {

constexpr float SPLIT_MIN = 0.0001f;
constexpr float SPLIT_MAX = 0.9999f;

// A point and a direction: a cut piece keeps its edge's direction, only scaled, so that the line
// of a short piece is its edge's line.
struct Piece {
    Vec2 from;
    Vec2 along;

    Vec2  To() const { return {from.x + along.x, from.y + along.y}; }
    Vec2  At(float t) const { return {from.x + along.x * t, from.y + along.y * t}; }
    Piece Before(float t) const { return {from, {along.x * t, along.y * t}}; }
    Piece After(float t) const { return {At(t), {along.x * (1 - t), along.y * (1 - t)}}; }
};

float Side(const ZnBspNode & node, Vec2 p) {
    return (p.x - node.x) * node.dy - (p.y - node.y) * node.dx;
}

Piece Edge(Vec2 from, Vec2 to) {
    return {from, {to.x - from.x, to.y - from.y}};
}

ZnBspNode NodeOf(const Piece & piece) {
    return {piece.from.x, piece.from.y, piece.along.x, piece.along.y, ZN_BSP_LEAF, ZN_BSP_LEAF};
}

// Sends a piece to one side of node `index`: down the child, or a new node in its place.
void Descend(TArray<ZnBspNode> * nodes, int32_t index, bool front, const Piece & piece,
             std::vector<std::pair<int32_t, Piece>> * stack) {
    const int32_t child = front ? (*nodes)[size_t(index)].front : (*nodes)[size_t(index)].back;
    if (child != ZN_BSP_LEAF) {
        stack->push_back({child, piece});
        return;
    }
    const int32_t added = int32_t(nodes->Count());
    nodes->Push(NodeOf(piece));
    (front ? (*nodes)[size_t(index)].front : (*nodes)[size_t(index)].back) = added;
}

void Insert(TArray<ZnBspNode> * nodes, int32_t root, const Piece & segment) {
    std::vector<std::pair<int32_t, Piece>> stack{{root, segment}};
    while (!stack.empty()) {
        const auto [index, piece] = stack.back();
        stack.pop_back();
        const ZnBspNode node = (*nodes)[size_t(index)];
        const float u = Side(node, piece.from), v = Side(node, piece.To());
        const float t = u != v ? u / (u - v) : 0.0f;
        if (t > SPLIT_MIN && t < SPLIT_MAX) {
            Descend(nodes, index, u > 0, piece.Before(t), &stack);
            Descend(nodes, index, v > 0, piece.After(t), &stack);
        } else {
            Descend(nodes, index, Side(node, piece.At(0.5f)) > 0, piece, &stack);
        }
    }
}

} // namespace
} // namespace IZnBsp

int32_t ZnBspBuild(const Vec2 * vertices, uint32_t count, TArray<ZnBspNode> * nodes) {
    using namespace IZnBsp;
    ASSERT(vertices && nodes);
    ASSERT(count >= 3);
    std::vector<Piece> edges(count - 1);
    for (uint32_t i = 0; i + 1 < count; ++i)
        edges[i] = Edge(vertices[i], vertices[i + 1]);
    RandMinStd random;
    RandMinStdSeed(&random, ZN_BSP_SEED);
    for (size_t i = 0; i < edges.size(); ++i)
        std::swap(edges[i], edges[RandMinStdUnsigned(&random) % edges.size()]);
    const int32_t root = int32_t(nodes->Count());
    nodes->Push(NodeOf(edges[0]));
    for (size_t i = 1; i < edges.size(); ++i)
        Insert(nodes, root, edges[i]);
    Insert(nodes, root, Edge(vertices[count - 1], vertices[0]));
    return root;
}

bool ZnBspContainsPoint(const ZnBspNode * nodes, int32_t root, Vec2 point) {
    for (int32_t index = root;;) {
        const ZnBspNode & node = nodes[index];
        const bool front = IZnBsp::Side(node, point) > 0;
        const int32_t next = front ? node.front : node.back;
        if (next == ZN_BSP_LEAF)
            return front;
        index = next;
    }
}

bool ZnBspContainsCircle(const ZnBspNode * nodes, int32_t root, Vec2 centre, float radius) {
    std::vector<int32_t> stack{root};
    const float r2 = radius * radius;
    while (!stack.empty()) {
        const ZnBspNode & node = nodes[stack.back()];
        stack.pop_back();
        const float s = IZnBsp::Side(node, centre);
        if (s * s < r2 * (node.dx * node.dx + node.dy * node.dy)) {
            if (node.front == ZN_BSP_LEAF || node.back == ZN_BSP_LEAF)
                return false;
            stack.push_back(node.front);
            stack.push_back(node.back);
        } else if (s > 0) {
            if (node.front != ZN_BSP_LEAF)
                stack.push_back(node.front);
        } else {
            if (node.back == ZN_BSP_LEAF)
                return false;
            stack.push_back(node.back);
        }
    }
    return true;
}

ZnSegmentClass ZnBspClassifySegment(const ZnBspNode * nodes, int32_t root, Vec2 from, Vec2 to) {
    using namespace IZnBsp;
    std::vector<std::pair<int32_t, Piece>> stack{{root, Edge(from, to)}};
    bool inside = false, outside = false;
    auto reach = [&](int32_t child, bool front, const Piece & piece) {
        if (child != ZN_BSP_LEAF)
            stack.push_back({child, piece});
        else
            (front ? inside : outside) = true;
    };
    while (!stack.empty() && !(inside && outside)) {
        const auto [index, piece] = stack.back();
        stack.pop_back();
        const ZnBspNode & node = nodes[index];
        const float u = Side(node, piece.from), v = Side(node, piece.To());
        if (u > 0 && v >= 0) {
            reach(node.front, true, piece);
        } else if ((u < 0 && v > 0) || (v < 0 && u > 0)) {
            const float t = u / (u - v);
            reach(u > 0 ? node.front : node.back, u > 0, piece.Before(t));
            reach(v > 0 ? node.front : node.back, v > 0, piece.After(t));
        } else {
            reach(node.back, false, piece);
        }
    }
    if (inside && outside)
        return ZN_SEGMENT_MIXED;
    return outside ? ZN_SEGMENT_OUTSIDE : ZN_SEGMENT_INSIDE;
}
