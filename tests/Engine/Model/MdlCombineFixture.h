// Part geometries and composite files built in memory in the layout the loader gives them, for
// the combining tests, the mutation run and the bench.
#pragma once
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlCombine.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t MDL_TEST_PART_CODE = GR_FVF_POSITION | GR_FVF_MATRIX_INDEX | GR_FVF_NORMAL | GR_FVF_TEX0;
// Parts and the composite file both take these by default, so a test breaks the match by changing
// one side; a part whose value differs is left out.
constexpr uint32_t MDL_TEST_SIGNATURE = 0x51, MDL_TEST_VIS_SIGNATURE = 0x52;

struct MdlTestVertex {
    float    position[3];
    uint32_t matrix;
    float    normal[3];
    float    uv[2];
};
// 12 + 4 + 12 + 8 bytes with no padding. The vertices are copied as raw bytes and read back with
// this stride.
static_assert(sizeof(MdlTestVertex) == 36);

struct MdlTestPartMesh {
    uint32_t                   entry = 0;
    uint32_t                   code = MDL_TEST_PART_CODE;
    std::vector<MdlTestVertex> vertices;
    std::vector<std::vector<uint32_t>> groups;  // bones of each matrix group
    std::vector<uint16_t>      indices;
    std::vector<std::pair<uint32_t, uint64_t>> seams;  // (vertex, key)
};

// `keys` runs parallel to `emitters`: the builder reads keys[k] for emitter k, so both need the
// same length.
struct MdlTestCloud {
    int32_t  bone = 0;
    uint32_t entry = 0;
    std::vector<std::pair<uint32_t, std::array<float, 3>>> emitters;  // (bone, offset) in ordinal order
    std::vector<uint32_t> keys;  // each emitter's stored link key (the part's sort order)
};

// One texture entry is built per element of `slots`; `stageValues` and `stageFlags` are read at
// the same positions and must be at least as long.
struct MdlTestPart {
    std::wstring name = L"part";
    uint32_t     signature = MDL_TEST_SIGNATURE, visSignature = MDL_TEST_VIS_SIGNATURE;
    uint32_t     geometryFlags = 0x1000;
    std::vector<uint32_t> slots = {6, 6};  // texture-slot code of each entry's one stage (6: none)
    std::vector<uint32_t> stageValues = {0, 0};
    std::vector<uint32_t> stageFlags = {0, 0};
    std::vector<MdlTestPartMesh> meshes;
    std::vector<MdlTestCloud> clouds;
    std::vector<std::vector<MdlVisItem>> visGroups;
    uint32_t lights = 0, lightning = 0, streaks = 0;
};

// Appends the object's bytes with no alignment or padding between items. Growth can move the
// buffer, so the builders record offsets into `out` and not pointers. T must be trivially
// copyable.
template <typename T>
void MdlTestPutBytes(std::vector<uint8_t> & out, const T & value) {
    const auto * bytes = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Writes one packed buffer in order: 84 zero bytes, the meshes, the cloud records, the emitters,
// the visibility groups. An item's offset is the buffer size just before it is appended, so the
// order of the steps sets the layout.
inline std::unique_ptr<ModelGeometry> MdlTestPartGeometry(const MdlTestPart & p) {
    auto g = std::make_unique<ModelGeometry>(p.name.c_str());
    g->value12 = p.signature;
    g->value16 = p.visSignature;
    g->geometryFlags = p.geometryFlags;
    for (uint32_t e = 0; e < p.slots.size(); ++e) {
        g->textures.push_back({0, 0, 1, 0, 0x40000u + e, 0, 0});
        g->stageFlags.push_back(p.stageFlags[e]);
        g->stageSources.push_back(0);
        g->stageValues.push_back({p.stageValues[e], 0});
        g->stageOps.push_back(7);
        g->stageNames.push_back(e);
        g->stageSlots.push_back(p.slots[e]);
        g->textureNames.push_back(L"Tex" + std::to_wstring(e));
    }
    g->data.assign(84, 0);
    for (const MdlTestPartMesh & m : p.meshes) {
        // Bones summed over the groups: {1}, {4}, {3, 5} give 4. The head carries this beside the
        // group count.
        uint32_t slots = 0;
        for (const auto & group : m.groups)
            slots += uint32_t(group.size());
        const MdlMeshHead h{uint16_t(m.entry), 0, uint32_t(m.indices.size()), uint32_t(m.indices.size()),
                            uint32_t(m.indices.size()), uint32_t(m.vertices.size()), m.code,
                            uint32_t(m.groups.size()), slots, uint32_t(m.seams.size())};
        // Taken before the head is appended, so the offset points at the head.
        g->meshes.push_back(uint32_t(g->data.size()));
        MdlTestPutBytes(g->data, h);
        for (uint16_t i : m.indices)
            MdlTestPutBytes(g->data, i);
        // The full 36 bytes go in, then the buffer is resized to the size the code asks for. A
        // smaller code cuts bytes off the vertex's end, whichever field its bit names; a larger
        // one adds zeros. Changing `code` alone therefore still gives a mesh with the right
        // stride.
        for (const MdlTestVertex & v : m.vertices) {
            MdlTestPutBytes(g->data, v);
            g->data.resize(g->data.size() - sizeof(v) + GrFvfGetVertexSize(m.code));
        }
        // The sizes of all groups come first, then their bones in one run: {1}, {4}, {3, 5} is
        // stored as 1, 1, 2, then 1, 4, 3, 5.
        for (const auto & group : m.groups)
            MdlTestPutBytes(g->data, uint32_t(group.size()));
        for (const auto & group : m.groups)
            for (uint32_t bone : group)
                MdlTestPutBytes(g->data, bone);
        // The 64-bit key is stored low word first: 0x1234567890 becomes 0x34567890 and 0x12.
        for (const auto & [vertex, key] : m.seams)
            MdlTestPutBytes(g->data, MdlSeamItem{uint16_t(vertex), 0, uint32_t(key), uint32_t(key >> 32)});
    }
    if (!p.clouds.empty()) {
        g->clouds = uint32_t(g->data.size());
        std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> sorted;  // key, (cloud, ordinal)
        std::vector<MdlEmitter> emitters;
        // The cloud records go in together and the emitters are only collected here, so that the
        // emitters form one run behind the last record.
        for (uint32_t c = 0; c < p.clouds.size(); ++c) {
            MdlCloud r{};
            r.bone = p.clouds[c].bone;
            r.material = p.clouds[c].entry;
            r.lifeMinimum = r.lifeMaximum = 1;
            r.emitterCount = uint32_t(p.clouds[c].emitters.size());
            MdlTestPutBytes(g->data, r);
            for (uint32_t k = 0; k < p.clouds[c].emitters.size(); ++k)
                sorted.push_back({p.clouds[c].keys[k], {c, k}});
        }
        // Emitters lie in key order across all clouds, and equal keys keep cloud and ordinal
        // order. Keys {1, 3}, {2}, {0} of three clouds give the clouds 2, 0, 1, 0 with ordinals 0,
        // 0, 0, 1.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto & a, const auto & b) { return a.first < b.first; });
        for (const auto & [key, at] : sorted) {
            MdlEmitter e{};
            const auto & [bone, offset] = p.clouds[at.first].emitters[at.second];
            // The emitter's data begins with the bone, followed by the three offset floats; the
            // tests read both back from these places.
            std::memcpy(e.data, &bone, 4);
            std::memcpy(e.data + 4, offset.data(), 12);
            e.linkKey = key;
            e.interval = 1;
            e.mass[0] = e.mass[1] = 1;
            MdlTestPutBytes(g->data, e);
            g->emitterClouds.push_back(at.first);
            g->emitterOrdinals.push_back(at.second);
        }
        g->cloudCount = uint32_t(p.clouds.size());
        g->emitterCount = uint32_t(sorted.size());
    }
    // An empty group still writes its zero count, so later groups keep their numbers.
    for (const auto & items : p.visGroups) {
        g->visGroups.push_back(uint32_t(g->data.size()));
        MdlTestPutBytes(g->data, uint32_t(items.size()));
        for (const MdlVisItem & item : items)
            MdlTestPutBytes(g->data, item);
    }
    g->lights.resize(p.lights);
    g->lightningCount = p.lightning;
    g->streakCount = p.streaks;
    return g;
}

// A quad of four vertices on one matrix group of `bones`, at height z, u from `u0`.
inline MdlTestPartMesh MdlTestQuad(uint32_t entry, std::vector<uint32_t> bones, float z, float u0 = 0) {
    MdlTestPartMesh m;
    m.entry = entry;
    // Bit 0 of i gives x and bit 1 gives y: (0,0), (1,0), (0,1), (1,1). Vertex 1 is thus the
    // corner at x = 1, y = 0.
    for (uint32_t i = 0; i < 4; ++i)
        m.vertices.push_back({{float(i & 1), float(i >> 1), z}, 0, {0, 0, 1}, {u0 + float(i & 1), float(i >> 1)}});
    m.groups = {std::move(bones)};
    // Two triangles with the same winding that share the edge between vertices 1 and 2.
    m.indices = {0, 1, 2, 1, 3, 2};
    return m;
}

// A composite file: bones with their 1-based parents (0 for a root), link locations (key, bone,
// visibility group), visibility groups and the given deformer records (sequence id, bones from 1).
struct MdlTestComposite {
    std::vector<uint32_t> parents;
    std::vector<std::array<uint32_t, 3>> links;
    uint32_t visGroups = 2;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> deformers;
};

// Bones, links, deformers and sequences are appended without clearing, so `f` must be a new file.
// `parts` isn't touched, so files added there beforehand stay.
inline void MdlTestFillFile(ModelFile * f, const MdlTestComposite & c) {
    f->modelSignature = MDL_TEST_SIGNATURE;
    f->visSignature = MDL_TEST_VIS_SIGNATURE;
    f->recordFlags = MDL_FILE_COMPOSITE;
    f->data.assign(4, 0);
    for (uint32_t b = 0; b < c.parents.size(); ++b) {
        ModelBoneTrack t{};
        t.head.words[0] = 0x3f800000u;  // pivot x 1.0
        t.head.words[3] = c.parents[b] | 0x40000000u | 0x4000000u;  // faces the camera; a light
        // The bone's original number, by which a test can tell which tracks were kept after the
        // skeleton is pruned.
        t.keys = b;
        f->boneTracks.push_back(t);
    }
    for (const auto & [key, bone, vis] : c.links) {
        MdlLinkLocation l{key, {}};
        // Three offset words (x is 2.0 as a float), then the bone and the visibility group.
        const uint32_t words[5] = {0x40000000u, 0, 0, bone, vis};
        std::memcpy(l.data, words, 20);
        f->links.push_back(l);
    }
    f->visTracks.assign(c.visGroups, 0);
    for (const auto & [id, bones] : c.deformers) {
        f->deformers.push_back(uint32_t(f->data.size()));
        MdlTestPutBytes(f->data, MdlDeformerHead{0, id, 0, uint32_t(bones.size())});
        for (uint32_t b : bones)
            MdlTestPutBytes(f->data, b);
    }
    f->sequences.push_back({});
}
