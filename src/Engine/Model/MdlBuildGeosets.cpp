// The geosets of a geometry, made once and shared by its instances: level 1 from each mesh's
// vertices, levels 2 and 4 as shared geosets over them with fewer indices (or the same handle
// again when the index count does not change).
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlLoadRead.h"

#include <cstring>

namespace IMdlBuildGeosets {

std::vector<uint16_t> Indices(const uint8_t * at, uint32_t count) {
    std::vector<uint16_t> indices(count);
    std::memcpy(indices.data(), at, size_t(count) * 2);
    return indices;
}

std::vector<uint32_t> Words(const uint8_t * at, uint32_t count) {
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), at, size_t(count) * 4);
    return words;
}

}  // namespace IMdlBuildGeosets

void ModelGeometryBuildGeosets(ModelGeometry * g) {
    using namespace IMdlBuildGeosets;
    if (!g->lods.empty() || g->meshes.empty())
        return;
    const size_t n = g->meshes.size();
    g->lods.assign(3 * n, nullptr);
    for (size_t m = 0; m < n; ++m) {
        const uint8_t * at = g->data.data() + g->meshes[m];
        MdlMeshHead h;
        std::memcpy(&h, at, sizeof(h));
        at += sizeof(h);
        const uint32_t counts[3] = {h.indexCount, h.lodIndexCount1, h.lodIndexCount2};
        const uint8_t * indexData[3] = {};
        for (uint32_t level = 0; level < 3; ++level) {
            if (level && counts[level] == counts[level - 1])
                continue;
            indexData[level] = at;
            at += size_t(counts[level]) * 2;
        }
        const auto format = GrFvfCode(h.vertexCode);
        const uint8_t * vertices = at;
        at += size_t(h.vertexCount) * GrFvfGetVertexSize(format);
        const std::vector<uint32_t> groups = Words(at, h.groupCount);
        const std::vector<uint32_t> slots = Words(at + size_t(h.groupCount) * 4, h.slotCount);
        const std::vector<uint16_t> first = Indices(indexData[0], counts[0]);
        HGrGeoset level1 = GrGeosetCreateEx(h.vertexCount, format, vertices, counts[0], first.data(), h.groupCount,
                                            groups.data(), h.slotCount, slots.data(), 0);
        ASSERT(level1);
        g->lods[m] = level1;
        for (uint32_t level = 1; level < 3; ++level) {
            HGrGeoset previous = g->lods[(level - 1) * n + m];
            HGrGeoset made;
            if (!indexData[level]) {
                made = HandleDuplicate(previous);
            } else {
                const std::vector<uint16_t> indices = Indices(indexData[level], counts[level]);
                made = GrGeosetCreateFromGeoset(level1, counts[level], indices.data(), 0);
            }
            ASSERT(made);
            g->lods[level * n + m] = made;
        }
    }
}
