// Checks of the drawn triangles of a terrain's present chunks, from the development export, in
// whole-terrain half-cell coordinates.
#pragma once
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

// A point on the terrain's half-cell lattice, where a chunk is 64 units wide. The triangles of the
// export are brought into these coordinates, so that corners shared by neighbouring chunks compare
// equal. The conforming check then works on them in two passes: the first gathers vertices,
// directed edges and areas chunk by chunk, and the second looks for the partner of each edge and
// for vertices lying inside it.
struct TrnMeshPoint {
    int32_t x;
    int32_t y;
    auto operator<=>(const TrnMeshPoint &) const = default;
};
using TrnMeshTri = std::array<TrnMeshPoint, 3>;

// The chunk's triangles, each from its apex.
inline std::vector<TrnMeshTri> TrnMeshChunkTriangles(const ITerrain::Chunk * chunk) {
    std::vector<TrnMeshCorner> corners;
    TrnDevChunkTriangles(chunk, &corners);
    std::vector<TrnMeshTri> out;
    // Three corners in a row make one triangle.
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        TrnMeshTri tri;
        // A chunk is 32 cells wide and a cell is two units: corner 5 in chunk 2 lies at 2 * (64 +
        // 5) = 138.
        for (size_t k = 0; k < 3; ++k)
            tri[k] = {2 * (32 * chunk->x + corners[i + k].x), 2 * (32 * chunk->y + corners[i + k].y)};
        out.push_back(tri);
    }
    return out;
}

// Twice the signed area, positive for the winding the check accepts and 0 for a triangle without
// area. The casts make the products 64 bits wide.
inline int64_t TrnMeshCross(const TrnMeshTri & t) {
    return int64_t(t[1].x - t[0].x) * (t[2].y - t[0].y) - int64_t(t[1].y - t[0].y) * (t[2].x - t[0].x);
}

// The present, triangulated chunks that `pick` chooses, with their neighbours: no vertex inside
// another triangle's edge, every inner edge used twice with opposite winding, each chunk's
// triangles tiling its square. Returns the number of chunks checked; failures name the first
// few faults.
template <class Pick>
uint32_t TrnMeshCheckConforming(const ITerrain::CTerrain * terrain, const std::string & where, Pick pick) {
    const TrnChunkGrid & grid = terrain->chunks;
    // The neighbour loop below also asks for places one step outside the grid. It relies on
    // getting null there, since the same coordinates then index chosen.
    auto triangulated = [&](int32_t x, int32_t y) {
        const ITerrain::Chunk * chunk = TrnChunkAt(&grid, x, y);
        return chunk && (chunk->flags & (TRN_CHUNK_PRESENT | TRN_CHUNK_INCOMPLETE)) == TRN_CHUNK_PRESENT ? chunk : nullptr;
    };
    std::vector<uint8_t> chosen(grid.slots.size());
    for (int32_t y = 0; y < grid.h; ++y)
        for (int32_t x = 0; x < grid.w; ++x) {
            const ITerrain::Chunk * chunk = triangulated(x, y);
            if (!chunk || !pick(chunk))
                continue;
            // The chunk itself and its four side neighbours. The neighbours are needed so that the
            // edges on the chunk's border can meet their other triangle.
            static const int32_t AROUND[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto & d : AROUND)
                if (triangulated(x + d[0], y + d[1]))
                    chosen[size_t(x + d[0] + grid.w * (y + d[1]))] = 1;
        }
    // Vertices on the terrain's half-cell lattice, edges packed from end to end.
    const int32_t side = 64 * std::max(grid.w, grid.h) + 1;
    // The side is 64 units per chunk plus the closing line, 257 for a grid of 4 by 3. The longer
    // dimension serves for both, so the lattice is square.
    std::vector<bool> vertices(size_t(side) * size_t(side));
    std::vector<uint64_t> edges;
    // Two of these numbers are packed into one 64-bit edge, so each must fit into 32 bits. That
    // holds up to 1023 chunks a side.
    auto point = [&](const TrnMeshPoint & p) { return uint64_t(p.y) * uint64_t(side) + uint64_t(p.x); };
    int faults = 0;
    auto fault = [&](const std::string & what) {
        if (++faults <= 5)
            ADD_FAILURE() << where << ": " << what;
    };
    uint32_t checked = 0;
    for (int32_t y = 0; y < grid.h; ++y)
        for (int32_t x = 0; x < grid.w; ++x) {
            if (!chosen[size_t(x + grid.w * y)])
                continue;
            // Neighbours that were drawn in count too, so the result can exceed the number of
            // chunks picked.
            ++checked;
            const std::string name = "chunk " + std::to_string(x) + "," + std::to_string(y);
            int64_t area = 0;
            for (const TrnMeshTri & t : TrnMeshChunkTriangles(TrnChunkAt(&grid, x, y))) {
                const int64_t cross = TrnMeshCross(t);
                if (cross <= 0)
                    fault(name + ": a triangle turns the other way");
                // A triangle with the wrong winding still counts towards the cover, so it is
                // reported once and not a second time as a gap.
                area += std::abs(cross);
                for (size_t k = 0; k < 3; ++k) {
                    vertices[point(t[k])] = true;
                    // Start in the high half and end in the low half, which keeps the direction:
                    // two triangles that share an edge correctly store it once each way.
                    edges.push_back(point(t[k]) << 32 | point(t[(k + 1) % 3]));
                }
            }
            // The cross product is twice the area, so a full square of 64 by 64 sums to 8192.
            if (area != 2 * 64 * 64)
                fault(name + ": triangles cover " + std::to_string(area) + " of " + std::to_string(2 * 64 * 64));
        }
    // Sorting puts equal edges next to each other and allows the binary search for reverses.
    std::sort(edges.begin(), edges.end());
    auto at = [&](uint64_t v) { return TrnMeshPoint{int32_t(v % uint64_t(side)), int32_t(v / uint64_t(side))}; };
    // An edge without its reverse lies on the outline of the checked chunks.
    auto outline = [&](const TrnMeshPoint & p, const TrnMeshPoint & q) {
        auto in = [&](int32_t cx, int32_t cy) {
            return cx >= 0 && cy >= 0 && cx < grid.w && cy < grid.h && chosen[size_t(cx + grid.w * cy)];
        };
        // A vertical edge on a chunk border, such as x = 64 from y = 10 to 20, lies between chunks
        // 0 and 1 of row 0. It is outline if either of them is not checked or is outside the grid.
        if (p.x == q.x && p.x % 64 == 0)
            return !in(p.x / 64 - 1, std::min(p.y, q.y) / 64) || !in(p.x / 64, std::min(p.y, q.y) / 64);
        if (p.y == q.y && p.y % 64 == 0)
            return !in(std::min(p.x, q.x) / 64, p.y / 64 - 1) || !in(std::min(p.x, q.x) / 64, p.y / 64);
        // An edge off the chunk borders must have a triangle on both sides.
        return false;
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        const TrnMeshPoint p = at(edges[i] >> 32), q = at(edges[i] & 0xFFFFFFFFu);
        const std::string name = "edge (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")-(" +
                                 std::to_string(q.x) + "," + std::to_string(q.y) + ")";
        if (i + 1 < edges.size() && edges[i + 1] == edges[i])
            fault(name + " used twice the same way");
        // Swaps the two halves, which gives the same edge seen from the triangle on its other
        // side.
        const uint64_t reverse = (edges[i] & 0xFFFFFFFFu) << 32 | edges[i] >> 32;
        if (!std::binary_search(edges.begin(), edges.end(), reverse) && !outline(p, q))
            fault(name + " has no triangle on its other side");
        // Every vertex lies on the 2-unit lattice: walk the edge's inner lattice points.
        const int32_t dx = q.x - p.x, dy = q.y - p.y, n = std::max(std::abs(dx), std::abs(dy)) / 2;
        // From 0,0 to 8,8 there are n = 4 steps, and the points 2,2, 4,4 and 6,6 are looked up. An
        // edge without length has n = 0 and never enters the loop, so there is no division by
        // zero.
        for (int32_t k = 1; k < n; ++k) {
            if (vertices[point({p.x + dx / n * k, p.y + dy / n * k})])
                fault(name + " has a vertex inside it");
        }
    }
    return checked;
}

// Picks every chunk that is present and triangulated.
inline uint32_t TrnMeshCheckConforming(const ITerrain::CTerrain * terrain, const std::string & where) {
    return TrnMeshCheckConforming(terrain, where, [](const ITerrain::Chunk *) { return true; });
}
