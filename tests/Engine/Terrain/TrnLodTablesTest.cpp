// The shared level-of-detail tables, checked by their geometry.
#include "Engine/Terrain/TrnLodTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<int32_t, int32_t>;

// The grid sizes that one triangle table has to serve. Each divides 32, the span of the table's
// own coordinates.
const uint32_t SIZES[] = {32, 16, 8, 4, 2};

// Rescales a table vertex from 32nds of the square to cells of a size by size grid. At size 8, x =
// 12 becomes 3, while x = 2 fails the expectation because 16 is no multiple of 32. The failure
// isn't fatal: the truncated point is still returned.
Point At(uint32_t vertex, uint32_t size) {
    const TrnLodVertex & v = TrnLod().vertex[vertex];
    EXPECT_EQ(v.x * size % 32, 0u) << "vertex " << vertex << " off the grid of size " << size;
    EXPECT_EQ(v.y * size % 32, 0u) << "vertex " << vertex << " off the grid of size " << size;
    return {int32_t(v.x * size / 32), int32_t(v.y * size / 32)};
}

// The middle argument is the origin: the result is the dot product of the vectors from o to a and
// from o to b. Zero means a right angle at o, and passing the same point as a and b gives a
// squared length.
int64_t Dot(Point a, Point o, Point b) {
    return int64_t(a.first - o.first) * (b.first - o.first) + int64_t(a.second - o.second) * (b.second - o.second);
}

// Returned as a set because two triangles on one edge may name its ends in opposite order, and
// must still compare equal.
std::set<Point> Hypotenuse(const TrnLodTriangle & t, Point shift = {0, 0}) {
    Point l = At(t.left, 32), r = At(t.right, 32);
    return {{l.first + shift.first, l.second + shift.second}, {r.first + shift.first, r.second + shift.second}};
}

} // namespace

TEST(TrnLodTables, VertexMapHoldsEachVertexOnceCornersAndCentreFirst) {
    const TrnLodTables & t = TrnLod();
    const Point first[5] = {{0, 32}, {0, 0}, {32, 0}, {32, 32}, {16, 16}};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(At(i, 32), first[i]) << i;
    std::vector<int> seen(TRN_LOD_VERTICES);
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 32; ++x) {
            uint32_t v = t.vertexMap[y][x];
            // Fatal, because v indexes seen on the next line.
            ASSERT_LT(v, TRN_LOD_VERTICES);
            ++seen[v];
            EXPECT_EQ(At(v, 32), Point(x, y));
        }
    // Counting the entries equal to 1 catches both a vertex the map repeats and one it never
    // reaches.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), int(TRN_LOD_VERTICES));
}

TEST(TrnLodTables, TrianglesAreRightIsoscelesInTheirSquareAndChildrenSplitThem) {
    const TrnLodTables & t = TrnLod();
    for (uint32_t s : SIZES) {
        // Two root triangles and their descendants, without a common root: size 2 has 2 + 4 + 8 =
        // 14 nodes. A smaller size therefore uses a prefix of the same table.
        const uint32_t nodes = 4 * s * s - 2;
        for (uint32_t n = 0; n < nodes; ++n) {
            SCOPED_TRACE(testing::Message() << "size " << s << " node " << n);
            const TrnLodTriangle & tri = t.triangle[n];
            Point a = At(tri.apex, s), l = At(tri.left, s), r = At(tri.right, s);
            for (Point p : {a, l, r}) {
                EXPECT_TRUE(p.first >= 0 && p.first <= int32_t(s) && p.second >= 0 && p.second <= int32_t(s));
            }
            EXPECT_EQ(Dot(l, a, r), 0);
            EXPECT_EQ(Dot(l, a, l), Dot(r, a, r));
            // A triangle collapsed to one point would pass both checks above.
            EXPECT_GT(Dot(l, a, l), 0);
            // The last 2 * s * s nodes are the leaves, two to a grid cell. Their hypotenuse is a
            // cell diagonal, whose midpoint is off this grid.
            if (n >= 2 * s * s - 2)
                continue;
            // The children meet at the hypotenuse midpoint and take one leg each as hypotenuse.
            Point mid{(l.first + r.first) / 2, (l.second + r.second) / 2};
            // Sets of sets, so neither the order of the two children nor the direction of their
            // hypotenuses matters.
            std::set<std::set<Point>> legs{{a, l}, {a, r}}, childHypotenuses;
            for (uint32_t child : {2 * n + 2, 2 * n + 3}) {
                const TrnLodTriangle & c = t.triangle[child];
                EXPECT_EQ(At(c.apex, s), mid);
                childHypotenuses.insert({At(c.left, s), At(c.right, s)});
            }
            EXPECT_EQ(childHypotenuses, legs);
        }
    }
}

TEST(TrnLodTables, BaseNeighboursShareTheHypotenuse) {
    const TrnLodTables & t = TrnLod();
    for (uint32_t n = 0; n < TRN_LOD_BIN_NODES; ++n) {
        SCOPED_TRACE(testing::Message() << "node " << n);
        uint32_t b = t.baseNeighbour[n];
        ASSERT_LT(b, TRN_LOD_BIN_NODES);
        EXPECT_EQ(TrnLodBinLevel(b), TrnLodBinLevel(n));
        std::set<Point> own = Hypotenuse(t.triangle[n]);
        if (Hypotenuse(t.triangle[b]) == own)
            continue;
        // Otherwise in the square across that hypotenuse, which must lie on a side.
        Point l = *own.begin(), r = *own.rbegin();
        // Moves the neighbour's square one full width across the shared side. For a hypotenuse on
        // x = 32 the shift is +32, which brings a neighbour's hypotenuse stored at x = 0 onto it.
        Point shift = l.first == r.first && l.first % 32 == 0    ? Point{l.first ? 32 : -32, 0}
                      : l.second == r.second && l.second % 32 == 0 ? Point{0, l.second ? 32 : -32}
                                                                  : Point{0, 0};
        EXPECT_NE(shift, Point(0, 0)) << "an inner hypotenuse with another base neighbour";
        EXPECT_EQ(Hypotenuse(t.triangle[b], shift), own);
    }
}

TEST(TrnLodTables, QuadtreeBitRangesAndAdjacency) {
    const TrnLodTables & t = TrnLod();
    for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c) {
        SCOPED_TRACE(testing::Message() << "node " << c);
        uint32_t s = t.quadSize[c], x = t.quadPos[c].x, y = t.quadPos[c].y;
        // True only for nodes whose four children are in the table.
        if (4 * c + 4 < TRN_QUAD_NODES) {
            // The children's bit ranges must fill the parent's in child order without gaps: for
            // size 32, four ranges of 1024 bits make up 4096.
            uint32_t next = t.quadBitOffset[c];
            for (uint32_t k = 1; k <= 4; ++k) {
                uint32_t child = 4 * c + k;
                EXPECT_EQ(t.quadBitOffset[child], next);
                next += 4 * t.quadSize[child] * t.quadSize[child];
            }
            EXPECT_EQ(next, t.quadBitOffset[c] + 4 * s * s);
        }
        // The node across each side has the same size and lies next to it, or mirrored across the chunk edge.
        const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
        for (uint32_t side = 0; side < 4; ++side) {
            uint32_t o = t.quadAcross[c][side];
            EXPECT_EQ(t.quadSize[o], s);
            bool edge = t.quadEdgeMask[c] & (1u << side);
            int32_t  ex = int32_t(x) + dx[side] * int32_t(s), ey = int32_t(y) + dy[side] * int32_t(s);
            EXPECT_EQ(edge, ex < 0 || ex >= 32 || ey < 0 || ey >= 32);
            // Adding 32 first keeps the remainder from going negative: a node of size 16 at x = 0
            // has ex = -16 on its left, which wraps to 16.
            EXPECT_EQ(Point(t.quadPos[o].x, t.quadPos[o].y), Point((ex + 32) % 32, (ey + 32) % 32));
        }
    }
    EXPECT_EQ(t.quadEdgeMask[0], 15);
}

TEST(TrnLodTables, ConsecutiveLeavesShareASide) {
    const TrnLodTables & t = TrnLod();
    // The fixed seed repeats the same cuts on each run.
    std::mt19937 random(219);
    for (int cut = 0; cut < 200; ++cut) {
        uint8_t map[684] = {255};
        std::vector<uint32_t> open{0};
        // One cut in four splits far more readily, so that deep, fine quadtrees are covered as
        // well as coarse ones.
        std::bernoulli_distribution split(cut % 4 == 0 ? 0.9 : 0.5);
        uint32_t splits = 0;
        while (!open.empty()) {
            uint32_t c = open.back();
            open.pop_back();
            // Nodes of size 2 are never split, which ends the descent and keeps a cut to at most
            // 256 leaves.
            if (t.quadSize[c] == 2 || !split(random))
                continue;
            // A split node sets its four bits, counted from bit 4 * c after the first byte. Node 3
            // starts at bit 12, so it fills the high half of map[2].
            map[4 * c / 8 + 1] |= uint8_t(15 << (4 * c % 8));
            ++splits;
            for (uint32_t k = 1; k <= 4; ++k)
                open.push_back(4 * c + k);
        }
        uint16_t leaves[1024];
        uint32_t count = TrnLodListLeaves(map, leaves);
        // A split replaces one leaf with four, a gain of three: two splits give 7 leaves.
        ASSERT_EQ(count, 1 + 3 * splits);
        uint32_t area = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t s = t.quadSize[leaves[i]];
            area += s * s;
            if (i == 0)
                continue;
            // Two squares share a side when they touch along a segment of positive length.
            auto box = [&](uint16_t n) {
                return std::pair<Point, Point>{{t.quadPos[n].x, t.quadPos[n].y},
                                               {t.quadPos[n].x + t.quadSize[n], t.quadPos[n].y + t.quadSize[n]}};
            };
            auto [a0, a1] = box(leaves[i - 1]);
            auto [b0, b1] = box(leaves[i]);
            // Zero is contact and a negative value a gap. Boxes (0, 0)-(16, 16) and (16, 0)-(24,
            // 8) give 0 in x and 8 in y, a shared side; squares meeting at a corner give 0 in both
            // and fail.
            int32_t overlapX = std::min(a1.first, b1.first) - std::max(a0.first, b0.first);
            int32_t overlapY = std::min(a1.second, b1.second) - std::max(a0.second, b0.second);
            EXPECT_TRUE((overlapX == 0 && overlapY > 0) || (overlapY == 0 && overlapX > 0))
                << "cut " << cut << " leaves " << leaves[i - 1] << " and " << leaves[i];
        }
        // With the count above, this shows that the listed leaves add up to the whole chunk.
        EXPECT_EQ(area, 32u * 32u);
    }
}

TEST(TrnLodTables, TextureCoordinatesAndArithmetic) {
    const TrnLodTables & t = TrnLod();
    // The ends sit half a 1024th inside the 0 to 1 range, and the middle stays at exactly one
    // half.
    EXPECT_FLOAT_EQ(t.texCoord[0], 0.5f / 1024);
    EXPECT_FLOAT_EQ(t.texCoord[16], 0.5f);
    EXPECT_FLOAT_EQ(t.texCoord[32], 1 - 0.5f / 1024);
    // Whole quotients of 0x70000, which is 458752: divided by 3 it gives 152917, the fraction
    // dropped.
    const struct {
        uint32_t i, r70000;
    } cases[] = {{1, 0x70000}, {3, 152917}, {255, 1799}};
    for (const auto & c : cases)
        EXPECT_EQ(t.recip70000[c.i], c.r70000);
    // Zero has no reciprocal, so its entry is fixed at 0.
    EXPECT_EQ(t.recip70000[0], 0u);
    EXPECT_EQ(t.bitCount[0], 0);
    // 0xB5 is 10110101 in binary, with five bits set.
    EXPECT_EQ(t.bitCount[0xB5], 5);
    EXPECT_EQ(t.bitCount[255], 8);
}
