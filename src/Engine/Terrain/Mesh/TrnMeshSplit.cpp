#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

constexpr uint32_t NO_SIDE = 4;

struct Deferred {
    uint16_t node;
    uint8_t  side;
};

// Splits a chunk asks of its own other squares, applied after its leaves; empty between steps.
std::vector<Deferred> s_deferred;

// One chunk's triangulation: its box A, and the leaf being refined.
struct Work {
    CTerrain *    terrain;
    Chunk *       chunk;
    TrnChunkBox * box;
    uint32_t      leaf;
    TrnMeshSquare sq;
};

uint8_t * Bits(const Work & w) {
    return w.box->map + TRN_BOX_BIN_BYTE;
}

bool Has(const Work & w, uint32_t m) {
    return TrnMeshHasNode(w.box, w.sq, m);
}

void Set(const Work & w, uint32_t m) {
    const uint32_t bit = w.sq.bitOffset + m;
    Bits(w)[bit / 8] |= uint8_t(1u << (bit % 8));
}

Work AtLeaf(const Work & w, uint32_t leaf) {
    Work at = w;
    at.leaf = leaf;
    at.sq = TrnMeshSquareOf(leaf);
    return at;
}

TrnLodVertex Corner(uint16_t vertex) {
    return TrnLod().vertex[vertex];
}

// The side of the leaf square on which node m's hypotenuse lies; NO_SIDE inside the square.
uint32_t HypotenuseSide(uint32_t m) {
    const TrnLodTriangle & tri = TrnLod().triangle[m];
    const TrnLodVertex l = Corner(tri.left), r = Corner(tri.right);
    if (l.x == r.x && (l.x == 0 || l.x == 32))
        return l.x ? TRN_SIDE_EAST : TRN_SIDE_WEST;
    if (l.y == r.y && (l.y == 0 || l.y == 32))
        return l.y ? TRN_SIDE_SOUTH : TRN_SIDE_NORTH;
    return NO_SIDE;
}

// The quadtree node of that size whose north-west vertex is (x, y).
uint32_t NodeAt(uint32_t x, uint32_t y, uint32_t size) {
    const TrnLodTables & t = TrnLod();
    uint32_t c = 0;
    while (t.quadSize[c] > size) {
        const uint32_t half = t.quadSize[c] / 2u;
        c = 4 * c + 1 + (x >= t.quadPos[c].x + half ? 1 : 0) + (y >= t.quadPos[c].y + half ? 2 : 0);
        ASSERTMSG(c < TRN_QUAD_NODES, "Misaligned bit range\n");
    }
    ASSERTMSG(t.quadPos[c].x == x && t.quadPos[c].y == y && t.quadSize[c] == size, "Misaligned bit range\n");
    return c;
}

bool OnTerrainBorder(const CTerrain * terrain, const Chunk * chunk, uint32_t side) {
    switch (side) {
    case TRN_SIDE_WEST: return chunk->x == 0;
    case TRN_SIDE_EAST: return chunk->x + 1 >= terrain->chunks.w;
    case TRN_SIDE_NORTH: return chunk->y == 0;
    default: return chunk->y + 1 >= terrain->chunks.h;
    }
}

void Split(const Work & w, uint32_t m);

// Node n's square has the midpoint of its side `side` as a new vertex: the square across must
// have it too. A split square across has it as a corner of its children.
void EdgeSplit(const Work & w, uint32_t n, uint32_t side) {
    const TrnLodTables & t = TrnLod();
    const uint32_t a = t.quadAcross[n][side];
    if (!(t.quadEdgeMask[n] & (1u << side))) {
        if (!TrnChunkBoxNibble(w.box, a))
            s_deferred.push_back({uint16_t(a), uint8_t(side ^ 1)});
        return;
    }
    if (OnTerrainBorder(w.terrain, w.chunk, side))
        return;
    Chunk * other = w.chunk->neighbours[side];
    if (other && TrnChunkBoxNibble(&other->boxA, a))
        return;
    std::vector<uint16_t> & list = w.chunk->sides[side];
    if (std::find(list.begin(), list.end(), a) == list.end())
        list.push_back(uint16_t(a));
    if (!other)
        return;
    other->edgeDirty |= uint8_t(1u << (side ^ 1));
    if (!(w.chunk->edgeQueued & (1u << side))) {
        w.chunk->edgeQueued |= uint8_t(1u << side);
        w.terrain->update.edgeList.push_back({w.chunk->x, w.chunk->y, side});
    }
}

// Splits node m of the leaf, its missing ancestors first, and then what shares its hypotenuse.
void Split(const Work & w, uint32_t m) {
    const uint32_t s = w.sq.size;
    ASSERTMSG(m + 2 < 2 * s * s, "Bintree node index above 4093\n");
    if (Has(w, 2 * m + 2))
        return;
    if (!Has(w, m)) {
        ASSERTMSG(m >= 2, "A node without an existing ancestor\n");
        Split(w, (m - 2) / 2);
    }
    Set(w, 2 * m + 2);
    Set(w, 2 * m + 3);
    const uint32_t side = HypotenuseSide(m);
    if (side == NO_SIDE) {
        const uint32_t base = TrnLod().baseNeighbour[m];
        ASSERT(TrnLod().triangle[base].left == TrnLod().triangle[m].right &&
               TrnLod().triangle[base].right == TrnLod().triangle[m].left);
        Split(w, base);
        return;
    }
    // The hypotenuse is a whole side of a square inside the leaf.
    const TrnLodTriangle & tri = TrnLod().triangle[m];
    const TrnLodVertex l = Corner(tri.left), r = Corner(tri.right);
    const bool vertical = side == TRN_SIDE_WEST || side == TRN_SIDE_EAST;
    const uint32_t lo = vertical ? std::min(l.y, r.y) : std::min(l.x, r.x);
    const uint32_t length = (vertical ? uint32_t(std::abs(l.y - r.y)) : uint32_t(std::abs(l.x - r.x))) * s / 32;
    uint32_t x = w.sq.x, y = w.sq.y;
    (vertical ? y : x) += lo * s / 32;
    if (side == TRN_SIDE_EAST)
        x += s - length;
    else if (side == TRN_SIDE_SOUTH)
        y += s - length;
    EdgeSplit(w, NodeAt(x, y, length), side);
}

// Whether the square across side `side` of node n is split: in this chunk, or mirrored in the
// neighbour chunk.
bool AcrossSplit(const Work & w, uint32_t n, uint32_t side) {
    const TrnLodTables & t = TrnLod();
    const uint32_t a = t.quadAcross[n][side];
    if (!(t.quadEdgeMask[n] & (1u << side)))
        return TrnChunkBoxNibble(w.box, a);
    const Chunk * other = w.chunk->neighbours[side];
    return other && TrnChunkBoxNibble(&other->boxA, a);
}

// Triangle t's leg is side `side` of square n (inside the leaf); when the square across is
// finer, t is split at that leg's midpoint, and the halves are checked against n's children.
void Check(const Work & w, uint32_t t, uint32_t side, uint32_t n) {
    const TrnLodTables & tables = TrnLod();
    if (!AcrossSplit(w, n, side))
        return;
    Split(w, t);
    uint32_t h = 2 * t + 2;
    if (HypotenuseSide(h) != side)
        h = 2 * t + 3;
    ASSERTMSG(HypotenuseSide(h) == side, "Unknown edge type.");
    Split(w, h);
    if (tables.quadSize[n] == 2)
        return;
    const bool vertical = side == TRN_SIDE_WEST || side == TRN_SIDE_EAST;
    // The hypotenuse's midpoint, in the leaf's table units, parts the side into n's two children.
    const TrnLodVertex m = Corner(tables.triangle[2 * h + 2].apex);
    // Each grandchild's leg runs from the midpoint to one end of the side: that end picks the child.
    for (uint32_t g = 2 * h + 2; g <= 2 * h + 3; ++g) {
        const TrnLodTriangle & tri = tables.triangle[g];
        bool low = false;
        for (uint16_t v : {tri.left, tri.right}) {
            const TrnLodVertex c = Corner(v);
            const bool onSide = vertical ? c.x == m.x : c.y == m.y;
            if (onSide && (c.x != m.x || c.y != m.y))
                low = vertical ? c.y < m.y : c.x < m.x;
        }
        static constexpr uint32_t LOW[4] = {0, 1, 0, 2}, HIGH[4] = {2, 3, 1, 3};
        Check(w, g, side, 4 * n + 1 + (low ? LOW[side] : HIGH[side]));
    }
}

void TriangulateLeaf(const Work & w) {
    const uint32_t s = w.sq.size;
    if (s == 1) {
        Bits(w)[w.sq.bitOffset / 8] &= uint8_t(~(15u << (w.sq.bitOffset % 8)));
    } else {
        ASSERTMSG(w.sq.bitOffset % 8 == 0, "Misaligned bit range\n");
        std::fill_n(Bits(w) + w.sq.bitOffset / 8, 4 * s * s / 8, uint8_t(0));
    }
    Set(w, 0);
    Set(w, 1);
    if (s == 1)
        return;
    Check(w, 0, TRN_SIDE_WEST, w.leaf);
    Check(w, 0, TRN_SIDE_NORTH, w.leaf);
    Check(w, 1, TRN_SIDE_EAST, w.leaf);
    Check(w, 1, TRN_SIDE_SOUTH, w.leaf);
}

bool Contains(const TrnLodTriangle & tri, int32_t px, int32_t py) {
    const TrnLodVertex v[3] = {Corner(tri.apex), Corner(tri.left), Corner(tri.right)};
    int32_t sign = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const TrnLodVertex a = v[i], b = v[(i + 1) % 3];
        const int32_t cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        if (cross && sign && (cross > 0) != (sign > 0))
            return false;
        if (cross)
            sign = cross;
    }
    return true;
}

// Makes the midpoint of node a's side `side` a vertex of the leaf that holds a's square.
void ForceSplitFromSide(const Work & w, uint32_t a, uint32_t side) {
    ASSERTMSG(side < 4, "Unknown edge type.");
    ASSERT(a < TRN_QUAD_NODES);
    if (TrnChunkBoxNibble(w.box, a))
        return;
    const uint32_t d = TrnChunkBoxLeafContaining(w.box, a);
    const Work at = AtLeaf(w, d);
    ASSERT(Has(at, 0) && Has(at, 1));
    const TrnMeshSquare sq = TrnMeshSquareOf(a);
    // a's side in the leaf's table units.
    const int32_t scale = int32_t(32 / at.sq.size);
    const int32_t x0 = (int32_t(sq.x) - int32_t(at.sq.x)) * scale, y0 = (int32_t(sq.y) - int32_t(at.sq.y)) * scale;
    const int32_t len = int32_t(sq.size) * scale;
    int32_t ends[2][2] = {{x0, y0}, {x0, y0}};
    switch (side) {
    case TRN_SIDE_WEST: ends[1][1] += len; break;
    case TRN_SIDE_EAST: ends[0][0] += len, ends[1][0] += len, ends[1][1] += len; break;
    case TRN_SIDE_NORTH: ends[1][0] += len; break;
    default: ends[0][1] += len, ends[1][1] += len, ends[1][0] += len; break;
    }
    // Down the bintree to a's quarter triangle on that side: each level's triangle holds the side.
    const uint32_t depth = 2 * uint32_t(std::countr_zero(at.sq.size / sq.size)) + 2;
    const TrnLodTables & t = TrnLod();
    auto holds = [&](uint32_t m) {
        return Contains(t.triangle[m], ends[0][0], ends[0][1]) && Contains(t.triangle[m], ends[1][0], ends[1][1]);
    };
    uint32_t f = holds(0) ? 0 : 1;
    for (uint32_t level = 1; level < depth; ++level) {
        f = holds(2 * f + 2) ? 2 * f + 2 : 2 * f + 3;
        ASSERTMSG(holds(f), "Invalid branch path\n");
    }
    Split(at, f);
}

void ApplyDeferred(const Work & w) {
    for (size_t i = 0; i < s_deferred.size(); ++i)
        ForceSplitFromSide(w, s_deferred[i].node, s_deferred[i].side);
    s_deferred.clear();
}

} // namespace

void TrnMeshTriangulate(CTerrain * terrain, Chunk * chunk) {
    ASSERT(terrain && chunk);
    s_deferred.clear();
    Work w{terrain, chunk, &chunk->boxA, 0, {}};
    uint16_t leaves[1024];
    const uint32_t count = TrnMeshLeaves(&chunk->boxA, leaves);
    for (uint32_t i = 0; i < count; ++i)
        TriangulateLeaf(AtLeaf(w, leaves[i]));
    ApplyDeferred(w);
}

bool TrnMeshApplySideList(CTerrain * terrain, Chunk * r, uint32_t side) {
    ASSERTMSG(side < 4, "Unknown edge type.");
    Chunk * s = r->neighbours[side];
    // One not triangulated yet takes the list up when it is, through its edge-dirty bit.
    if (!s || (s->flags & (TRN_CHUNK_PRESENT | TRN_CHUNK_INCOMPLETE)) != TRN_CHUNK_PRESENT)
        return false;
    s_deferred.clear();
    Work w{terrain, s, &s->boxA, 0, {}};
    for (uint16_t a : r->sides[side])
        ForceSplitFromSide(w, a, side ^ 1);
    ApplyDeferred(w);
    return true;
}
