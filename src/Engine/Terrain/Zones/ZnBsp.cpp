#include "Engine/Terrain/Zones/ZnBsp.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"

#include <cmath>
#include <utility>
#include <vector>

namespace IZnBsp {
namespace {

// Distance from a line below which a point counts as on it. A vertex that several lines pass
// close by is then on the same side of each for every edge that ends there; a test of the cut
// by its place along the piece leaves slivers of an edge on the wrong side of a line, and the
// regions they bound are then wrong far from any edge.
constexpr double ON_LINE = 1e-4;

struct Point {
    double x, y;
};

// A point and a direction: a cut piece keeps its edge's direction, only scaled, so that the line
// of a short piece is its edge's line.
struct Piece {
    Point from;
    Point along;

    Point To() const { return {from.x + along.x, from.y + along.y}; }
    Point At(double t) const { return {from.x + along.x * t, from.y + along.y * t}; }
    Piece Before(double t) const { return {from, {along.x * t, along.y * t}}; }
    Piece After(double t) const { return {At(t), {along.x * (1 - t), along.y * (1 - t)}}; }
};

// The tree as it is built: in double precision, so that the sides taken near a vertex that several
// lines pass close by agree with each other; it is stored in single precision.
struct BuildNode {
    Piece   line;
    int32_t front = ZN_BSP_LEAF;
    int32_t back = ZN_BSP_LEAF;
};

double Side(const Piece & line, Point p) {
    return (p.x - line.from.x) * line.along.y - (p.y - line.from.y) * line.along.x;
}

// The signed distance of a point from the line, 0 when it is closer than ON_LINE.
double OffLine(const Piece & line, Point p) {
    const double d = Side(line, p) / std::sqrt(line.along.x * line.along.x + line.along.y * line.along.y);
    return std::abs(d) < ON_LINE ? 0.0 : d;
}

Piece Edge(Vec2 from, Vec2 to) {
    return {{from.x, from.y}, {double(to.x) - from.x, double(to.y) - from.y}};
}

// Sends a piece to one side of node `index`: down the child, or a new node in its place.
void Descend(std::vector<BuildNode> * nodes, int32_t index, bool front, const Piece & piece,
             std::vector<std::pair<int32_t, Piece>> * stack) {
    int32_t & child = front ? (*nodes)[size_t(index)].front : (*nodes)[size_t(index)].back;
    if (child != ZN_BSP_LEAF) {
        stack->push_back({child, piece});
        return;
    }
    child = int32_t(nodes->size());
    nodes->push_back({piece});
}

void Insert(std::vector<BuildNode> * nodes, const Piece & segment) {
    std::vector<std::pair<int32_t, Piece>> stack{{0, segment}};
    while (!stack.empty()) {
        const auto [index, piece] = stack.back();
        stack.pop_back();
        const Piece line = (*nodes)[size_t(index)].line;
        const double u = OffLine(line, piece.from), v = OffLine(line, piece.To());
        if ((u > 0 && v < 0) || (u < 0 && v > 0)) {
            const double t = u / (u - v);
            Descend(nodes, index, u > 0, piece.Before(t), &stack);
            Descend(nodes, index, v > 0, piece.After(t), &stack);
        } else {
            Descend(nodes, index, u > 0 || v > 0, piece, &stack);
        }
    }
}

float SideOf(const ZnBspNode & node, Vec2 p) {
    return (p.x - node.x) * node.dy - (p.y - node.y) * node.dx;
}

// Classification walks single-precision pieces over the stored tree.
struct FloatPiece {
    Vec2 from;
    Vec2 along;

    Vec2       To() const { return {from.x + along.x, from.y + along.y}; }
    FloatPiece Before(float t) const { return {from, {along.x * t, along.y * t}}; }
    FloatPiece After(float t) const {
        return {{from.x + along.x * t, from.y + along.y * t}, {along.x * (1 - t), along.y * (1 - t)}};
    }
};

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
    std::vector<BuildNode> built{{edges[0]}};
    for (size_t i = 1; i < edges.size(); ++i)
        Insert(&built, edges[i]);
    Insert(&built, Edge(vertices[count - 1], vertices[0]));
    const int32_t root = int32_t(nodes->Count());
    for (const BuildNode & n : built) {
        auto index = [root](int32_t child) { return child == ZN_BSP_LEAF ? ZN_BSP_LEAF : root + child; };
        nodes->Push({float(n.line.from.x), float(n.line.from.y), float(n.line.along.x), float(n.line.along.y),
                     index(n.front), index(n.back)});
    }
    return root;
}

bool ZnBspContainsPoint(const ZnBspNode * nodes, int32_t root, Vec2 point) {
    for (int32_t index = root;;) {
        const ZnBspNode & node = nodes[index];
        const bool front = IZnBsp::SideOf(node, point) > 0;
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
        const float s = IZnBsp::SideOf(node, centre);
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
    std::vector<std::pair<int32_t, FloatPiece>> stack{{root, {from, {to.x - from.x, to.y - from.y}}}};
    bool inside = false, outside = false;
    auto reach = [&](int32_t child, bool front, const FloatPiece & piece) {
        if (child != ZN_BSP_LEAF)
            stack.push_back({child, piece});
        else
            (front ? inside : outside) = true;
    };
    while (!stack.empty() && !(inside && outside)) {
        const auto [index, piece] = stack.back();
        stack.pop_back();
        const ZnBspNode & node = nodes[index];
        const float u = SideOf(node, piece.from), v = SideOf(node, piece.To());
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
