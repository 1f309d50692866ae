// Level-of-detail selection of a chunk: the tolerance scale, the corner tolerances, which squares
// of the chunk's quadtree are split, and the per-chunk error and lowest-point tables it reads.
#pragma once
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnUpdateState.h"

#include <vector>

// The tolerance multiplier (at least 0.1); with a terrain, its chunks are classified again.
void  TrnSetLodScale(ITerrain::CTerrain * terrain, float scale);
float TrnLodRecipScale();

// The texture level for a gap (already scaled) and a texture quality mode.
int32_t TrnTextureLevel(float gap, uint32_t quality);
// North-west, north-east, south-west, south-east.
void TrnCornerTolerances(const ITerrain::Chunk * chunk, const Vec3 & viewer, float out[4]);
// Chooses box A's splits; a changed chunk, and the neighbours its new splits touch, join the list.
void TrnChunkLodSelect(ITerrain::Chunk * chunk, const Vec3 & viewer, std::vector<TrnChunkPos> * decimateList);

// The roughness byte and the lowest vertex of every quadtree node, from the map's heights.
void TrnChunkNodeErrors(const ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);
void TrnChunkLowestPoints(const ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);
// The vertex number of node c's lowest height sample.
uint16_t TrnChunkLowest(const ITerrain::Chunk * chunk, uint32_t c);
