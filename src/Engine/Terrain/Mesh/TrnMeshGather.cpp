// A chunk's triangles under a region, for the ground geometry query: the drawn leaf triangles
// where the chunk is built, every cell's two triangles where it is not.
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnGeoRegion.h"

#include "Base/rtl/EdError.h"

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

struct Gather {
    const CTerrain *      terrain;
    int32_t               cx;
    int32_t               cy;
    const CTrnGeoRegion & region;
    TArray<Vec3> *        out;
    uint32_t              limit;
};

float West(const Gather & g) {
    return g.terrain->extent.minX + TRN_CHUNK_SIZE * float(g.cx);
}

float North(const Gather & g) {
    return g.terrain->extent.maxY - TRN_CHUNK_SIZE * float(g.cy);
}

Vec3 At(const Gather & g, uint32_t x, uint32_t y) {
    return {West(g) + TRN_CELL_SIZE * float(x), North(g) - TRN_CELL_SIZE * float(y),
            *TrnMapHeight(g.terrain->map, uint32_t(g.cx) * TRN_CHUNK_CELLS + x, uint32_t(g.cy) * TRN_CHUNK_CELLS + y)};
}

RectF SquareRect(const Gather & g, const TrnMeshSquare & sq) {
    const float x = West(g) + TRN_CELL_SIZE * float(sq.x), top = North(g) - TRN_CELL_SIZE * float(sq.y);
    const float side = TRN_CELL_SIZE * float(sq.size);
    return {x, top - side, x + side, top};
}

// False when the triangle would pass the limit.
bool Add(const Gather & g, const Vec3 & a, const Vec3 & b, const Vec3 & c) {
    if (g.out->Count() + 3 > g.limit)
        return false;
    Vec3 * v = g.out->Append(3);
    v[0] = a;
    v[1] = b;
    v[2] = c;
    return true;
}

// The leaf's bintree from its two half-square triangles, where split and where the region passes.
bool LeafTriangles(const Gather & g, const TrnChunkBox * box, uint32_t leaf) {
    const TrnMeshSquare sq = TrnMeshSquareOf(leaf);
    const uint32_t parents = 2 * sq.size * sq.size - 2;
    uint16_t stack[2 * 12] = {1, 0};
    for (uint32_t depth = 2; depth;) {
        const uint32_t m = stack[--depth];
        TrnMeshCorner corners[3];
        TrnMeshTriangleCorners(sq, m, corners);
        const Vec3 v[3] = {At(g, corners[0].x, corners[0].y), At(g, corners[1].x, corners[1].y),
                           At(g, corners[2].x, corners[2].y)};
        if (!g.region.Triangle(v[0], v[1], v[2]))
            continue;
        if (m < parents && (TrnMeshHasNode(box, sq, 2 * m + 2) || TrnMeshHasNode(box, sq, 2 * m + 3))) {
            ASSERT(depth + 2 <= std::size(stack));
            stack[depth++] = uint16_t(2 * m + 3);
            stack[depth++] = uint16_t(2 * m + 2);
        } else if (!Add(g, v[0], v[1], v[2])) {
            return false;
        }
    }
    return true;
}

// The quadtree from node 0 where the region passes: with a box, down to its leaves; without one,
// down to the cells.
bool Descend(const Gather & g, const TrnChunkBox * box) {
    uint16_t stack[4 * 6];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t n = stack[--depth];
        const TrnMeshSquare sq = TrnMeshSquareOf(n);
        if (!g.region.Square(SquareRect(g, sq)))
            continue;
        if (n < TRN_QUAD_NODES && (box ? TrnChunkBoxNibble(box, n) != 0 : true)) {
            ASSERT(depth + 4 <= std::size(stack));
            for (uint32_t k = 4; k >= 1; --k)
                stack[depth++] = uint16_t(4 * n + k);
            continue;
        }
        if (box) {
            if (!LeafTriangles(g, box, n))
                return false;
            continue;
        }
        const Vec3 tl = At(g, sq.x, sq.y), tr = At(g, sq.x + 1, sq.y);
        const Vec3 bl = At(g, sq.x, sq.y + 1), br = At(g, sq.x + 1, sq.y + 1);
        if (!Add(g, tl, tr, bl) || !Add(g, br, tr, bl))
            return false;
    }
    return true;
}

} // namespace

bool TrnMeshGather(const CTerrain * terrain, int32_t cx, int32_t cy, const Chunk * chunk, const CTrnGeoRegion & region,
                   TArray<Vec3> * out, uint32_t limit) {
    ASSERT(terrain && out && (!chunk || chunk->active));
    const Gather g{terrain, cx, cy, region, out, limit};
    return Descend(g, chunk ? chunk->active : nullptr);
}
