// The drawn triangle under a point of a chunk. Every edge of the quadtree's squares and of their
// bintree triangles runs along an axis or a diagonal, so each side is one comparison of x, y,
// x + y or x - y with a constant: a point on a shared edge passes the test of both triangles
// whatever the rounding, and the search always ends in a triangle.
#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"

using ITerrain::Chunk;

namespace {

bool InSquare(const TrnMeshSquare & sq, float x, float y) {
    const float x0 = TRN_CELL_SIZE * float(sq.x), y0 = TRN_CELL_SIZE * float(sq.y);
    const float side = TRN_CELL_SIZE * float(sq.size);
    return x >= x0 && x <= x0 + side && y >= y0 && y <= y0 + side;
}

// The side from s to e, with the third corner o inside: which of x, y, x + y and x - y is
// constant along it, and the comparison that holds the point on o's side.
bool InsideSide(const TrnMeshCorner & s, const TrnMeshCorner & e, const TrnMeshCorner & o, float x, float y) {
    float value, at, inner;
    if (s.x == e.x) {
        value = x, at = float(s.x), inner = float(o.x);
    } else if (s.y == e.y) {
        value = y, at = float(s.y), inner = float(o.y);
    } else if ((e.x > s.x) == (e.y > s.y)) {
        value = x - y, at = float(s.x - s.y), inner = float(o.x - o.y);
    } else {
        value = x + y, at = float(s.x + s.y), inner = float(o.x + o.y);
    }
    at *= TRN_CELL_SIZE;
    return inner * TRN_CELL_SIZE > at ? value >= at : value <= at;
}

bool InTriangle(const TrnMeshCorner c[3], float x, float y) {
    return InsideSide(c[0], c[1], c[2], x, y) && InsideSide(c[1], c[2], c[0], x, y) &&
           InsideSide(c[2], c[0], c[1], x, y);
}

} // namespace

bool TrnMeshContains(const TrnMeshCorner corners[3], float x, float y) {
    return InTriangle(corners, x, y);
}

TrnMeshPlace TrnMeshLocate(const TrnChunkBox * box, float x, float y) {
    ASSERT(box && box->map);
    uint32_t n = 0;
    while (n < TRN_QUAD_NODES && TrnChunkBoxNibble(box, n)) {
        uint32_t child = 0;
        for (uint32_t k = 4; k >= 1 && !child; --k) {
            if (InSquare(TrnMeshSquareOf(4 * n + k), x, y))
                child = 4 * n + k;
        }
        ASSERT(child);
        n = child;
    }
    const TrnMeshSquare sq = TrnMeshSquareOf(n);
    const uint32_t parents = 2 * sq.size * sq.size - 2;
    TrnMeshPlace place{n, 0, {}};
    uint32_t candidates[2] = {1, 0};
    for (bool found = false;; found = false) {
        for (uint32_t m : candidates) {
            TrnMeshTriangleCorners(sq, m, place.corners);
            if (InTriangle(place.corners, x, y)) {
                place.triangle = m;
                found = true;
                break;
            }
        }
        ASSERT(found);
        const uint32_t m = place.triangle;
        if (m >= parents || !(TrnMeshHasNode(box, sq, 2 * m + 2) || TrnMeshHasNode(box, sq, 2 * m + 3)))
            return place;
        candidates[0] = 2 * m + 2;
        candidates[1] = 2 * m + 3;
    }
}
