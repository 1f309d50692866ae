/*
 * Checks how geosets are built, re-indexed, copied and merged, reading results from the geoset's
 * data block, the Ddi getters or the caller's output arrays. Small hand-made vertex arrays go in
 * through the create calls, and malformed ones must assert. Handles are closed by a scope guard,
 * while the last test works on a bare object and releases it itself. Vertices carry their group
 * number inside them, so changing that word in the shared array changes what the next create call
 * sees.
 */
#include "Engine/Gr/GrGeo.h"
#include "Base/rtl/Mem.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <vector>

namespace {

// A vertex of format 0x103: position, group word, one texture set.
struct Skinned {
    float    p[3];
    uint32_t group;
    float    uv[2];
};

// Closes the handle on exit.
struct CGeoset {
    HGrGeoset handle;
    ~CGeoset() { HandleClose(handle); }
    // Looks the block up anew on each call, because setting indices replaces it; don't keep the
    // reference across such a call.
    const CIGrGeosetData & Data() const { return *GrGeosetFromHandle(handle)->data; }
};

const uint16_t TRIANGLE[] = {0, 1, 2};

} // namespace

TEST(GrGeo, SizesGroupsAndSlots) {
    // Room for three vertices of the largest format used here, 44 bytes each.
    std::vector<uint8_t> bytes(44 * 3);
    CGeoset a{GrGeosetCreate(3, 0x101, bytes.data(), 3, TRIANGLE, 0)};
    // 12 bytes of position plus 8 for one texture set.
    EXPECT_EQ(a.Data().vertexSize, 20u);
    EXPECT_EQ(a.Data().slotCount, 1u);
    // Without bit 0x1 there is no position, which is refused.
    EXPECT_ASSERTS(GrGeosetCreate(3, 0x100, bytes.data(), 3, TRIANGLE, 0));
    CGeoset b{GrGeosetCreate(3, 0x307, bytes.data(), 3, TRIANGLE, 0)};
    EXPECT_EQ(b.Data().vertexSize, 44u);

    Skinned v[3] = {{{0, 0, 0}, 0, {}}, {{1, 0, 0}, 1, {}}, {{9, 9, 9}, 1, {}}};
    // Two groups need the group word, bit 0x2, which 0x101 lacks.
    EXPECT_ASSERTS(GrGeosetCreateEx(3, 0x101, v, 3, TRIANGLE, 2, nullptr, 0, nullptr, 0));
    const uint32_t ones[] = {1, 1}, slots[] = {0, 3};
    CGeoset c{GrGeosetCreateEx(3, 0x103, v, 3, TRIANGLE, 2, ones, 2, slots, 0)};
    // The highest slot named is 3, so slots 0 to 3 must exist.
    EXPECT_EQ(c.Data().slotCount, 4u);
    EXPECT_EQ(c.Data().groupVertexCounts, (std::vector<uint32_t>{1, 2}));
    // Group sizes 2 and 3 with one slot given: the list grows to five entries.
    const uint32_t sizes[] = {2, 3};
    CGeoset d{GrGeosetCreateEx(3, 0x103, v, 3, TRIANGLE, 2, sizes, 1, slots, 0)};
    EXPECT_EQ(d.Data().slots, (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    // With two groups only 0 and 1 are valid.
    v[2].group = 2;
    EXPECT_ASSERTS(GrGeosetCreateEx(3, 0x103, v, 3, TRIANGLE, 2, nullptr, 0, nullptr, 0));
    const uint32_t zero[] = {1, 0};
    // Put back in range, so that the empty second group is the only thing left to assert on.
    v[2].group = 1;
    EXPECT_ASSERTS(GrGeosetCreateEx(3, 0x103, v, 3, TRIANGLE, 2, zero, 0, nullptr, 0));

    GrBoundVolume bounds[2];
    GrGeosetGetGroupBounds(GrGeosetFromHandle(c.handle), bounds);
    // Group 0 holds one vertex, hence no radius; group 1 spans x from 1 to 9, with its middle at
    // 5.
    EXPECT_EQ(bounds[0].radius, 0.0f);
    EXPECT_FLOAT_EQ(bounds[1].centre.x, 5.0f);
}

TEST(GrGeo, IndexRangesAndCopies) {
    std::vector<Skinned> v(20);
    for (uint32_t i = 0; i < 20; ++i)
        v[i] = {{float(i), 0, 0}, i / 10, {}};
    CGeoset g{GrGeosetCreateEx(20, 0x103, v.data(), 3, TRIANGLE, 2, nullptr, 0, nullptr, 0)};
    const uint32_t id = GrGeosetFromHandle(g.handle)->Id();
    const CIGrGeosetData * before = &g.Data();
    // Vertices 0 to 9 belong to group 0 and 10 to 19 to group 1, so 10 reaches the second group
    // and 9 does not.
    GrGeosetSetIndices(g.handle, 3, TRIANGLE, 10, 0);
    EXPECT_NE(&g.Data(), before);
    EXPECT_EQ(g.Data().groupsInUse, 2u);
    GrGeosetSetIndices(g.handle, 3, TRIANGLE, 9, 0);
    EXPECT_EQ(g.Data().groupsInUse, 1u);
    uint32_t count, inUse;
    const uint16_t * indices;
    // The id was taken before both index changes and still finds the current data.
    DdiGeosetGetIndices(id, &count, &indices, &inUse);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(inUse, 9u);

    const uint16_t other[] = {2, 1, 0, 0, 1, 2};
    CGeoset copy{GrGeosetCreateFromGeoset(g.handle, 6, other, 0)};
    EXPECT_NE(copy.Data().vertices.get(), g.Data().vertices.get());
    EXPECT_EQ(std::memcmp(copy.Data().vertices.get(), v.data(), 20 * sizeof(Skinned)), 0);
    EXPECT_EQ(copy.Data().indexCount, 6u);
    EXPECT_EQ(g.Data().indexCount, 3u);
    EXPECT_EQ(copy.Data().verticesInUse, 9u);
    const void * data;
    GrFvfCode format;
    DdiGeosetGetData(GrGeosetFromHandle(copy.handle)->Id(), &count, &data, &format);
    // All 20 vertices are reported, not just the 9 in use.
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(format, 0x103u);
    EXPECT_ASSERTS(DdiGeosetGetData(0x7FFFFF, &count, &data, &format));
}

TEST(GrGeo, TakeOverAndMergedBatches) {
    // Three vertices of 20 bytes make 15 floats. The flags below hand both blocks to the geoset,
    // so the test doesn't free them.
    auto * vertices = static_cast<float *>(ALLOC(3 * 20, 0));
    for (int i = 0; i < 15; ++i)
        vertices[i] = float(i);
    auto * indices = static_cast<uint16_t *>(ALLOC(6, 0));
    std::memcpy(indices, TRIANGLE, 6);
    GrIdObject * object = GrGeosetAllocObject(3, 0x101, vertices, 3, indices,
                                              GR_GEOSET_OWN_INDICES | GR_GEOSET_OWN_VERTICES);
    auto * geoset = static_cast<CIGrGeoset *>(object);
    EXPECT_EQ(geoset->data->vertices.get(), reinterpret_cast<uint8_t *>(vertices));

    // Two appends: positions moved by the placement, indices offset, set 1 filled with a constant.
    GrMatrix4x3 placement = {{{1, 0, 0, 100}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    // Format 0x301 takes 7 floats a vertex: three of position and two for each of two sets.
    std::vector<float> merged(6 * 7);
    std::vector<uint16_t> mergedIndices(6);
    uint32_t vertexCount = 0, indexCount = 0;
    GrGeosetAppendConverted(geoset, merged.data(), 0x301, &vertexCount, mergedIndices.data(), &indexCount, placement,
                            nullptr);
    GrGeosetAppendConverted(geoset, merged.data(), 0x301, &vertexCount, mergedIndices.data(), &indexCount, placement,
                            nullptr);
    EXPECT_EQ(vertexCount, 6u);
    EXPECT_EQ(indexCount, 6u);
    // The second copy starts at vertex 3, so its last index is 2 + 3.
    EXPECT_EQ(mergedIndices[5], 5);
    // Vertex 4 is source vertex 1, whose x is 5, moved by 100.
    EXPECT_EQ(merged[7 * 4], 100.0f + 5);
    const float uv[2] = {0.5f, 0.25f};
    GrGeosetFillTexSet(geoset, merged.data(), 0x301, 0, 6, 1, uv);
    EXPECT_EQ(merged[5], 0.5f);
    EXPECT_EQ(merged[3], 3.0f);
    // Set 0 is the geoset's own: left as converted.
    GrGeosetFillTexSet(geoset, merged.data(), 0x301, 0, 6, 0, nullptr);
    EXPECT_EQ(merged[3], 3.0f);
    EXPECT_ASSERTS(GrGeosetFillTexSet(geoset, merged.data(), 0x301, 0, 6, 2, nullptr));
    object->Release();

    // A taken-over block smaller than the data.
    void * small = ALLOC(8, 0);
    // Three vertices need 60 bytes. The refused block stays with the caller, who frees it.
    EXPECT_ASSERTS(GrGeosetAllocObject(3, 0x101, small, 0, nullptr, GR_GEOSET_OWN_VERTICES));
    FREE(small);
}
