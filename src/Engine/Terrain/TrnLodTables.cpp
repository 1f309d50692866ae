/*
 * Computes the shared level-of-detail tables once and answers lookups in them. Build fills the
 * quadtree, the triangle bintree, the leaf order and the arithmetic tables in one allocation,
 * which is then reachable only as const through TrnLod(). Within each tree, parents are handled
 * before their children, because a child's entry is derived from its parent's. TrnLodListLeaves
 * uses the leaf order to walk the cut described by a box's split map.
 */
#include "Engine/Terrain/TrnLodTables.h"

#include "Base/rtl/EdError.h"

#include <bit>
#include <cstdlib>
#include <memory>

namespace {

// The leaf order transforms a base walk of the four children by one of four symmetries of the
// square, each given by where it sends the quadrant (x, y); their compositions stay in the set.
constexpr uint8_t SYM_IDENTITY = 0, SYM_TRANSPOSE = 1, SYM_ANTI = 2, SYM_HALF_TURN = 3;

void Apply(uint8_t sym, uint32_t x, uint32_t y, uint32_t * ox, uint32_t * oy) {
    switch (sym) {
        case SYM_IDENTITY: *ox = x, *oy = y; break;
        case SYM_TRANSPOSE: *ox = y, *oy = x; break;
        case SYM_ANTI: *ox = 1 - y, *oy = 1 - x; break;
        case SYM_HALF_TURN:
        default: *ox = 1 - x, *oy = 1 - y; break;
    }
}

// Finds the one symmetry that moves all four quadrants as inner followed by outer does. The four
// symmetries are closed under composition, so a match exists for valid codes.
uint8_t Compose(uint8_t outer, uint8_t inner) {
    for (uint8_t sym = 0; sym < 4; ++sym) {
        bool same = true;
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t ix, iy, cx, cy, sx, sy;
            Apply(inner, k % 2, k / 2, &ix, &iy);
            Apply(outer, ix, iy, &cx, &cy);
            Apply(sym, k % 2, k / 2, &sx, &sy);
            same = same && cx == sx && cy == sy;
        }
        if (same)
            return sym;
    }
    FATAL("Invalid branch path\n");
    return 0;
}

void BuildLeafOrder(TrnLodTables * t) {
    // A U through west, south and east; the first child turns across the diagonal, the last
    // across the other one, so each child's walk ends beside the next child's start.
    static constexpr uint8_t BASE_X[4] = {0, 0, 1, 1}, BASE_Y[4] = {0, 1, 1, 0};
    static constexpr uint8_t TURN[4] = {SYM_TRANSPOSE, SYM_IDENTITY, SYM_IDENTITY, SYM_ANTI};
    for (uint8_t code = 0; code < 4; ++code)
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t x, y;
            // With the transposed code, the base walk 0, 2, 3, 1 becomes 0, 1, 3, 2.
            Apply(code, BASE_X[i], BASE_Y[i], &x, &y);
            t->leafChild[code][i] = uint8_t(x + 2 * y);
            // The child's own turn is applied first and the orientation of the parent's walk after
            // it.
            t->leafCode[code][i] = Compose(code, TURN[i]);
        }
}

void BuildQuadtree(TrnLodTables * t) {
    t->quadSize[0] = 32;
    t->quadPos[0] = {0, 0};
    t->quadBitOffset[0] = 0;
    uint16_t at[8][32][32] = {};  // [log2 size][y][x] -> node
    for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c) {
        uint32_t s = t->quadSize[c], x = t->quadPos[c].x, y = t->quadPos[c].y;
        at[std::countr_zero(s) & 7][y][x] = uint16_t(c);
        t->quadEdgeMask[c] = uint8_t((x == 0 ? 1 : 0) | (x + s == 32 ? 2 : 0) | (y == 0 ? 4 : 0) |
                                     (y + s == 32 ? 8 : 0));
        // From node 85 on the squares have size 2, and their quarters have no quadtree nodes.
        if (4 * c + 4 >= TRN_QUAD_NODES)
            continue;
        uint32_t half = s / 2;
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t child = 4 * c + k + 1;
            t->quadSize[child] = uint8_t(half);
            t->quadPos[child] = {uint8_t(x + half * (k % 2)), uint8_t(y + half * (k / 2))};
            // A square of size s owns 4 * s * s consecutive bits, and its children divide them
            // evenly: the root's fourth child starts at 4 * 16 * 16 * 3 = 3072.
            t->quadBitOffset[child] = uint16_t(t->quadBitOffset[c] + 4 * half * half * k);
        }
    }
    // Across a chunk edge the same position mirrored, in the neighbour chunk.
    static constexpr int32_t DX[4] = {-1, 1, 0, 0}, DY[4] = {0, 0, -1, 1};
    // Needs a second pass, because a neighbour may have a higher number and be missing from the
    // position table during the first.
    for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c) {
        int32_t s = t->quadSize[c];
        for (uint32_t side = 0; side < 4; ++side) {
            // Adding 32 keeps the remainder from going negative: a size-8 square at x = 0 has x =
            // 24 on its west side, the last column of the chunk next door.
            int32_t x = (t->quadPos[c].x + DX[side] * s + 32) % 32;
            int32_t y = (t->quadPos[c].y + DY[side] * s + 32) % 32;
            t->quadAcross[c][side] = at[std::countr_zero(uint32_t(s)) & 7][y][x];
        }
    }
}

void BuildBintree(TrnLodTables * t) {
    // 0xFFFF marks a grid point that has no vertex number yet.
    for (auto & row : t->vertexMap)
        for (uint16_t & v : row)
            v = 0xFFFF;
    uint8_t  madeAtLevel[33][33] = {};
    uint32_t count = 0;
    auto add = [&](uint32_t x, uint32_t y, uint32_t level) {
        t->vertex[count] = {uint8_t(x), uint8_t(y)};
        t->vertexMap[y][x] = uint16_t(count++);
        madeAtLevel[y][x] = uint8_t(level);
    };
    // Vertices 0 to 3 are the south-west, north-west, north-east and south-east corners. The two
    // root triangles share the south-west to north-east diagonal as hypotenuse.
    add(0, 32, 0), add(0, 0, 0), add(32, 0, 0), add(32, 32, 0);
    t->triangle[0] = {1, 2, 0};
    t->triangle[1] = {3, 0, 2};
    for (uint32_t n = 0; n < TRN_LOD_BIN_PARENTS; ++n) {
        uint32_t       level = TrnLodBinLevel(n);
        TrnLodTriangle tri = t->triangle[n];
        TrnLodVertex   l = t->vertex[tri.left], r = t->vertex[tri.right];
        int32_t        dx = r.x - l.x, dy = r.y - l.y;
        // Halving needs a hypotenuse along an axis or a diagonal with even extents; otherwise its
        // midpoint would miss the vertex grid.
        if ((dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) || dx % 2 || dy % 2 || (!dx && !dy))
            FATAL("No hypotenuse found\n");
        uint32_t mx = uint32_t(l.x + r.x) / 2, my = uint32_t(l.y + r.y) / 2;
        // Two triangles on either side of a hypotenuse share its midpoint, so the second one
        // reuses the vertex made by the first.
        if (t->vertexMap[my][mx] == 0xFFFF)
            add(mx, my, level);
        else if (madeAtLevel[my][mx] != level)  // only the base neighbour, on the same level, shares it
            FATAL("Two hypotenuse midpoints coincide\n");
        uint16_t m = t->vertexMap[my][mx];
        uint32_t first = 2 * n + 2;
        ASSERTMSG(first + 1 < TRN_LOD_BIN_NODES, "Bintree node index above 4093\n");
        // The order of the two children alternates from level to level. The base neighbour
        // formulas below depend on this numbering.
        if ((level + 1) % 2 == 0) {
            t->triangle[first] = {m, tri.right, tri.apex};
            t->triangle[first + 1] = {m, tri.apex, tri.left};
        } else {
            t->triangle[first] = {m, tri.apex, tri.left};
            t->triangle[first + 1] = {m, tri.right, tri.apex};
        }
    }
    ASSERT(count == TRN_LOD_VERTICES);

    // Triangles 0 and 1 meet at the diagonal. Triangles 2 and 4 lie on the west and east edges, 3
    // and 5 on the north and south ones, so these are paired across the border of the square.
    static constexpr uint16_t FIRST_BASES[6] = {1, 0, 4, 5, 2, 3};
    for (uint32_t n = 0; n < TRN_LOD_BIN_NODES; ++n) {
        if (n < 6) {
            t->baseNeighbour[n] = FIRST_BASES[n];
            continue;
        }
        // A node's partner comes from its grandparent g and g's partner q: the inner grandchildren
        // 4g + 7 and 4g + 8 pair with each other, the outer ones with q's opposite outer one. Node
        // 6 has g = 0 and q = 1, giving 13, and node 13 leads back to 6.
        uint32_t parent = (n - 2) / 2, q = t->baseNeighbour[(parent - 2) / 2];
        uint32_t base;
        switch (n % 4) {
            case 2: base = 4 * q + 9; break;
            case 3: base = n + 1; break;
            case 0: base = n - 1; break;
            default: base = 4 * q + 6; break;
        }
        ASSERTMSG(base < TRN_LOD_BIN_NODES, "Bintree node index above 4093\n");
        t->baseNeighbour[n] = uint16_t(base);
    }
}

void BuildArithmetic(TrnLodTables * t) {
    const float first = 1.0f / 2048, last = 2047.0f / 2048;
    for (uint32_t k = 0; k <= 32; ++k)
        t->texCoord[k] = first + float(k) / 32 * (last - first);
    // Sets the end exactly, free of the rounding in the interpolation.
    t->texCoord[32] = last;
    t->recip70000[0] = 0;
    for (uint32_t i = 1; i < 256; ++i)
        t->recip70000[i] = 0x70000 / i;
    for (uint32_t i = 0; i < 256; ++i)
        t->bitCount[i] = uint8_t(std::popcount(i));
}

std::unique_ptr<TrnLodTables> Build() {
    auto t = std::make_unique<TrnLodTables>();
    BuildQuadtree(t.get());
    BuildBintree(t.get());
    BuildLeafOrder(t.get());
    BuildArithmetic(t.get());
    return t;
}

// Built while the program starts, before any terrain exists.
const std::unique_ptr<TrnLodTables> s_tables = Build();

} // namespace

// The tables come from this source's static initialisation, which has no fixed order against
// initialisers in other sources, so those must not call this.
const TrnLodTables & TrnLod() {
    return *s_tables;
}

uint32_t TrnLodBinLevel(uint32_t n) {
    // Level k starts at node 2^k - 2: nodes 2 to 5 give 4 to 7 after the addition, three bits
    // wide, hence level 2.
    return uint32_t(std::bit_width(n + 2)) - 1;
}

uint32_t TrnLodListLeaves(const uint8_t * map, uint16_t * leaves) {
    const TrnLodTables & t = TrnLod();
    struct Item {
        uint16_t node;
        uint8_t  code;
    };
    Item     stack[3 * 6 + 2];
    uint32_t depth = 0, count = 0;
    stack[depth++] = {0, 0};
    while (depth) {
        Item item = stack[--depth];
        uint32_t c = item.node;
        // Node c's nibble starts in the map's second byte: node 3 is the upper half of byte 2.
        // Numbers from 341 on are single cells, which have no nibble and are leaves.
        bool split = c < TRN_QUAD_NODES && (map[4 * c / 8 + 1] >> (4 * c % 8) & 15);
        if (!split) {
            ASSERT(count < 1024);
            leaves[count++] = uint16_t(c);
            continue;
        }
        // Pushed in reverse, so that the first child of the walk is popped first.
        for (uint32_t i = 4; i-- > 0;)
            stack[depth++] = {uint16_t(4 * c + 1 + t.leafChild[item.code][i]), t.leafCode[item.code][i]};
    }
    return count;
}
