/*
 * Fills the per-node tables of a chunk from the map's heights: how far the ground departs from two
 * flat triangles, and which vertex is lowest. Both passes use the node numbering and positions
 * from TrnLod() and read the 33 x 33 vertices through ChunkHeights, so the map's last column and
 * row must be filled first. The lowest vertices lie as two-byte numbers at the start of
 * chunk->block, which must exist before they are written.
 */
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

constexpr float STEP = TRN_CHUNK_SIZE / TRN_CHUNK_CELLS;

// Heights of the chunk's vertex (i, j), 0-32 each, from the map.
struct ChunkHeights {
    const TrnMap & map;
    uint32_t       x0;
    uint32_t       y0;
    float operator()(uint32_t i, uint32_t j) const { return *TrnMapHeight(map, x0 + i, y0 + j); }
};

ChunkHeights HeightsOf(const CTerrain * terrain, const Chunk * chunk) {
    ASSERT(chunk->x >= 0 && chunk->y >= 0);
    return {terrain->map, uint32_t(chunk->x) * TRN_CHUNK_CELLS, uint32_t(chunk->y) * TRN_CHUNK_CELLS};
}

void SetLowest(Chunk * chunk, uint32_t c, uint16_t vertex) {
    std::memcpy(chunk->block + 2 * c, &vertex, 2);
}

} // namespace

uint16_t TrnChunkLowest(const Chunk * chunk, uint32_t c) {
    ASSERT(c < TRN_QUAD_NODES && chunk->block);
    uint16_t vertex;
    std::memcpy(&vertex, chunk->block + 2 * c, 2);
    return vertex;
}

void TrnChunkNodeErrors(const CTerrain * terrain, Chunk * chunk) {
    const TrnLodTables & t = TrnLod();
    const ChunkHeights h = HeightsOf(terrain, chunk);
    // Node numbers rise level by level, from size 32 to size 2.
    for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c) {
        const uint32_t s = t.quadSize[c], px = t.quadPos[c].x, py = t.quadPos[c].y;
        const float    w = STEP * float(s);
        const Vec3 nw{0, 0, h(px, py)}, ne{w, 0, h(px + s, py)}, sw{0, -w, h(px, py + s)}, se{w, -w, h(px + s, py + s)};
        Plane upper, lower;
        MathPlaneFromPoints(&upper, nw, ne, sw);
        MathPlaneFromPoints(&lower, sw, ne, se);
        float sum = 0;
        for (uint32_t j = 0; j <= s; ++j)
            for (uint32_t i = 0; i <= s; ++i) {
                // The diagonal from north-east to south-west lies in both planes, so its vertices
                // give the same distance with either one.
                const Plane & plane = i + j <= s ? upper : lower;
                const Vec3 p{STEP * float(i), -STEP * float(j), h(px + i, py + j)};
                const float d = Vec3Dot(plane.normal, p) + plane.d;
                sum += d * d;
            }
        float samples = float((s + 1) * (s + 1));
        // The count divides outside the root, so this is not a root mean square. On a flat size-2
        // square whose centre is raised by 9, sum is 81 and the error is about 4 * 9 / 9 = 4.
        const float error = 4.0f * MathFastSqrt(sum) * MathFastRecip(samples);
        chunk->errors[c] = uint8_t(std::min(MathRoundToUnsigned(std::min(error, 255.0f)), 255u));
    }
}

void TrnChunkLowestPoints(const CTerrain * terrain, Chunk * chunk) {
    const TrnLodTables & t = TrnLod();
    const ChunkHeights h = HeightsOf(terrain, chunk);
    // Nodes 0 to 84 are the 1 + 4 + 16 + 64 squares of sizes 32 to 4; from 85 on come the 256
    // squares of size 2.
    constexpr uint32_t FIRST_SMALLEST = 85;
    float highest = h(0, 0);
    for (uint32_t c = FIRST_SMALLEST; c < TRN_QUAD_NODES; ++c) {
        const uint32_t px = t.quadPos[c].x, py = t.quadPos[c].y;
        float    low = h(px, py);
        uint16_t vertex = t.vertexMap[py][px];
        for (uint32_t j = 0; j <= 2; ++j)
            for (uint32_t i = 0; i <= 2; ++i) {
                const float z = h(px + i, py + j);
                highest = std::max(highest, z);
                // The strict comparison keeps the vertex met first among equal heights.
                if (z < low)
                    low = z, vertex = t.vertexMap[py + j][px + i];
            }
        SetLowest(chunk, c, vertex);
    }
    auto heightOf = [&](uint16_t vertex) { return h(t.vertex[vertex].x, t.vertex[vertex].y); };
    // Children have higher numbers than their parent, so counting down finds all four already set;
    // node 84 reads nodes 337 to 340.
    for (uint32_t c = FIRST_SMALLEST; c-- > 0;) {
        uint16_t vertex = TrnChunkLowest(chunk, 4 * c + 1);
        for (uint32_t k = 2; k <= 4; ++k) {
            const uint16_t other = TrnChunkLowest(chunk, 4 * c + k);
            if (heightOf(other) < heightOf(vertex))
                vertex = other;
        }
        SetLowest(chunk, c, vertex);
    }
    chunk->highest = highest;
    chunk->lowest = heightOf(TrnChunkLowest(chunk, 0));
}
