/*
 * Turns the simulated state of a cloth into drawable vertices and indices. GrClothWrite blends the
 * last two steps, moves the result from the simulation's anchor to the palette being drawn, mixes
 * in skinned positions where the cloth asks for them, and hands the arrays to a vertex writer.
 * Writers enter themselves in a registry when constructed and are looked up by texture-set count
 * and normal direction.
 */
#include "Engine/Gr/GrClothInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrMatrix.h"

#include <cstring>
#include <unordered_map>

namespace IGrCloth {

// Keyed by texSets, or 2 x texSets when flipped; a match needs both fields equal.
std::unordered_multimap<uint32_t, const CIGrClothWriter *> & Writers() {
    // Built on first use, so a writer constructed during static initialization finds a live map.
    // The map is finished before that writer is, and so is also destroyed after it.
    static std::unordered_multimap<uint32_t, const CIGrClothWriter *> writers;
    return writers;
}

uint32_t WriterKey(uint32_t texSets, bool flip) {
    // Keys may coincide: two sets unflipped and one set flipped both give 2, which is why lookups
    // compare the fields as well.
    return flip ? texSets * 2 : texSets;
}

// The set count and the flip are template arguments, so the stride and the copy sizes are
// constants in the loop. One set gives 32 bytes per vertex, four give 56. The copies by memcpy ask
// no alignment of the destination.
template <uint32_t SETS, bool FLIP>
class CWriter final : public CIGrClothWriter {
public:
    CWriter() : CIGrClothWriter(SETS, FLIP) {}

    void Write(void * destination, const Vec3 positions[], const Vec3 normals[], const float texCoords[],
               uint32_t count) const override {
        auto * out = static_cast<uint8_t *>(destination);
        for (uint32_t i = 0; i < count; ++i) {
            const Vec3 n = FLIP ? Vec3MulScalar(normals[i], -1) : normals[i];
            std::memcpy(out, &positions[i], 12);
            std::memcpy(out + 12, &n, 12);
            std::memcpy(out + 24, texCoords + size_t(i) * SETS * 2, SETS * 8);
            out += 24 + SETS * 8;
        }
    }
};

// Constructing these objects is what registers them; the lookup finds one to four texture sets
// through them.
const CWriter<1, false> g_writer1;
const CWriter<2, false> g_writer2;
const CWriter<3, false> g_writer3;
const CWriter<4, false> g_writer4;
const CWriter<1, true>  g_writer1Flip;
const CWriter<2, true>  g_writer2Flip;
const CWriter<3, true>  g_writer3Flip;
const CWriter<4, true>  g_writer4Flip;

// Grown to the largest particle count drawn, never shrunk.
std::vector<Vec3> g_positions;
std::vector<Vec3> g_normals;
std::vector<Vec3> g_skinned;

Vec3 Lerp(const Vec3 & a, const Vec3 & b, float h) {
    return Vec3Add(a, Vec3MulScalar(Vec3Sub(b, a), h));
}

} // namespace IGrCloth

CIGrClothWriter::CIGrClothWriter(uint32_t sets, bool flipped) : texSets(sets), flip(flipped) {
    IGrCloth::Writers().emplace(IGrCloth::WriterKey(sets, flipped), this);
}

CIGrClothWriter::~CIGrClothWriter() {
    auto range = IGrCloth::Writers().equal_range(IGrCloth::WriterKey(texSets, flip));
    // Another writer may share the key, so only the entry pointing at this object is erased.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
            IGrCloth::Writers().erase(it);
            break;
        }
}

const CIGrClothWriter * GrClothFindWriter(uint32_t texSets, bool flip) {
    auto range = IGrCloth::Writers().equal_range(IGrCloth::WriterKey(texSets, flip));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->texSets == texSets && it->second->flip == flip)
            return it->second;
    return nullptr;
}

void GrClothOutputVertices(HGrCloth handle, uint32_t vertexCount, void * vertices, GrFvfCode code,
                           uint32_t indexCount, uint16_t indices[], const GrMatrix4x3 palette[],
                           uint32_t paletteCount, bool * transformed) {
    GrClothWrite(*GrClothFromHandle(handle), vertexCount, vertices, code, indexCount, indices, palette, paletteCount,
                 transformed);
}

void GrClothWrite(const CIGrCloth & cloth, uint32_t vertexCount, void * vertices, GrFvfCode code,
                  uint32_t indexCount, uint16_t indices[], const GrMatrix4x3 palette[], uint32_t paletteCount,
                  bool * transformed) {
    using namespace IGrCloth;
    const Level & level = cloth.levels[cloth.level];
    const uint32_t d = level.count;
    const uint32_t m = cloth.pinned;
    ASSERT(code == cloth.format);
    ASSERT(indexCount == cloth.indices[cloth.level].size());
    ASSERT(vertexCount == d * (cloth.doubleSided ? 2 : 1));
    ASSERT(d <= cloth.counts[0]);
    ASSERT(cloth.normals.size() == d && cloth.previousNormals.size() == d);
    ASSERT(paletteCount > 0);
    *transformed = true;

    // Drawing runs one step behind: h grows from 0 after a step to 1 when the next is due.
    const float h = 1 - cloth.accumulator / STEP;
    GrMatrix4x3 interpolated;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            interpolated.m[r][c] = cloth.previousAnchor.m[r][c] +
                                   h * (cloth.anchor.m[r][c] - cloth.previousAnchor.m[r][c]);
    interpolated.flags = cloth.anchor.flags | cloth.previousAnchor.flags;
    // The inverse takes simulated points out of the blended anchor's frame; combined with palette
    // entry 0 it places them at the pose now drawn, not at the one last simulated.
    GrMatrixInvert(&interpolated);
    GrMatrix4x3 shape;
    GrMatrixMultiplyInto(&shape, palette[0], interpolated);

    // These buffers are shared by every cloth, so two calls must not run at the same time. Their
    // contents matter only within one call.
    if (g_positions.size() < d) {
        g_positions.resize(d);
        g_normals.resize(d);
        g_skinned.resize(d);
    }
    ASSERT(cloth.groups.size() >= m);
    // Pinned particles skip the simulation and are skinned directly, so they stay on the skeleton
    // exactly. Level 1 can use the same groups and rest places because its particles are the first
    // ones of level 0.
    for (uint32_t i = 0; i < m; ++i) {
        ASSERT(cloth.groups[i] < paletteCount);
        g_skinned[i] = GrMatrixApplyPoint(palette[cloth.groups[i]], cloth.rest[i]);
        g_positions[i] = g_skinned[i];
    }
    const bool rigid = (cloth.flags & GR_CLOTH_GROUP_PER_PARTICLE) != 0;
    if (rigid)
        ASSERT(cloth.groups.size() >= d && cloth.rigidity.size() == cloth.counts[0] - m);
    for (uint32_t i = m; i < d; ++i) {
        const Vec3 sim = GrMatrixApplyPoint(shape, Lerp(level.previous[i], level.current[i], h));
        if (!rigid) {
            g_positions[i] = sim;
            continue;
        }
        ASSERT(cloth.groups[i] < paletteCount);
        g_skinned[i] = GrMatrixApplyPoint(palette[cloth.groups[i]], cloth.rest[i]);
        // Rigidity is stored for free particles only, hence the offset by m. A weight of 0.25
        // moves the particle a quarter of the way from its simulated to its skinned place.
        g_positions[i] = Lerp(sim, g_skinned[i], cloth.rigidity[i - m]);
    }
    for (uint32_t i = 0; i < d; ++i) {
        // Only level 0 blends its normals between steps; level 1 uses the latest ones.
        const Vec3 normal = cloth.level == 0 ? Lerp(cloth.previousNormals[i], cloth.normals[i], h) : cloth.normals[i];
        g_normals[i] = GrMatrixApplyDirection(shape, normal);
    }

    const CIGrClothWriter * front = GrClothFindWriter(cloth.texSets, false);
    ASSERT(front);
    front->Write(vertices, g_positions.data(), g_normals.data(), cloth.texCoords.data(), d);
    if (cloth.doubleSided) {
        const CIGrClothWriter * back = GrClothFindWriter(cloth.texSets, true);
        ASSERT(back);
        // The mirrored copy starts right after the d front vertices: with 100 particles of 32
        // bytes, at byte 3200.
        back->Write(static_cast<uint8_t *>(vertices) + size_t(d) * cloth.vertexSize, g_positions.data(),
                    g_normals.data(), cloth.texCoords.data(), d);
    }
    if (indexCount)
        std::memcpy(indices, cloth.indices[cloth.level].data(), size_t(indexCount) * 2);
}

#ifdef OV_DEV
bool GrClothTestWrite(uint32_t texSets, bool flip, void * destination, const Vec3 positions[], const Vec3 normals[],
                      const float texCoords[], uint32_t count) {
    const CIGrClothWriter * writer = GrClothFindWriter(texSets, flip);
    if (!writer)
        return false;
    writer->Write(destination, positions, normals, texCoords, count);
    return true;
}
#endif
