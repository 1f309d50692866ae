// Where the parts of a loaded cloth record lie (offsets from the record's start), for the
// bone numbers that combining renumbers and for copying the record whole.
#pragma once
#include "Engine/Model/MdlFormat.h"

#include <cstring>

namespace MdlCombine {

struct ClothLayout {
    uint32_t groupCount, boneCount, colliderCount;
    size_t   groupSizes, boneNumbers, colliders, size;
};

inline ClothLayout ClothLayoutOf(const uint8_t * record) {
    MdlClothHead h;
    std::memcpy(&h, record, sizeof(h));
    const MdlClothHeadCommon & c = h.common;
    const size_t v = c.vertexCount, sim = h.simVertexCount;
    const size_t bindings = c.flags & MDL_CLOTH_ALL_BINDINGS ? v : h.pinnedCount;
    const size_t attached = sim ? v - sim : 0;
    ClothLayout l{c.words1, c.words2, h.colliderCount, sizeof(h), 0, 0, 0};
    l.boneNumbers = l.groupSizes + size_t(c.words1) * 4;
    l.colliders = l.boneNumbers + size_t(c.words2) * 4 + bindings * 4 + v * (12 + 8 * size_t(c.texSets)) +
                  size_t(c.indexCount) * 2;
    l.size = l.colliders + size_t(h.colliderCount) * MDL_CLOTH_COLLIDER_BYTES + size_t(h.weightCount) * 4 +
             size_t(h.fullConstraintCount) * 8 + size_t(h.simConstraintCount) * 8 + size_t(h.simIndexCount) * 2 +
             attached * 12 + attached * 6;
    return l;
}

}  // namespace MdlCombine
