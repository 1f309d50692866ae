// The altitude under a disc over one chunk's drawn triangles: the quadtree squares the disc
// reaches, then inside each unsplit square its bintree triangles as split.
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQuery.h"

#include "Base/rtl/EdError.h"

#include <algorithm>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// Finds the lowest drawn point of one chunk under a disc by walking its quadtree with an explicit
// stack. Squares wholly under the disc are answered from a single lowest sample, squares out of
// reach are dropped, and split squares hand on their children. What remains are unsplit squares at
// the disc's rim, whose bintree triangles are tested one by one in LeafAltitude. This structure
// carries the unchanging inputs through both walks, while the altitude is only ever lowered in
// place.
struct Disc {
    const CTerrain * terrain;
    const Chunk *    chunk;
    const TrnChunkBox * box;
    Vec3             centre;
    float            radius;
};

float Height(const Disc & d, uint32_t x, uint32_t y) {
    return *TrnMapHeight(d.terrain->map, uint32_t(d.chunk->x) * TRN_CHUNK_CELLS + x,
                         uint32_t(d.chunk->y) * TRN_CHUNK_CELLS + y);
}

// A chunk vertex relative to the disc's centre, with its height.
Vec3 At(const Disc & d, uint32_t x, uint32_t y) {
    // Rows count southward while world y grows northward, so y is subtracted. Only x and y are
    // relative to the centre; the height stays absolute.
    return {d.chunk->westX + TRN_CELL_SIZE * float(x) - d.centre.x, d.chunk->northY - TRN_CELL_SIZE * float(y) - d.centre.y,
            Height(d, x, y)};
}

bool Inside(const Disc & d, uint32_t x, uint32_t y) {
    const Vec3 p = At(d, x, y);
    return p.x * p.x + p.y * p.y < d.radius * d.radius;
}

// The leaf's bintree from its two half-square triangles: split triangles only steer the descent.
bool LeafAltitude(const Disc & d, uint32_t leaf, uint16_t * stack, float * altitude) {
    const TrnLodTables & t = TrnLod();
    const TrnMeshSquare sq = TrnMeshSquareOf(leaf);
    auto has = [&](uint32_t m) { return TrnMeshHasNode(d.box, sq, m); };
    // Nodes below this number can have children. A square of size 2 has levels of 2, 4 and 8
    // triangles, 14 in all, and the first 6 are parents; for size 1 the result is 0, so its two
    // triangles never split.
    const uint32_t parents = 2 * sq.size * sq.size - 2;
    bool touched = false;
    uint32_t depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t m = stack[--depth];
        const TrnLodTriangle & tri = t.triangle[m];
        Vec3 v[3];
        const uint16_t corners[3] = {tri.apex, tri.left, tri.right};
        for (uint32_t i = 0; i < 3; ++i) {
            const TrnLodVertex c = t.vertex[corners[i]];
            // The table's vertices lie on a 32-cell square and are scaled to this one: in a square
            // of size 4, 16 becomes 2.
            v[i] = At(d, sq.x + c.x * sq.size / 32, sq.y + c.y * sq.size / 32);
        }
        const bool split = m < parents && (has(2 * m + 2) || has(2 * m + 3));
        if (!split) {
            // The call stands left of the || so that it still runs, and can lower the altitude,
            // once something has been touched.
            touched = TrnTriangleDisc(v[0], v[1], v[2], d.radius, TRN_DISC_ALTITUDE, altitude, nullptr) || touched;
        } else if (TrnTriangleDisc(v[0], v[1], v[2], d.radius, 0, nullptr, nullptr)) {
            // Children are pushed only when the disc reaches their parent, which covers the same
            // ground. The even child is pushed last and so visited first.
            stack[depth++] = uint16_t(2 * m + 3);
            stack[depth++] = uint16_t(2 * m + 2);
        }
    }
    return touched;
}

} // namespace

bool TrnMeshChunkAltitude(const CTerrain * terrain, const Chunk * chunk, const Vec3 & centre, float radius,
                          float * altitude) {
    ASSERT(terrain && chunk && chunk->active && altitude);
    const Disc d{terrain, chunk, chunk->active, centre, radius};
    auto * quads = static_cast<uint16_t *>(TrnScratchAlloc(0));
    auto * triangles = static_cast<uint16_t *>(TrnScratchAlloc(1));
    bool touched = false;
    uint32_t depth = 0;
    // A split root starts with its four children, pushed backwards so that node 1 comes off first;
    // an unsplit one is itself the only leaf.
    if (TrnChunkBoxNibble(d.box, 0)) {
        for (uint16_t c = 4; c >= 1; --c)
            quads[depth++] = c;
    } else {
        quads[depth++] = 0;
    }
    while (depth) {
        const uint32_t n = quads[--depth];
        const TrnMeshSquare sq = TrnMeshSquareOf(n);
        const bool corners[4] = {Inside(d, sq.x, sq.y), Inside(d, sq.x + sq.size, sq.y), Inside(d, sq.x, sq.y + sq.size),
                                 Inside(d, sq.x + sq.size, sq.y + sq.size)};
        // A disc is convex, so four corners inside mean the whole square is inside.
        if (std::all_of(corners, corners + 4, [](bool in) { return in; })) {
            // Wholly inside: the square's lowest sample.
            float lowest;
            if (sq.size == 1) {
                lowest = std::min({Height(d, sq.x, sq.y), Height(d, sq.x + 1, sq.y), Height(d, sq.x, sq.y + 1),
                                   Height(d, sq.x + 1, sq.y + 1)});
            } else {
                const TrnLodVertex v = TrnLod().vertex[TrnChunkLowest(chunk, n)];
                lowest = Height(d, v.x, v.y);
            }
            *altitude = std::min(*altitude, lowest);
            touched = true;
            continue;
        }
        if (std::none_of(corners, corners + 4, [](bool in) { return in; })) {
            const Vec3 nw = At(d, sq.x, sq.y), se = At(d, sq.x + sq.size, sq.y + sq.size);
            // With no corner inside, the disc may still cross a side or lie within the square, so
            // only a square clear of the disc's bounding box is skipped. For radius 10, one
            // starting 12 east of the centre goes, one from 8 to 40 stays.
            if (nw.x > radius || se.x < -radius || se.y > radius || nw.y < -radius)
                continue;
        }
        // Node n has children 4n + 1 to 4n + 4: node 85 leads to 341 to 344, which are single
        // cells. The range test comes first because cells have no split entry to read.
        if (n < TRN_QUAD_NODES && TrnChunkBoxNibble(d.box, n)) {
            for (uint32_t k = 4; k >= 1; --k)
                quads[depth++] = uint16_t(4 * n + k);
            continue;
        }
        touched = LeafAltitude(d, n, triangles, altitude) || touched;
    }
    TrnScratchFree(1);
    TrnScratchFree(0);
    return touched;
}
