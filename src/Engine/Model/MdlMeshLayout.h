// Where the arrays of a loaded mesh record lie: the index lists of the three levels (a level
// whose count repeats the one above shares its list), the vertices, the matrix groups' bone
// counts, their bone numbers and the seam items.
#pragma once
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlFormat.h"

#include <cstring>

struct MdlMeshLayout {
    MdlMeshHead     head;
    uint32_t        vertexSize;
    const uint8_t * indices[3];
    const uint8_t * vertices;
    const uint8_t * groups;
    const uint8_t * slots;
    const uint8_t * seams;
};

inline MdlMeshLayout MeshLayoutOf(const uint8_t * record) {
    MdlMeshLayout l{};
    std::memcpy(&l.head, record, sizeof(l.head));
    const MdlMeshHead & h = l.head;
    l.vertexSize = GrFvfGetVertexSize(GrFvfCode(h.vertexCode));
    const uint8_t * at = record + sizeof(h);
    const uint32_t counts[3] = {h.indexCount, h.lodIndexCount1, h.lodIndexCount2};
    for (uint32_t level = 0; level < 3; ++level) {
        if (level && counts[level] == counts[level - 1]) {
            l.indices[level] = l.indices[level - 1];
            continue;
        }
        l.indices[level] = at;
        at += size_t(counts[level]) * 2;
    }
    l.vertices = at;
    l.groups = l.vertices + size_t(h.vertexCount) * l.vertexSize;
    l.slots = l.groups + size_t(h.groupCount) * 4;
    l.seams = l.slots + size_t(h.slotCount) * 4;
    return l;
}
