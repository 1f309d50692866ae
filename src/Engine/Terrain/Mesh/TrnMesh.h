// A chunk's triangles: each unsplit square of its selection cut along its diagonal and refined,
// bintree fashion, wherever the square across a side is finer, so that neighbours meet without
// cracks, within the chunk and across chunk edges; then the chunk's 16-bit index list.
#pragma once
#include "Engine/Terrain/Terrain.h"

#include <cstdint>
#include <vector>

class CTrnGeoRegion;

// A quadtree node's square in chunk vertex coordinates; nodes 341 and above are single cells.
struct TrnMeshSquare {
    uint32_t x;
    uint32_t y;
    uint32_t size;
    uint32_t bitOffset;  // its first bit in the bintree map
};
TrnMeshSquare TrnMeshSquareOf(uint32_t node);
// Whether local bintree node m of the square exists in the box's bintree map.
inline bool TrnMeshHasNode(const TrnChunkBox * box, const TrnMeshSquare & sq, uint32_t m) {
    const uint32_t bit = sq.bitOffset + m;
    return box->map[TRN_BOX_BIN_BYTE + bit / 8] >> (bit % 8) & 1;
}

// Box A's leaves listed in leaf order, the first four inline, the rest in chain nodes of sixteen.
void     TrnMeshListLeaves(TrnChunkBox * box);
// The listed leaves, inline values then the chain; their number.
uint32_t TrnMeshLeaves(const TrnChunkBox * box, uint16_t out[1024]);

// Decimation phase 0's work on one chunk: every leaf triangulated, the splits that neighbours
// must make recorded in the side lists and the edge list, the deferred splits applied.
void TrnMeshTriangulate(ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);
// Phase 1's work on one edge list entry: r's side list for that side forced into its neighbour.
// False when the neighbour is absent or not triangulated yet.
bool TrnMeshApplySideList(ITerrain::CTerrain * terrain, ITerrain::Chunk * r, uint32_t side);
// Phase 2's work: the chunk's pending index list from box A (4096 for a near chunk, no list).
void TrnMeshIndexList(ITerrain::Chunk * chunk);

// Lowers *altitude to the lowest point of the chunk's drawn triangles under the disc (centre x and
// y, radius at least 1); true when any touched it. Scratch blocks 0 and 1 hold the node stacks.
bool TrnMeshChunkAltitude(const ITerrain::CTerrain * terrain, const ITerrain::Chunk * chunk, const Vec3 & centre,
                          float radius, float * altitude);

// Visits the triangles of a box's leaves: leaf by leaf, each leaf's bintree depth first. The
// corners are chunk vertex coordinates (apex, left, right).
struct TrnMeshCorner {
    uint8_t x;
    uint8_t y;
};
using TrnMeshTriangleProc = void (*)(void * context, const TrnMeshCorner corners[3]);
// Bintree triangle m of the square: its apex, left and right corners.
void TrnMeshTriangleCorners(const TrnMeshSquare & sq, uint32_t m, TrnMeshCorner out[3]);
void TrnMeshWalkLeaf(const TrnChunkBox * box, uint32_t leaf, TrnMeshTriangleProc proc, void * context);

// The drawn leaf triangle of a box under a chunk-local point (world units east and south of the
// chunk's north-west corner, 0 to 3072); a point on an edge lies in every triangle that has it.
struct TrnMeshPlace {
    uint32_t      leaf;
    uint32_t      triangle;  // in the leaf's bintree
    TrnMeshCorner corners[3];
};
TrnMeshPlace TrnMeshLocate(const TrnChunkBox * box, float x, float y);
// The same test for one triangle's corners.
bool TrnMeshContains(const TrnMeshCorner corners[3], float x, float y);

// Appends the triangles of chunk (cx, cy) under the region, three world positions each: with a
// built chunk its drawn leaf triangles that pass, descending only where squares and triangles
// pass; without one every cell of the passing one-cell squares (TL, TR, BL and BR, TR, BL).
// False, the triangles so far kept, when the next would take `out` beyond `limit` vertices.
bool TrnMeshGather(const ITerrain::CTerrain * terrain, int32_t cx, int32_t cy, const ITerrain::Chunk * chunk,
                   const CTrnGeoRegion & region, TArray<Vec3> * out, uint32_t limit);

// A terrain vertex's unnormalised normal; a neighbour beyond the terrain is the vertex itself.
void TrnMeshVertexNormal(const ITerrain::CTerrain * terrain, uint32_t x, uint32_t y, float out[3]);
// The normal form's 1089 vertices in vertex-map order into the update state's staging, unless it
// holds the chunk already.
void TrnMeshStageNormal(ITerrain::CTerrain * terrain, const ITerrain::Chunk * chunk);
// The near form's 4096 vertices, four a cell, into a new near staging.
void TrnMeshStageNear(ITerrain::CTerrain * terrain, const ITerrain::Chunk * chunk);
// The chunk's new geoset from the form its build staged; a near staging is freed.
void TrnMeshMakeGeoset(ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);
// The waiting geoset, material and index list into the chunk's draw model; in the texture set's
// debug mode, with its share of the one map-wide texture.
void TrnMeshCommit(const ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);
// A material of one 4 x 4 colour (texture operation 7), in the given sort order (0: chosen).
HandleRec * TrnMeshSolidMaterial(uint32_t argb, uint32_t materialFlags, uint32_t sortOrder = 0);
// The chunk's debug border model made while the terrain's debug display is on, closed while it is off.
void TrnMeshBorderUpdate(const ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);

#ifdef OV_DEV
// Development seam for the geometry's tests: a solid material of the form's colour for each new
// geoset, until the texture task's material replaces it (on by default; the -devmap view turns it off).
constexpr uint32_t TRN_DEV_SOLID_NEAR = 0xFFB08850;
constexpr uint32_t TRN_DEV_SOLID_NORMAL = 0xFF4E8A3C;
void TrnDevSetSolidMaterials(bool on);
void TrnDevSolidMaterial(ITerrain::Chunk * chunk);

// Development seam: the triangles the chunk's active box describes, three corners each, in the
// leaf order of its quadtree.
void TrnDevChunkTriangles(const ITerrain::Chunk * chunk, std::vector<TrnMeshCorner> * out);
#endif
