// Mesh adjacency for the reduction: vertices welded within a tolerance, and each triangle edge's
// neighbour found twice, by vertex number and by welded position. Where the two differ the edge
// lies on a seam; where the welded one has none it lies on the boundary.
#pragma once
#include <cstdint>
#include <vector>

struct MeshReduceAdjacency {
    // One entry per index (edges i0->i1, i1->i2, i2->i0): the triangle holding the reversed edge, or -1.
    std::vector<int32_t>  byIndex;
    std::vector<int32_t>  byPosition;
    // Groups of two or more welded vertices: a count, then the members, the most recent first.
    std::vector<uint16_t> groups;
};

// A vertex's position is its first three floats, every `stride` bytes. Returns 1 when some
// directed edge (by welded position) lies in more than one triangle; the first one keeps it.
int MeshReduceBuildAdjacency(uint32_t stride, uint32_t vertexCount, const void * vertices, uint32_t indexCount,
                             const uint16_t indices[], float tolerance, MeshReduceAdjacency * adjacency);
