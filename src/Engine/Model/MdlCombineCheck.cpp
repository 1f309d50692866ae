// The rules a part must keep to be combined. Parts come from the archive, so a part that breaks
// one is left out rather than trusted: no part data may reach an assertion further on.
#include "Engine/Model/MdlCombineCloth.h"
#include "Engine/Model/MdlCombineData.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/MdlMeshLayout.h"

#include <cstring>

namespace MdlCombine {

namespace {

// Decides whether a part may be combined, by walking its loaded records and returning a short
// reason at the first broken rule, or null when there is none. PartFault is the way in: it turns
// away lights, lightning and streaks, then checks visibility objects, meshes with their material
// entries, cloth and clouds. The checks only read the part and the model file, whose bone track
// count bounds the bone numbers. Gathering later uses visibility indices without testing them, so
// the limits have to be checked here first.
constexpr uint32_t VIS_MESH = 0, VIS_LIGHT = 1, VIS_CLOUD = 2, VIS_CLOTH = 4;
constexpr uint32_t NEEDED_CODE = GR_FVF_POSITION | GR_FVF_MATRIX_INDEX | GR_FVF_NORMAL;

const char * MeshFault(const ModelGeometry * p, uint32_t offset, uint32_t bones) {
    const MdlMeshLayout l = MeshLayoutOf(p->data.data() + offset);
    const MdlMeshHead & h = l.head;
    // Position, matrix index and normal must all be present, so the masked code is compared with
    // the whole mask and not with zero. A colour component refuses the mesh.
    if ((h.vertexCode & NEEDED_CODE) != NEEDED_CODE || (h.vertexCode & GR_FVF_COLOUR))
        return "vertex code";
    uint32_t members = 0;
    for (uint32_t i = 0; i < h.groupCount; ++i) {
        const uint32_t n = MdlWordAt(l.groups + 4 * i);
        if (n < 1 || n > MAX_SET_BONES)
            return "matrix groups";
        // The group sizes must add up to the slot count, because the slots are one run shared out
        // group by group. Groups of 2 and 3 need exactly 5 slots.
        members += n;
    }
    if (members != h.slotCount)
        return "matrix groups";
    for (uint32_t i = 0; i < h.slotCount; ++i)
        if (MdlWordAt(l.slots + 4 * i) >= bones)
            return "bone number";
    // The seam walk must meet every item once, in vertex order.
    int64_t previous = -1;
    // The low 16 bits of an item's first word are its vertex, and they must rise strictly.
    // Starting from -1 lets vertex 0 come first, while 3 followed by 3 is refused.
    for (uint32_t i = 0; i < h.seamCount; ++i) {
        const int64_t vertex = MdlWordAt(l.seams + i * sizeof(MdlSeamItem)) & 0xffff;
        if (vertex <= previous)
            return "seam walk";
        previous = vertex;
    }
    return nullptr;
}

// The stages of a texture entry or the stage references of a material entry.
const char * EntryFault(const ModelGeometry * p, uint32_t entry) {
    // Entries number the textures first and the materials after them, so an entry at or past the
    // texture count passes without a stage check.
    if (entry < p->textures.size()) {
        const uint32_t stage = FirstStage(p, entry);
        if (p->textures[entry].stageCount > MAX_STAGES)
            return "stage count";
        // A nonzero first stage value is accepted only on a projected stage.
        for (uint32_t s = stage; s < stage + p->textures[entry].stageCount; ++s)
            if (p->stageValues[s][0] && !(p->stageFlags[s] & STAGE_PROJECTED))
                return "stage value";
    }
    return nullptr;
}

// Applies the mesh rules for group sizes and bone numbers to a cloth record, then checks its
// colliders' bones and its material entry. The offsets from ClothLayoutOf count from the record's
// start, hence the additions to at.
const char * ClothFault(const ModelGeometry * p, uint32_t offset, uint32_t bones) {
    const ClothLayout l = ClothLayoutOf(p->data.data() + offset);
    const uint8_t * at = p->data.data() + offset;
    uint32_t members = 0;
    for (uint32_t i = 0; i < l.groupCount; ++i) {
        const uint32_t n = MdlWordAt(at + l.groupSizes + 4 * i);
        if (n < 1 || n > MAX_SET_BONES)
            return "cloth bone group";
        members += n;
    }
    if (members != l.boneCount)
        return "cloth bone groups";
    for (uint32_t i = 0; i < l.boneCount; ++i)
        if (MdlWordAt(at + l.boneNumbers + 4 * i) >= bones)
            return "bone number";
    for (uint32_t i = 0; i < l.colliderCount; ++i)
        if (MdlWordAt(at + l.colliders + i * MDL_CLOTH_COLLIDER_BYTES) >= bones)
            return "bone number";
    return EntryFault(p, MdlWordAt(at + offsetof(MdlClothHeadCommon, material)));
}

const char * CloudFault(const ModelGeometry * p, uint32_t bones) {
    const uint8_t * clouds = p->data.data() + p->clouds;
    for (uint32_t i = 0; i < p->cloudCount; ++i) {
        MdlCloud c;
        std::memcpy(&c, clouds + i * sizeof(MdlCloud), sizeof(c));
        if (c.bone >= int32_t(bones) || c.lifeMinimum < 0)
            return "cloud";
        if (const char * fault = EntryFault(p, c.material))
            return fault;
    }
    // The emitters follow directly after the last cloud record.
    const uint8_t * emitters = clouds + size_t(p->cloudCount) * sizeof(MdlCloud);
    for (uint32_t e = 0; e < p->emitterCount; ++e)
        if (MdlWordAt(emitters + e * sizeof(MdlEmitter)) >= bones)
            return "emitter bone";
    return nullptr;
}

const char * VisibilityFault(const ModelGeometry * p, const ModelFile * f) {
    // Each visibility group needs a track of the model, so a model with 2 tracks takes at most 2
    // groups.
    if (p->visGroups.size() > f->visTracks.size())
        return "more visibility groups than the model has visibility tracks";
    for (uint32_t offset : p->visGroups) {
        const uint32_t count = MdlWordAt(p->data.data() + offset);
        for (uint32_t i = 0; i < count; ++i) {
            MdlVisItem item;
            std::memcpy(&item, p->data.data() + offset + 4 + i * sizeof(item), sizeof(item));
            // The index is tested against the table its kind selects. CGatherer writes through the
            // same index with no test of its own.
            const bool outside = (item.kind == VIS_MESH && item.index >= p->meshes.size()) ||
                                 (item.kind == VIS_CLOUD && item.index >= p->cloudCount) ||
                                 (item.kind == VIS_CLOTH && item.index >= p->cloth.size());
            if (item.kind == VIS_LIGHT || item.kind > VIS_CLOTH || outside)
                return "visibility object";
        }
    }
    return nullptr;
}

}  // namespace

// Returns a fixed string for logging or null, and stops at the first fault.
const char * PartFault(const ModelGeometry * p, const ModelFile * f) {
    const uint32_t bones = uint32_t(f->boneTracks.size());
    if (!p->lights.empty() || p->lightningCount || p->streakCount)
        return "lights, lightning or streaks";
    if (const char * fault = VisibilityFault(p, f))
        return fault;
    for (uint32_t offset : p->meshes) {
        if (const char * fault = MeshFault(p, offset, bones))
            return fault;
        MdlMeshHead h;
        std::memcpy(&h, p->data.data() + offset, sizeof(h));
        if (const char * fault = EntryFault(p, h.value))
            return fault;
    }
    for (uint32_t offset : p->cloth)
        if (const char * fault = ClothFault(p, offset, bones))
            return fault;
    return CloudFault(p, bones);
}

}  // namespace MdlCombine
