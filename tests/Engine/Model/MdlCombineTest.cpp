// Combining part geometries into a composite: the cases read back from the combined geometry
// and file (meshes, bone sets, welded seams, the pruned skeleton with its rebuilt bone and
// deformer records, link locations, clouds, dropped slots), parts left out for each broken rule,
// results past the format's limits, and seeded damaged part sets.
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlBuffers.h"
#include "Engine/Model/MdlCombineFixture.h"
#include "Engine/Model/MdlLoadRead.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Bones 0-7 in walk order: 1 and 2 under 0; 3, 4 and 5 under 2; 7 under the second root 6.
const std::vector<uint32_t> SKELETON = {0, 1, 1, 3, 3, 3, 0, 7};
// Wider than 32 bits, so both stored key words are nonzero.
constexpr uint64_t SEAM_KEY = 0x1234567890ull;
// Marks a texture slot as filled. It points at no object, so it may be compared with null but not
// dereferenced.
HandleRec * const FILLED = reinterpret_cast<HandleRec *>(uintptr_t(0x10));

// Holds the output of one combine and reads it back. The accessors copy records out of the byte
// buffer with memcpy, since packed data gives no alignment, and they check no ranges: a test has
// to know that the mesh, group or link exists.
struct Combined {
    std::unique_ptr<ModelGeometry> geometry = std::make_unique<ModelGeometry>(L"");
    ModelFile                      file{L"composite"};
    std::vector<uint32_t>          out;
    bool                           ok = false;

    // Deletes the animation files a test added with new. The list is cleared because `file` is
    // destroyed after this body and must not see the dangling pointers.
    ~Combined() {
        for (ModelFile * part : file.parts)
            delete part;
        file.parts.clear();
    }
    MdlMeshHead Mesh(size_t i) const {
        MdlMeshHead h;
        std::memcpy(&h, geometry->data.data() + geometry->meshes[i], sizeof(h));
        return h;
    }
    // The indices start here, followed by the vertices, the group sizes and the group bones. The
    // pointer holds only while the geometry's data isn't resized.
    const uint8_t * MeshBody(size_t i) const { return geometry->data.data() + geometry->meshes[i] + sizeof(MdlMeshHead); }
    // Steps over the 16-bit indices, then by 36 bytes per vertex: with 12 indices, vertex 4 is at
    // 24 + 144 = 168. This fits only meshes with the fixture's default vertex code.
    MdlTestVertex Vertex(size_t mesh, uint32_t v) const {
        const MdlMeshHead h = Mesh(mesh);
        MdlTestVertex out;
        std::memcpy(&out, MeshBody(mesh) + size_t(h.indexCount) * 2 + size_t(v) * sizeof(out), sizeof(out));
        return out;
    }
    uint16_t Index(size_t mesh, uint32_t i) const {
        uint16_t out;
        std::memcpy(&out, MeshBody(mesh) + 2 * i, 2);
        return out;
    }
    // The bone counts and deforming numbers of each bone set of the mesh.
    std::vector<std::vector<uint32_t>> Sets(size_t mesh) const {
        const MdlMeshHead h = Mesh(mesh);
        const uint8_t * groups = MeshBody(mesh) + size_t(h.indexCount) * 2 + size_t(h.vertexCount) * sizeof(MdlTestVertex);
        const uint8_t * slots = groups + size_t(h.groupCount) * 4;
        std::vector<std::vector<uint32_t>> sets;
        // `s` runs on across the sets because their bones lie in one list: sizes 1, 2 and slots 0,
        // 0, 1 read as {0} and {0, 1}.
        for (uint32_t k = 0, s = 0; k < h.groupCount; ++k) {
            sets.emplace_back();
            for (uint32_t b = 0; b < MdlWordAt(groups + 4 * k); ++b, ++s)
                sets.back().push_back(MdlWordAt(slots + 4 * s));
        }
        return sets;
    }
    // A group is its item count in one word, then the items.
    std::vector<MdlVisItem> Vis(size_t group) const {
        const uint8_t * at = geometry->data.data() + geometry->visGroups[group];
        std::vector<MdlVisItem> items(MdlWordAt(at));
        std::memcpy(items.data(), at + 4, items.size() * sizeof(MdlVisItem));
        return items;
    }
    MdlCloud Cloud(uint32_t i) const {
        MdlCloud c;
        std::memcpy(&c, geometry->data.data() + geometry->clouds + i * sizeof(c), sizeof(c));
        return c;
    }
    // The emitters start right behind the last cloud record, so the geometry's cloud count is
    // needed to find them.
    MdlEmitter Emitter(uint32_t i) const {
        MdlEmitter e;
        std::memcpy(&e, geometry->data.data() + geometry->clouds + geometry->cloudCount * sizeof(MdlCloud) + i * sizeof(e),
                    sizeof(e));
        return e;
    }
    // Word 0 is the key, 1 to 3 the offset, 4 the bone and 5 the visibility group; the key is a
    // field of its own, hence the shift by one.
    uint32_t LinkWord(size_t link, uint32_t word) const {
        return word ? MdlWordAt(file.links[link].data + 4 * (word - 1)) : file.links[link].key;
    }
};

// Fills the file, builds the part geometries and combines them. The parts are destroyed on return,
// so a test can only look at the result. Pass a new Combined each time, since filling the file
// appends to its lists.
void CombineInto(Combined * c, const MdlTestComposite & composite, const std::vector<MdlTestPart> & parts,
         std::array<HandleRec *, 6> textures = {}, uint32_t geometryFlags = 0) {
    MdlTestFillFile(&c->file, composite);
    // Owns the parts during the call. The raw pointers stay good as this vector grows, because
    // only the unique_ptrs move.
    std::vector<std::unique_ptr<ModelGeometry>> owned;
    std::vector<ModelGeometry *> pointers;
    for (const MdlTestPart & p : parts) {
        owned.push_back(MdlTestPartGeometry(p));
        pointers.push_back(owned.back().get());
    }
    c->geometry->recordFlags = geometryFlags;
    // A value that is neither 0 nor 0x1000, so a word the combine didn't write shows up in the
    // comparisons.
    c->out.assign(parts.size(), 0xdead);
    c->ok = MdlCombine::CombineParts(c->geometry.get(), uint32_t(parts.size()), pointers.data(), &c->file,
                                     textures.data(), c->out.data());
}

MdlTestPart Part(std::vector<MdlTestPartMesh> meshes) {
    MdlTestPart p;
    p.meshes = std::move(meshes);
    return p;
}

// Looks for `text` inside the captured lines, so a test can name a fragment of the message. The
// log object has to exist before the combine runs.
bool Logged(const CTestLogLines & log, const std::string & text) {
    return std::any_of(log.Lines().begin(), log.Lines().end(),
                       [&](const std::string & line) { return line.find(text) != std::string::npos; });
}

TEST(MdlCombine, PartsMeetInMaterialGroups) {
    {
        SCOPED_TRACE("a part of another skeleton is left out");
        CTestLogLines log(true);
        Combined c;
        MdlTestPart other = Part({MdlTestQuad(0, {1}, 5)});
        other.signature = 0x99;
        CombineInto(&c, {SKELETON}, {Part({MdlTestQuad(0, {1}, 0)}), other});
        EXPECT_TRUE(c.ok);
        EXPECT_EQ(c.out, (std::vector<uint32_t>{0x1000, 0}));
        ASSERT_EQ(c.geometry->meshes.size(), 1u);
        EXPECT_EQ(c.Mesh(0).vertexCount, 4u);
        EXPECT_TRUE(Logged(log, "Unmatched skeletons for 'composite' and 'part'"));
    }
    {
        SCOPED_TRACE("one material entry and visibility group: one mesh");
        Combined c;
        // Both quads use entry 1 and nothing uses entry 0, so the result keeps a single entry,
        // made from Tex1 and renumbered to 0.
        CombineInto(&c, {SKELETON}, {Part({MdlTestQuad(1, {1}, 0)}), Part({MdlTestQuad(1, {1}, 5)})});
        ASSERT_EQ(c.geometry->meshes.size(), 1u);
        EXPECT_EQ(c.Mesh(0).vertexCount, 8u);
        EXPECT_EQ(c.Mesh(0).indexCount, 12u);
        EXPECT_EQ(c.Mesh(0).value, 0u) << "the result's only entry";
        ASSERT_EQ(c.geometry->textures.size(), 1u);
        EXPECT_EQ(c.geometry->textureNames, (std::vector<std::wstring>{L"Tex1"}));
        // Index 6 is the first of the second quad: its own vertex 0 plus the first quad's four
        // vertices.
        EXPECT_EQ(c.Index(0, 6), 4u) << "the second part's indices follow its vertices";
        EXPECT_EQ(c.Vertex(0, 4).position[2], 5.0f);
    }
    {
        SCOPED_TRACE("one material in visibility groups 1 and 2: two meshes");
        Combined c;
        MdlTestPart first = Part({MdlTestQuad(0, {1}, 0)}), second = Part({MdlTestQuad(0, {1}, 5)});
        // Each part lists its mesh 0, the first in group 0 and the second in group 1 behind an
        // empty group. The second part's item must come out as mesh 1 of the result.
        first.visGroups = {{{0, 0}}};
        second.visGroups = {{}, {{0, 0}}};
        CombineInto(&c, {SKELETON}, {first, second});
        ASSERT_EQ(c.geometry->meshes.size(), 2u);
        EXPECT_EQ(c.geometry->textures.size(), 2u) << "an entry per group";
        ASSERT_EQ(c.geometry->visGroups.size(), 2u);
        EXPECT_EQ(c.Vis(0).size(), 1u);
        EXPECT_EQ(c.Vis(0)[0].kind, 0u);
        EXPECT_EQ(c.Vis(0)[0].index, 0u);
        EXPECT_EQ(c.Vis(1)[0].index, 1u);
    }
}

// Two quads on different bones share one seam key. With equal texture coordinates the seam becomes
// one vertex, 4 + 4 - 1 = 7; with different ones it stays two vertices that still agree on
// position and bones.
TEST(MdlCombine, SeamsWeldIntoOneVertexOnTheBonesOfBothSides) {
    CTestLogLines log(true);
    MdlTestPartMesh a = MdlTestQuad(0, {3}, 0), b = MdlTestQuad(0, {7}, 0.01f, 1.0f);
    a.seams = {{1, SEAM_KEY}};
    b.seams = {{0, SEAM_KEY}};  // u = 1, v = 0 as the first side's vertex 1
    // The two sides differ in normal and in position, so the checks below show which side's values
    // the weld takes and that the difference doesn't prevent it.
    b.vertices[0].normal[0] = 1;
    Combined c;
    CombineInto(&c, {SKELETON}, {Part({a}), Part({b})});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.geometry->meshes.size(), 1u);
    EXPECT_EQ(c.Mesh(0).vertexCount, 7u) << "written once";
    // Index 1 belongs to vertex 1 of the first quad and index 6 to vertex 0 of the second, the two
    // seam vertices. Going through the indices avoids relying on the order of the output vertices.
    const uint16_t weld = c.Index(0, 1);
    EXPECT_EQ(c.Index(0, 6), weld) << "the second side's seam vertex is the same output vertex";
    const MdlTestVertex v = c.Vertex(0, weld);
    EXPECT_EQ(v.position[0], 1.0f);
    EXPECT_EQ(v.position[2], 0.0f) << "the first part's position";
    EXPECT_EQ(v.normal[0], 0.0f) << "and normal";
    // Bones 3 and 7 deform (0 and 1); the weld moves with both.
    const auto sets = c.Sets(0);
    ASSERT_LT(v.matrix, sets.size());
    EXPECT_EQ(sets[v.matrix], (std::vector<uint32_t>{0, 1}));
    // A vertex off the seam keeps its own single bone.
    EXPECT_EQ(sets[c.Vertex(0, c.Index(0, 0)).matrix], (std::vector<uint32_t>{0}));
    EXPECT_EQ(c.geometry->boneCount, 2u);

    // Different texture coordinates: two copies, both on the welded bones.
    MdlTestPartMesh far = b;
    // v is now 0.5 against 0 on the first side, so one output vertex can't serve both.
    far.vertices[0].uv[1] = 0.5f;
    Combined d;
    CombineInto(&d, {SKELETON}, {Part({a}), Part({far})});
    EXPECT_EQ(d.Mesh(0).vertexCount, 8u);
    EXPECT_EQ(d.Vertex(0, d.Index(0, 6)).position[2], 0.0f) << "still at the seam's position";
    EXPECT_EQ(d.Sets(0)[d.Vertex(0, d.Index(0, 6)).matrix].size(), 2u);
}

// Results large enough to be written into a spare buffer that an emptied geometry left behind,
// stale bytes and all: the same bytes as a result written into fresh memory.
TEST(MdlCombine, ResultInASpareBufferEqualsAFreshOne) {
    MdlTestComposite composite;
    composite.parents = SKELETON;
    MdlTestPartMesh m;
    // A part has 4000 vertices of 36 bytes and 3998 triangles of 6 bytes, 167988 bytes. Two parts
    // give over 335000, past the 256 KiB checked below.
    for (uint32_t i = 0; i < 4000; ++i)
        m.vertices.push_back({{float(i % 50), float(i / 50), 0}, i % 3, {0, 0, 1}, {0, 0}});
    m.groups = {{1}, {4}, {3, 5}};
    for (uint16_t i = 0; i + 2 < 4000; ++i)
        m.indices.insert(m.indices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
    const std::vector<MdlTestPart> parts = {Part({m}), Part({m})};
    // Drops the spare buffers earlier tests may have left, so that the first result is written
    // into fresh memory.
    ModelFreeBuffers();
    Combined fresh;
    CombineInto(&fresh, composite, parts);
    ASSERT_TRUE(fresh.ok);
    ASSERT_GT(fresh.geometry->data.size(), 256u * 1024);
    ModelGeometry stale(L"");
    // Twice the fresh result's capacity leaves room for the second result, and the 0xab fill would
    // show in any byte the combine fails to write.
    stale.data.assign(fresh.geometry->data.capacity() * 2, 0xab);
    // Taken before Empty gives the buffer up. It is only compared, never read through.
    const uint8_t * spare = stale.data.data();
    stale.Empty();
    Combined reused;
    CombineInto(&reused, composite, parts);
    ASSERT_TRUE(reused.ok);
    // Without this the byte comparison could pass on another fresh buffer and prove nothing about
    // reuse.
    EXPECT_EQ(reused.geometry->data.data(), spare);
    EXPECT_EQ(reused.geometry->data, fresh.geometry->data);
    EXPECT_EQ(reused.geometry->meshes, fresh.geometry->meshes);
    ModelFreeBuffers();
}

// Bone 5 hangs under 2, and 2 under 0, so a mesh on bone 5 alone keeps tracks 0, 2 and 5.
// Animation files in `parts` must be pruned the same way, or their tracks would no longer line up
// with the composite's.
TEST(MdlCombine, SkeletonKeepsUsedBonesAndTheirAncestors) {
    {
        SCOPED_TRACE("only bone 5 used");
        Combined c;
        MdlTestComposite composite{SKELETON};
        // Numbered from 1, so these are bones 5, 2 and 1. After pruning they become 3, 2 and 0,
        // where 0 stands for a dropped bone.
        composite.deformers = {{1, {6, 3, 2}}};
        auto * animation = new ModelFile(L"walk");
        MdlTestFillFile(animation, composite);
        // Moves the markers to 100 and up, so a track copied from the composite into the animation
        // file would be noticed.
        for (ModelBoneTrack & t : animation->boneTracks)
            t.keys += 100;
        // Must be added before the combine. The Combined deletes it at the end of the scope.
        c.file.parts.push_back(animation);
        CombineInto(&c, composite, {Part({MdlTestQuad(0, {5}, 0)})});
        ASSERT_TRUE(c.ok);
        for (const ModelFile * f : {static_cast<const ModelFile *>(&c.file), static_cast<const ModelFile *>(animation)}) {
            SCOPED_TRACE(std::string(f == animation ? "animation file" : "composite"));
            ASSERT_EQ(f->boneTracks.size(), 3u);
            const uint32_t base = f == animation ? 100 : 0;
            EXPECT_EQ(f->boneTracks[0].keys, base + 0);
            EXPECT_EQ(f->boneTracks[1].keys, base + 2);
            EXPECT_EQ(f->boneTracks[2].keys, base + 5);
            // Bone 0 pops everything (nothing yet), 2 and 5 nothing; the ancestors write no slot;
            // the camera bit stays, the light bit goes.
            EXPECT_EQ(f->boneTracks[0].head.words[3], uint32_t(MODEL_BONE_NO_SLOT | MODEL_BONE_FACE_CAMERA));
            EXPECT_EQ(f->boneTracks[1].head.words[3], uint32_t(MODEL_BONE_NO_SLOT | MODEL_BONE_FACE_CAMERA));
            EXPECT_EQ(f->boneTracks[2].head.words[3], uint32_t(MODEL_BONE_FACE_CAMERA));
            EXPECT_EQ(f->boneTracks[2].head.words[0], 0x3f800000u) << "the pivot";
            // The kept bones form one chain, so three levels remain to be popped after the last.
            EXPECT_EQ(f->boneValue & MODEL_BONE_POP_MASK, 3u);
            const uint8_t * deformer = f->data.data() + f->deformers[0] + sizeof(MdlDeformerHead);
            EXPECT_EQ(MdlWordAt(deformer), 3u) << "bone 5 is the third kept";
            EXPECT_EQ(MdlWordAt(deformer + 4), 2u);
            EXPECT_EQ(MdlWordAt(deformer + 8), 0u) << "bone 1 was dropped";
        }
        EXPECT_EQ(c.Sets(0), (std::vector<std::vector<uint32_t>>{{0}}));
        // Counts the bones that deform vertices, not the three kept in the skeleton.
        EXPECT_EQ(c.geometry->boneCount, 1u);
    }
    {
        SCOPED_TRACE("a bone held only by two link locations");
        Combined c;
        // The mesh needs bone 1 and the locations need bone 4, whose ancestors are 2 and 0. Bone 4
        // therefore stays in the skeleton although no vertex moves with it.
        CombineInto(&c, {SKELETON, {{0xA, 4, 0}, {0xB, 4, 1}, {0, 1, 0}}}, {Part({MdlTestQuad(0, {1}, 0)})});
        ASSERT_EQ(c.file.boneTracks.size(), 4u);  // 0, 1, 2, 4
        const uint32_t flags = c.file.boneTracks[3].head.words[3];
        EXPECT_EQ((flags & MODEL_BONE_LINK_MASK) >> MODEL_BONE_LINK_SHIFT, 2u);
        EXPECT_TRUE(flags & MODEL_BONE_NO_SLOT) << "no deforming number";
        EXPECT_EQ(flags & MODEL_BONE_POP_MASK, 0u);
        EXPECT_EQ(c.file.boneTracks[2].head.words[3] & MODEL_BONE_POP_MASK, 1u) << "bone 1 leaves the stack for 2";
        ASSERT_EQ(c.file.links.size(), 3u);
        // The locations are put in bone order, and the two on bone 4 keep their order: keys 0,
        // 0xA, 0xB.
        EXPECT_EQ(c.LinkWord(0, 0), 0u) << "bone 1's location first";
        EXPECT_EQ(c.LinkWord(1, 0), 0xAu);
        EXPECT_EQ(c.LinkWord(2, 0), 0xBu);
        ASSERT_EQ(c.geometry->visGroups.size(), 2u);
        ASSERT_EQ(c.Vis(0).size(), 1u) << "location 0xB (the mesh is in no group)";
        EXPECT_EQ(c.Vis(0)[0].kind, 3u);
        // Location 0xB names group 1, counted from 1 with 0 for none, so it appears in the first
        // group under its new position 2.
        EXPECT_EQ(c.Vis(0)[0].index, 2u);
    }
}

TEST(MdlCombine, CloudsKeepTheirBonesAndEmitters) {
    MdlTestPart p = Part({MdlTestQuad(0, {3}, 0)});
    // The x offset repeats the number of the emitter's bone, which lets the loop below recognise
    // an emitter after clouds and bones have been renumbered.
    p.clouds = {{0, 0, {{1, {1, 0, 0}}, {4, {4, 0, 0}}}, {1, 3}},
                {5, 1, {{2, {2, 0, 0}}}, {2}},
                {-1, 0, {{6, {6, 0, 0}}}, {0}}};
    CTestLogLines log(true);
    Combined c;
    CombineInto(&c, {SKELETON}, {p});
    ASSERT_TRUE(c.ok) << testing::PrintToString(log.Lines());
    ASSERT_EQ(c.geometry->cloudCount, 3u);
    ASSERT_EQ(c.geometry->emitterCount, 4u);
    // Group order: entry 0 (the mesh, clouds 0 and 2), then entry 1 (cloud 1).
    EXPECT_EQ(c.Cloud(0).bone, 0) << "bone 0 stays 0";
    EXPECT_EQ(c.Cloud(1).bone, -1);
    EXPECT_EQ(c.Cloud(2).bone, 1) << "bone 5 deforms second, after bone 3";
    EXPECT_EQ(c.Cloud(2).material, 1u);
    // Emitters met so far per cloud. An emitter's ordinal must equal this count, so a cloud's
    // emitters keep their order within the list sorted by key.
    std::vector<uint32_t> perCloud(3, 0);
    for (uint32_t e = 0; e < 4; ++e) {
        const MdlEmitter emitter = c.Emitter(e);
        const uint32_t cloud = c.geometry->emitterClouds[e];
        // The link key has become an index into the file's link locations; it is checked before it
        // is used as one.
        ASSERT_LT(emitter.linkKey, c.file.links.size());
        float offset;
        std::memcpy(&offset, emitter.data + 4, 4);
        SCOPED_TRACE(offset);
        EXPECT_EQ(c.LinkWord(emitter.linkKey, 4), MdlWordAt(emitter.data)) << "the location of its own bone";
        EXPECT_EQ(c.LinkWord(emitter.linkKey, 1), MdlWordAt(emitter.data + 4)) << "and offset";
        EXPECT_EQ(c.geometry->emitterOrdinals[e], perCloud[cloud]++);
        EXPECT_EQ(offset == 2.0f, cloud == 2u) << "the cloud of bone 5 has the emitter on bone 2";
        // Strictly rising keys also mean that no two emitters share a location here.
        if (e) {
            EXPECT_GT(emitter.linkKey, c.Emitter(e - 1).linkKey);
        }
    }
    // In the new cloud order: the two emitters of cloud 0, then one of cloud 2 and one of cloud 1.
    EXPECT_EQ(perCloud, (std::vector<uint32_t>{2, 1, 1}));
}

TEST(MdlCombine, EmptySlotDropsWhatSamplesIt) {
    MdlTestPart p = Part({MdlTestQuad(0, {1}, 0), MdlTestQuad(1, {1}, 5)});
    // Entry 0 samples no slot and entry 1 samples slot 2, so only the second quad depends on
    // textures[2].
    p.slots = {6, 2};
    for (HandleRec * slot : {static_cast<HandleRec *>(nullptr), FILLED}) {
        SCOPED_TRACE(slot ? "filled" : "empty");
        Combined c;
        std::array<HandleRec *, 6> textures{};
        textures[2] = slot;
        // The composite's location is in the first visibility group. Once it is left out, that
        // group must be empty as well, which Vis(0) checks.
        CombineInto(&c, {SKELETON, {{0xA, 1, 1}}}, {p}, textures, MDL_GEO_PARTS_FILE);
        EXPECT_EQ(c.geometry->meshes.size(), slot ? 2u : 1u);
        EXPECT_TRUE(c.file.links.empty()) << "the composite's own locations are left out";
        EXPECT_TRUE(c.Vis(0).empty());
    }
    Combined c;
    // All six slots are empty here too, so the different outcome comes from the flag alone.
    CombineInto(&c, {SKELETON, {{0xA, 1, 1}}}, {p});
    EXPECT_EQ(c.geometry->meshes.size(), 2u) << "without the flag nothing is dropped";
    EXPECT_EQ(c.file.links.size(), 1u);
}

// Every case pairs a good part with one damaged in a single way. The combine must still succeed
// with the good part's four vertices, report 0 for the other and log the reason.
TEST(MdlCombine, PartsBreakingARuleAreLeftOut) {
    struct Case {
        const char * what;
        void (*damage)(MdlTestPart *);
    };
    // `what` is also the text looked for in the log. Some limits follow from the fixture: bone 8
    // is one past the skeleton's bones 0 to 7, and three visibility groups exceed the default two
    // tracks.
    const Case cases[] = {
        {"vertex code", [](MdlTestPart * p) { p->meshes[0].code &= ~uint32_t(GR_FVF_NORMAL); }},
        {"vertex code", [](MdlTestPart * p) { p->meshes[0].code |= GR_FVF_COLOUR; }},
        {"vertex code", [](MdlTestPart * p) { p->meshes[0].code &= ~uint32_t(GR_FVF_MATRIX_INDEX); }},
        {"matrix groups", [](MdlTestPart * p) { p->meshes[0].groups[0] = {1, 2, 3, 4, 5}; }},
        {"stage value", [](MdlTestPart * p) { p->stageValues[0] = 0x77; }},
        {"visibility object", [](MdlTestPart * p) { p->visGroups = {{{1, 0}}}; }},
        {"visibility object", [](MdlTestPart * p) { p->visGroups = {{{5, 0}}}; }},
        {"more visibility groups than the model has visibility tracks",
         [](MdlTestPart * p) { p->visGroups = {{{0, 0}}, {{0, 0}}, {{0, 0}}}; }},
        {"lights", [](MdlTestPart * p) { p->lights = 1; }},
        {"lights", [](MdlTestPart * p) { p->lightning = 1; }},
        {"lights", [](MdlTestPart * p) { p->streaks = 1; }},
        {"seam walk", [](MdlTestPart * p) { p->meshes[0].seams = {{2, 1}, {1, 2}}; }},
        {"bone number", [](MdlTestPart * p) { p->meshes[0].groups[0] = {8}; }},
        {"Unmatched visability", [](MdlTestPart * p) { p->visSignature = 1; }},
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        CTestLogLines log(true);
        MdlTestPart bad = Part({MdlTestQuad(0, {2}, 5)});
        // Changes the description before the geometry is built, so counts and offsets agree with
        // the damage and the named rule is the one that fails.
        k.damage(&bad);
        Combined c;
        CombineInto(&c, {SKELETON}, {Part({MdlTestQuad(0, {1}, 0)}), bad});
        EXPECT_TRUE(c.ok);
        EXPECT_EQ(c.out, (std::vector<uint32_t>{0x1000, 0}));
        EXPECT_EQ(c.Mesh(0).vertexCount, 4u);
        EXPECT_TRUE(Logged(log, k.what));
    }
    {
        SCOPED_TRACE("more than 15 stages");
        CTestLogLines log(true);
        MdlTestPart good = Part({MdlTestQuad(0, {1}, 0)});
        auto g = MdlTestPartGeometry(good);
        auto bad = MdlTestPartGeometry(Part({MdlTestQuad(0, {2}, 5)}));
        // The description has no stage count, so the built geometry is changed directly and
        // CombineParts is called without the helper.
        bad->textures[0].stageCount = 16;
        Combined c;
        MdlTestFillFile(&c.file, {SKELETON});
        ModelGeometry * parts[] = {g.get(), bad.get()};
        c.out.resize(2);
        EXPECT_TRUE(MdlCombine::CombineParts(c.geometry.get(), 2, parts, &c.file, nullptr, c.out.data()));
        EXPECT_EQ(c.out[1], 0u);
        EXPECT_TRUE(Logged(log, "stage count"));
    }
    {
        SCOPED_TRACE("vertex codes differing within a group");
        CTestLogLines log(true);
        MdlTestPart other = Part({MdlTestQuad(0, {2}, 5)});
        // The fixture pads the vertices to the larger size, so the part is well formed by itself
        // and conflicts only with the group's first part.
        other.meshes[0].code |= GR_FVF_TEX0 << 1;
        Combined c;
        // The third part matches the first and must still be added after the second is refused: 4
        // + 4 vertices.
        CombineInto(&c, {SKELETON}, {Part({MdlTestQuad(0, {1}, 0)}), other, Part({MdlTestQuad(0, {1}, 9)})});
        EXPECT_EQ(c.out, (std::vector<uint32_t>{0x1000, 0, 0x1000}));
        EXPECT_EQ(c.Mesh(0).vertexCount, 8u);
        EXPECT_TRUE(Logged(log, "vertex codes of a group differ"));
    }
}

TEST(MdlCombine, ResultsPastTheLimitsGiveThePlaceholder) {
    {
        SCOPED_TRACE("31 link locations on one bone");
        CTestLogLines log(true);
        MdlTestComposite composite{SKELETON};
        // One more than the 30 a bone may have, all on bone 4 with keys 1 to 31.
        for (uint32_t k = 0; k < 31; ++k)
            composite.links.push_back({k + 1, 4, 0});
        Combined c;
        CombineInto(&c, composite, {Part({MdlTestQuad(0, {1}, 0)})});
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.geometry->PartCount(), 0u);
        EXPECT_TRUE(Logged(log, "more than 30 link locations on a bone"));
    }
    {
        SCOPED_TRACE("emitter keys past 255");
        CTestLogLines log(true);
        MdlTestPart p = Part({MdlTestQuad(0, {1}, 0)});
        // Ten clouds of 26 emitters make 260, more than the values 0 to 255 can number.
        for (uint32_t c = 0; c < 10; ++c) {
            p.clouds.push_back({0, 0, {}, {}});
            for (uint32_t e = 0; e < 26; ++e) {
                p.clouds.back().emitters.push_back({c % 8, {0, 0, 0}});
                p.clouds.back().keys.push_back(e);
            }
        }
        Combined c;
        CombineInto(&c, {SKELETON}, {p});
        EXPECT_FALSE(c.ok);
        EXPECT_TRUE(Logged(log, "emitter keys past 255"));
    }
}

// Damaged part sets: every outcome is a combine, parts left out or the placeholder.
TEST(MdlCombine, SeededDamagedPartSetsNeverAssert) {
    CTestLogLines log(true);
    // One generator runs through all rounds, so a round's input depends on the draws before it.
    // The number printed on failure names the round but can't be used to seed it alone.
    std::mt19937 rng(114);
    // Gives 0 to n - 1; n must not be 0.
    const auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    for (uint32_t seed = 0; seed < 2000; ++seed) {
        MdlTestComposite composite;
        const uint32_t bones = 1 + pick(10);
        // Three times in four the parent is none or an earlier bone. Otherwise it can also be the
        // bone itself, a later one or one past the end, which breaks the walk order.
        for (uint32_t b = 0; b < bones; ++b)
            composite.parents.push_back(pick(4) ? pick(b + 1) : pick(bones + 2));
        // Up to 39 locations can exceed the limit of 30 on a bone. The bone may be one past the
        // last, and the group may exceed the file's 0 to 2 tracks.
        for (uint32_t k = pick(40); k-- > 0;)
            composite.links.push_back({pick(5), pick(bones + 1), pick(4)});
        composite.visGroups = pick(3);
        composite.deformers = {{1, {pick(bones + 1), 1}}};
        std::vector<MdlTestPart> parts(1 + pick(5));
        for (MdlTestPart & p : parts) {
            p.signature = pick(8) ? MDL_TEST_SIGNATURE : 3;
            for (uint32_t m = pick(4); m-- > 0;) {
                MdlTestPartMesh mesh = MdlTestQuad(pick(2), {pick(bones + 1)}, float(pick(3)), float(pick(2)));
                if (!pick(6))
                    mesh.groups[0].push_back(pick(bones + 1));
                // The third group has five bones, which is over the limit, and names bones that a
                // small skeleton lacks.
                if (!pick(8))
                    mesh.groups = {{pick(bones)}, {pick(bones)}, {1, 2, 3, 4, 5}};
                // Vertices and keys are drawn freely, so seams can be out of order, repeat a
                // vertex or share keys within a mesh.
                for (uint32_t v = 0; v < 4; ++v)
                    if (!pick(3))
                        mesh.seams.push_back({pick(4), pick(3)});
                // The XOR removes a bit the default code has and adds one it lacks, such as the
                // colour.
                const uint32_t flips[] = {GR_FVF_POSITION, GR_FVF_MATRIX_INDEX, GR_FVF_NORMAL, GR_FVF_COLOUR,
                                          GR_FVF_TEX0, GR_FVF_TEX0 << 1};
                if (!pick(10))
                    mesh.code ^= flips[pick(6)];
                // Mostly the first group, sometimes the last; with a single group both are 0.
                for (MdlTestVertex & v : mesh.vertices)
                    v.matrix = pick(8) ? 0 : uint32_t(mesh.groups.size() - 1);
                p.meshes.push_back(mesh);
            }
            // The bone runs from -1, for none, to one past the last.
            for (uint32_t k = pick(3); k-- > 0;) {
                p.clouds.push_back({int32_t(pick(bones + 2)) - 1, pick(2), {}, {}});
                for (uint32_t e = pick(3); e-- > 0;) {
                    p.clouds.back().emitters.push_back({pick(bones + 1), {1, 2, 3}});
                    // Pushed together with the emitter to keep the two lists equally long.
                    p.clouds.back().keys.push_back(pick(5));
                }
            }
            for (uint32_t v = pick(3); v-- > 0;) {
                p.visGroups.emplace_back();
                for (uint32_t i = pick(3); i-- > 0;)
                    p.visGroups.back().push_back({pick(6), pick(3)});
            }
            // Entry 0 gets a slot of the six textures, 6 for none, or 7, which is past them.
            p.slots = {pick(8), 6};
            p.stageValues = {pick(5) ? 0u : 9u, 0u};
            p.stageFlags = {pick(2) * 0x800, 0};
            p.lights = pick(20) ? 0 : 1;
        }
        std::array<HandleRec *, 6> textures{};
        textures[pick(6)] = FILLED;
        Combined c;
        CombineInto(&c, composite, parts, textures, pick(2) ? uint32_t(MDL_GEO_PARTS_FILE) : 0u);
        // The 0xdead fill would fail here, so the combine must write a word for each part whether
        // or not it succeeds.
        for (uint32_t word : c.out)
            ASSERT_TRUE(word == 0 || word == 0x1000) << seed;
        if (!c.ok) {
            ASSERT_EQ(c.geometry->PartCount(), 0u) << seed;
        }
    }
}

}  // namespace
