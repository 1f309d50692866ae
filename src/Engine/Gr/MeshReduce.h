// Mesh reduction by half-edge collapses ordered by a quadric error: each collapse merges one
// vertex into a neighbour, so the result is a new index list over the unchanged vertices. The
// two sides of a seam (the adjacency's weld groups) collapse together and stay closed.
#pragma once
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/MeshReduceAdj.h"

#include <cstdint>
#include <vector>

// The mesh both entry points take; `adjacency` comes from MeshReduceBuildAdjacency on the same mesh.
struct MeshReduceInput {
    GrFvfCode                   format;
    uint32_t                    vertexCount;
    const void *                vertices;
    uint32_t                    indexCount;
    const uint16_t *            indices;
    uint32_t                    lockedCount;
    const uint16_t *            locked;
    const MeshReduceAdjacency * adjacency;
    float                       boundaryWeight;
    float                       seamWeight;
};

// Collapses while the cheapest edge costs less than `maxError`; appends the faces left.
void MeshReduceModel(const MeshReduceInput & mesh, float maxError, std::vector<uint16_t> * output);
// Makes at most (triangles - target) / 2 collapses; appends the faces left.
void MeshReduceCloth(const MeshReduceInput & mesh, uint32_t targetTriangles, std::vector<uint16_t> * output);

#ifdef OV_DEV
// Test seam: what the last call did.
struct MeshReduceStats {
    uint32_t collapses;
    bool     stoppedAtInfinite;  // the cheapest edge left could not be collapsed
    float    stopCost;           // the cheapest cost left, or infinity with none
};
MeshReduceStats MeshReduceTestStats();
#endif
