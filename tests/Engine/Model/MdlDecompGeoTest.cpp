// Expansion of packed geometry chunks: meshes, their levels of detail, and the checks that
// fail a chunk.
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlDecompGeo.h"
#include "Engine/Model/MdlFvf.h"
#include "MdlTestPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// A mesh as read back from the expanded bytes. A level whose list is not stored gets a copy of the
// list before it, so lod1 and lod2 can be used without looking at the counts.
struct ReadMesh {
    MdlMeshHead           head;
    uint32_t              vertexSize = 0;
    std::vector<uint16_t> indices, lod1, lod2;
    std::vector<uint8_t>  vertices;
    std::vector<uint32_t> boneCounts, slots;
    std::vector<MdlSeamItem> seams;

    // Reads three floats of the element named by the Gr format bit. The element has to be part of
    // the mesh's format and the vertex below vertexCount; memcpy is needed because the byte array
    // gives no alignment for floats.
    MdlPoint Element(uint32_t vertex, uint32_t bit) const {
        MdlPoint p;
        std::memcpy(&p, &vertices[size_t(vertex) * vertexSize + ModelFvfOffset(ModelFvfToGrFvf(head.vertexCode), bit)],
                    sizeof(p));
        return p;
    }
};

// Takes the parts in stored order, with the lengths coming from the head, and leaves the cursor
// behind the mesh so that the caller can check that nothing remains.
ReadMesh ReadBloatedMesh(const uint8_t *& at, const uint8_t * end) {
    ReadMesh m{};
    std::memcpy(&m.head, at, sizeof(m.head));
    at += sizeof(m.head);
    m.vertexSize = GrFvfGetVertexSize(ModelFvfToGrFvf(m.head.vertexCode));
    m.indices = MdlTake<uint16_t>(at, end, m.head.indexCount);
    // An equal count means that no list is stored; reading one anyway would take the vertices that
    // follow for indices. The second level is compared with the first level, not with the full
    // list.
    m.lod1 = m.head.lodIndexCount1 != m.head.indexCount ? MdlTake<uint16_t>(at, end, m.head.lodIndexCount1)
                                                        : m.indices;
    m.lod2 = m.head.lodIndexCount2 != m.head.lodIndexCount1 ? MdlTake<uint16_t>(at, end, m.head.lodIndexCount2)
                                                            : m.lod1;
    m.vertices = MdlTake<uint8_t>(at, end, size_t(m.head.vertexCount) * m.vertexSize);
    m.boneCounts = MdlTake<uint32_t>(at, end, m.head.groupCount);
    m.slots = MdlTake<uint32_t>(at, end, m.head.slotCount);
    m.seams = MdlTake<MdlSeamItem>(at, end, m.head.seamCount);
    return m;
}

// Expands a chunk of one mesh and reads the mesh back; false when the expansion fails.
bool ExpandMesh(const MdlTestMesh & mesh, ReadMesh * read, float error1 = 0, float error2 = 0,
                uint32_t sections = MDL_GEO_MESHES) {
    const MdlBytes chunk = MdlPackGeometry(sections, MdlMeshSection({MdlPackMesh(mesh)}), error1, error2);
    MdlBytes out;
    uint32_t flags = 0;
    if (!MdlDecompGeometry(chunk.data(), chunk.data() + chunk.size(), &out, &flags))
        return false;
    EXPECT_EQ(flags, 0x1000u);
    MdlGeoHeader header;
    std::memcpy(&header, out.data(), sizeof(header));
    EXPECT_EQ(header.meshCount, 1u);
    EXPECT_EQ(std::memcmp(&header.packed, chunk.data(), sizeof(header.packed)), 0);
    const uint8_t * at = out.data() + sizeof(header);
    *read = ReadBloatedMesh(at, out.data() + out.size());
    // One mesh is all that is packed here, so its seams have to end exactly where the output ends.
    // A wrong count or a needlessly stored list shows up at this check.
    EXPECT_EQ(at, out.data() + out.size());
    return true;
}

// A valid mesh for the tests to alter. Its lists agree: the group size covers the three vertices,
// the bone count covers the one slot, and the indices stay below 3. A test that changes one list
// has to adjust the lists tied to it, unless the mismatch is what it tests.
MdlTestMesh Triangle() {
    MdlTestMesh m;
    m.indices = {0, 1, 2};
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.normals = {MDL_TEST_UP, MDL_TEST_UP, MDL_TEST_UP};
    m.groupSizes = {3};
    m.boneCounts = {1};
    m.slots = {0};
    return m;
}

// A tolerance of 0 asks for exact equality.
void ExpectNear(const MdlPoint & got, const MdlPoint & want, float tolerance) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance) << k;
}

// Without texture sets the vertices hold a position and a normal, and a matrix index with
// more than one group; packed directions unpack with z rebuilt (and clamped to 0).
TEST(MdlDecompGeo, DirectionsAndFormatWithoutTextures) {
    MdlTestMesh m = Triangle();
    // The first two words differ only in the top bit and come out as z = 1 and z = -1, so that bit
    // carries the sign of the rebuilt z.
    m.normals = {0x40008000, 0xC0008000, 0x3FFFFFFF};
    m.seams = {{2, 0, 0, 0}};
    ReadMesh r;
    ASSERT_TRUE(ExpandMesh(m, &r));
    EXPECT_EQ(MdlVal(r.head.vertexCode), MDL_FVF_POSITION | MDL_FVF_NORMAL);
    // Position and normal are three 4-byte floats each: 12 + 12.
    EXPECT_EQ(r.vertexSize, 24u);
    EXPECT_EQ(MdlVal(r.head.value), 7);
    EXPECT_EQ(MdlVal(r.head.mark), 0);
    // With both error limits at 0 the triangle keeps its three indices at both levels, so neither
    // level has a list of its own.
    EXPECT_EQ(MdlVal(r.head.lodIndexCount1), 3u);
    EXPECT_EQ(MdlVal(r.head.lodIndexCount2), 3u);
    ExpectNear(r.Element(0, GR_FVF_NORMAL), {0, 0, 1}, 1e-4f);
    ExpectNear(r.Element(1, GR_FVF_NORMAL), {0, 0, -1}, 1e-4f);
    ExpectNear(r.Element(2, GR_FVF_NORMAL), {1, 0, 0}, 1e-4f);
    ExpectNear(r.Element(2, GR_FVF_POSITION), {0, 1, 0}, 0);
    EXPECT_EQ(r.boneCounts, std::vector<uint32_t>{1});
    EXPECT_EQ(r.seams.size(), 1u);

    // Sizes 2 and 1 put vertices 0 and 1 into group 0 and vertex 2 into group 1. Bone counts 1 + 2
    // need the three slots set below.
    m.groupSizes = {2, 1};
    m.boneCounts = {1, 2};
    m.slots = {0, 1, 2};
    m.flags = MDL_MESH_MARK;
    ASSERT_TRUE(ExpandMesh(m, &r));
    EXPECT_EQ(MdlVal(r.head.vertexCode), MDL_FVF_POSITION | MDL_FVF_NORMAL | MDL_FVF_MATRIX_INDEX);
    EXPECT_EQ(MdlVal(r.head.mark), 1);
    std::vector<uint32_t> groups;
    for (uint32_t v = 0; v < 3; ++v) {
        uint32_t g;
        // The matrix index follows the 12 bytes of the position.
        std::memcpy(&g, &r.vertices[v * r.vertexSize + 12], 4);
        groups.push_back(g);
    }
    EXPECT_EQ(groups, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(r.slots, (std::vector<uint32_t>{0, 1, 2}));
}

// Two sets with runs that do not line up with the sets: u and v are counted apart.
TEST(MdlDecompGeo, TextureRunsAndTangentFrames) {
    MdlTestMesh m = Triangle();
    m.flags = MDL_MESH_TANGENTS | MDL_MESH_BINORMALS;
    m.tangents = {0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};
    m.binormals = {0x7FFF8000, 0x7FFF8000, 0x7FFF8000};
    m.sets = 2;
    // Two sets of three vertices need six u and six v values. The u runs cover 2 + 5 and the v
    // runs 4 + 3, so the last run of each reaches one value past the end, which is accepted.
    m.uLengths = {2, 5};
    m.uParts = {3, -1};
    m.vLengths = {4, 3};
    m.vParts = {0, 7};
    m.fractions = {0, 65535, 32768, 0, 65535, 1, 1, 2, 3, 4, 5, 6};
    ReadMesh r;
    // One group alone would leave the matrix index out, as the test before shows; section bit 0x1
    // brings it in.
    ASSERT_TRUE(ExpandMesh(m, &r, 0, 0, MDL_GEO_MESHES | 0x1));
    EXPECT_EQ(MdlVal(r.head.vertexCode), 0x3037u);  // position, matrix index (section bit 0), normal, two sets, frame
    const float f = 1.0f / 65535;
    // Each value is the whole part of its run plus a fraction in steps of 1/65535. Pair 4 has the
    // fractions 3 and 4: its u lies in the second u run, giving -1 + 3f, and its v is the first of
    // the second v run, giving 7 + 4f.
    const float want[6][2] = {{3, 1}, {3 + 32768 * f, 0}, {-1 + 1, f}, {-1 + f, 2 * f},
                              {-1 + 3 * f, 7 + 4 * f}, {-1 + 5 * f, 7 + 6 * f}};
    for (int i = 0; i < 6; ++i) {
        float uv[2];
        // The pairs run through all vertices of set 0 and then those of set 1, while the vertices
        // hold their sets side by side. Pair 4 is therefore vertex 1 of set 1, found under bit
        // 0x200.
        std::memcpy(uv, &r.vertices[(i % 3) * r.vertexSize + ModelFvfOffset(ModelFvfToGrFvf(0x3037), 0x100 << (i / 3))],
                    8);
        EXPECT_NEAR(uv[0], want[i][0], 1e-6f) << i;
        EXPECT_NEAR(uv[1], want[i][1], 1e-6f) << i;
    }
    ExpectNear(r.Element(1, GR_FVF_TANGENT), {1, 0, 0}, 1e-4f);
    ExpectNear(r.Element(1, GR_FVF_BINORMAL), {0, 1, 0}, 1e-4f);
}

// A reduction that drops less than a tenth of the indices is not kept: the level count stays
// that of the level before, and only lists that differ are stored.
TEST(MdlDecompGeo, LevelsOfDetail) {
    // reduced1 and reduced2 tell whether that level has to end up below nine tenths of the full
    // index count.
    struct Case {
        const char * name;
        uint32_t flags;
        bool lockAllButOne;
        bool reduced1, reduced2;
    };
    // In the last case seams hold every vertex but 60, the centre of the grid. Collapsing that one
    // vertex removes two triangles, 6 of 600 indices, which is far less than a tenth.
    const Case cases[] = {
        {"both kept", 0, false, true, true},
        {"first switched off", MDL_MESH_NO_LOD1, false, false, true},
        {"second switched off", MDL_MESH_NO_LOD2, false, true, false},
        {"too little removed", 0, true, false, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Flat and without texture coordinates: most collapses cost nothing.
        MdlTestMesh m = MdlTestMeshGrid(11);
        // The set count, the runs, their parts and the fractions describe the same coordinates, so
        // they are dropped together.
        m.sets = 0;
        m.fractions.clear();
        m.uLengths.clear();
        m.vLengths.clear();
        m.uParts.clear();
        m.vParts.clear();
        m.flags = c.flags;
        if (c.lockAllButOne)
            for (uint16_t v = 0; v < 121; ++v)
                if (v != 60)
                    m.seams.push_back({v, 0, 0, 0});
        ReadMesh r;
        ASSERT_TRUE(ExpandMesh(m, &r, 0.01f, 0.5f));
        // 11 by 11 vertices make 10 * 10 squares of two triangles: 600 indices, so a level counts
        // as reduced below 540.
        const uint32_t full = 600;
        EXPECT_EQ(MdlVal(r.head.indexCount), full);
        EXPECT_EQ(MdlVal(r.head.lodIndexCount1) < 0.9 * full, c.reduced1);
        if (!c.reduced1) {
            EXPECT_EQ(MdlVal(r.head.lodIndexCount1), full);
        }
        if (c.reduced2) {
            // Switching off the first level does not stop the second, which is then reduced from
            // the full list.
            EXPECT_LT(MdlVal(r.head.lodIndexCount2), 0.9 * full);
        } else {
            // A second level that is not kept repeats the count of the first, whether that one was
            // reduced or is still 600.
            EXPECT_EQ(MdlVal(r.head.lodIndexCount2), MdlVal(r.head.lodIndexCount1));
        }
        // The levels share the vertices of the full mesh, so their indices must still fall within
        // the 121 of the grid.
        for (const std::vector<uint16_t> * list : {&r.lod1, &r.lod2})
            for (uint16_t v : *list)
                EXPECT_LT(v, 121);
    }
}

TEST(MdlDecompGeo, MeshCountLimit) {
    const MdlBytes mesh = MdlPackMesh(Triangle());
    // 254 meshes are the most a chunk may hold; one more fails the chunk as a whole, although each
    // mesh is valid on its own.
    for (uint32_t count : {254u, 255u}) {
        const MdlBytes chunk = MdlPackGeometry(MDL_GEO_MESHES, MdlMeshSection(std::vector<MdlBytes>(count, mesh)));
        MdlBytes out;
        uint32_t flags = 0;
        EXPECT_EQ(MdlDecompGeometry(chunk.data(), chunk.data() + chunk.size(), &out, &flags), count == 254);
        EXPECT_EQ(out.empty(), count == 255);
    }
}

// Damage to one mesh of a chunk: each case fails the chunk and leaves the output as it was.
TEST(MdlDecompGeo, MalformedMeshesFail) {
    struct Case {
        const char * name;
        std::function<void(MdlTestMesh &)> damage;
    };
    // Where a limit is the subject, the rest of the mesh still agrees, so that nothing else can
    // cause the failure. Bone count 5 comes with five slots, the v runs 0 and 3 still cover three
    // vertices, and 65,535 indices are 21,845 whole triangles of valid indices.
    const Case cases[] = {
        {"index past the vertices", [](MdlTestMesh & m) { m.indices[1] = 3; }},
        {"seam vertex past the vertices", [](MdlTestMesh & m) { m.seams = {{3, 0, 0, 0}}; }},
        {"normal with x² + y² of 2", [](MdlTestMesh & m) { m.normals[2] = 0x7FFFFFFF; }},
        {"tangents announced, absent", [](MdlTestMesh & m) { m.flags |= MDL_MESH_TANGENTS; }},
        {"bone count 0", [](MdlTestMesh & m) { m.boneCounts = {0}; }},
        {"bone count 5", [](MdlTestMesh & m) { m.boneCounts = {5}; m.slots = {0, 1, 2, 3, 4}; }},
        {"slot list short", [](MdlTestMesh & m) { m.boneCounts = {2}; }},
        {"u runs short", [](MdlTestMesh & m) { m.uLengths = {2}; }},
        {"v run of 0", [](MdlTestMesh & m) { m.vLengths = {0, 3}; m.vParts = {0, 0}; }},
        {"not whole triangles", [](MdlTestMesh & m) { m.indices.push_back(0); }},
        {"65,535 indices", [](MdlTestMesh & m) { m.indices.resize(65535, 1); }},
        {"nine texture sets", [](MdlTestMesh & m) {
             // Nine sets of three vertices need 27 values each for u and v, so 54 fractions; only
             // the number of sets is out of range.
             m.sets = 9;
             m.uLengths = m.vLengths = {27};
             m.fractions.assign(54, 0);
         }},
        {"no vertices", [](MdlTestMesh & m) { m.positions.clear(); m.normals.clear(); }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        MdlTestMesh m = Triangle();
        // The triangle gets one texture set so that the cases about runs have something to damage.
        m.sets = 1;
        m.uLengths = m.vLengths = {3};
        m.uParts = m.vParts = {0};
        m.fractions.assign(6, 100);
        ReadMesh r;
        // The mesh has to expand before the damage, which proves that the failure below comes from
        // the damage alone.
        EXPECT_TRUE(ExpandMesh(m, &r));
        c.damage(m);
        const MdlBytes chunk = MdlPackGeometry(MDL_GEO_MESHES, MdlMeshSection({MdlPackMesh(m)}));
        // The output starts with bytes of its own, so clearing it or writing part of a mesh before
        // failing would be noticed.
        MdlBytes out = {1, 2};
        uint32_t flags = 0;
        EXPECT_FALSE(MdlDecompGeometry(chunk.data(), chunk.data() + chunk.size(), &out, &flags));
        EXPECT_EQ(out, (MdlBytes{1, 2}));
    }
}

// Section checks over raw section bytes after a header without textures or materials.
TEST(MdlDecompGeo, Sections) {
    auto words = [](std::initializer_list<uint32_t> list) {
        MdlBytes out;
        for (uint32_t w : list)
            MdlPut(out, w);
        return out;
    };
    // Appends zero bytes, which stand in for records whose contents do not matter to the case.
    auto plus = [](MdlBytes a, size_t zeros) {
        a.resize(a.size() + zeros);
        return a;
    };
    struct Case {
        const char * name;
        uint32_t sections;
        MdlBytes body;
        bool valid;
    };
    // The words 2 and 1 behind the 40 bytes repeat the second and third word of the section. The
    // failing case has zeros in their place at the same total length, so only the disagreement can
    // fail it.
    MdlBytes lightning = words({1, 2, 1});
    lightning.resize(lightning.size() + 40);
    MdlBytes lightningOk = lightning;
    for (uint32_t w : {2u, 1u})
        MdlPut(lightningOk, w);
    lightningOk = plus(lightningOk, 2 * 24 + 16);
    // The first word counts the bytes behind the four leading words: 88 + 80 + 24 = 192.
    MdlBytes cloud = words({88 + 80 + 24, 1, 1, 1});
    MdlBytes cloudRecord(88, 0);
    cloudRecord[80] = 1;  // emitters of the cloud
    cloud.insert(cloud.end(), cloudRecord.begin(), cloudRecord.end());
    cloud = plus(cloud, 80 + 24);
    MdlBytes cloudOrphan = cloud;
    // Skips the four words, 16 bytes, to byte 80 of the cloud record, which now claims two
    // emitters while the section's counts stay at one.
    cloudOrphan[16 + 80] = 2;
    // Collision indices are 16 bits wide, two to a word with the low half first: 0x00010000 and 2
    // hold 0, 1, 2. The spare half of the last word already belongs to the vertices, so 34 zero
    // bytes complete the 36 of three positions. The cloud size of 193 matches the bytes present
    // and fails only against the sum of the records.
    const Case cases[] = {
        {"nothing", 0, {}, true},
        {"a byte left over", 0, {0}, false},
        {"four lights", MDL_GEO_LIGHTS, plus(words({4}), 4 * 28), true},
        {"five lights", MDL_GEO_LIGHTS, plus(words({5}), 5 * 28), false},
        {"lights cut", MDL_GEO_LIGHTS, plus(words({2}), 28), false},
        {"lightning", MDL_GEO_LIGHTNING, lightningOk, true},
        {"lightning sums differ", MDL_GEO_LIGHTNING, plus(lightning, 8 + 2 * 24 + 16), false},
        {"streaks", MDL_GEO_STREAKS, plus(words({32, 255}), 32 * 16 + 255 * 84), true},
        {"33 streaks", MDL_GEO_STREAKS, plus(words({33, 1}), 33 * 16 + 84), false},
        {"no streak points", MDL_GEO_STREAKS, plus(words({1, 0}), 16), false},
        {"clouds", MDL_GEO_CLOUDS, cloud, true},
        {"emitters the clouds do not name", MDL_GEO_CLOUDS, cloudOrphan, false},
        {"cloud size differs", MDL_GEO_CLOUDS, plus(words({88 + 80 + 25, 1, 1, 1}), 88 + 80 + 25), false},
        {"collision mesh", MDL_GEO_COLLISION, plus(words({1, 3, 3, 0x00010000, 2}), 34), true},
        {"collision index past its vertices", MDL_GEO_COLLISION, plus(words({1, 3, 3, 0x00030000, 2}), 34), false},
        {"collision mesh without vertices", MDL_GEO_COLLISION, words({1, 1, 0, 0}), false},
        {"0x400 record", MDL_GEO_0X400, plus(words({1, 0, 1, 1}), 14), true},
        {"0x400 record empty", MDL_GEO_0X400, words({1, 0, 0, 1}), false},
        {"visibility groups", MDL_GEO_VIS_GROUPS, plus(words({2, 1, 0}), 8), true},
        {"cloth count 0", MDL_GEO_CLOTH, words({0, 0}), false},
        {"cloth size past the chunk", MDL_GEO_CLOTH, words({100, 1}), false},
        {"mesh section empty", MDL_GEO_MESHES, words({0}), true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const MdlBytes chunk = MdlPackGeometry(c.sections, c.body);
        MdlBytes out;
        uint32_t flags = 0;
        EXPECT_EQ(MdlDecompGeometry(chunk.data(), chunk.data() + chunk.size(), &out, &flags), c.valid);
        EXPECT_EQ(out.empty(), !c.valid);
    }
}

TEST(MdlDecompGeo, ShortChunks) {
    const MdlBytes header = MdlPackGeometry(0, {});
    // Up to 4 bytes count as an empty chunk, which succeeds without output. From 5 bytes on a
    // whole header is required, so 5 and 47 fail.
    for (size_t size : {0, 4, 5, 47}) {
        SCOPED_TRACE(size);
        MdlBytes out;
        uint32_t flags = 7;
        EXPECT_EQ(MdlDecompGeometry(header.data(), header.data() + size, &out, &flags), size <= 4);
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
