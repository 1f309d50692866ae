#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <cstring>

namespace {

class GrDyn : public GrTextureFixture {
protected:
    ~GrDyn() override { HandleClose(m_dynaset); }
    uint32_t Id() const { return GrGeometryFromHandle(m_dynaset)->Id(); }

    // Position and one texture pair: 20 bytes a vertex.
    HGrDynaset m_dynaset = GrDynasetCreate(0x101, 2);
};

// A source of the list constructor whose output the tests never ask for.
class CListed : public CIGrDynGeometry {
public:
    using CIGrDynGeometry::CIGrDynGeometry;
    GrFvfCode VertexFormat() const override { return 0x1; }
    uint32_t  VertexCount() const override { return 0; }
    void      OutputVertices(uint32_t, void *, GrFvfCode, uint32_t, uint16_t[], const GrMatrix4x3 *,
                             const CIGrView *, uint32_t *, uint32_t) override {}
};

} // namespace

TEST_F(GrDyn, LocksKeepWhatFitsAndOutputCopiesAsLocked) {
    const DdiCallbacks & table = m_recorder.Table();
    auto * first = static_cast<float *>(GrDynasetLockVertices(m_dynaset, 2));
    for (int i = 0; i < 10; ++i)
        first[i] = float(i);
    GrDynasetSetBounds(m_dynaset, {0, 0, 0}, {1, 1, 1});
    // A larger lock keeps the two vertices written and leaves the third to the caller.
    auto * again = static_cast<float *>(GrDynasetLockVertices(m_dynaset, 3));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(again[i], float(i));
    for (int i = 10; i < 15; ++i)
        again[i] = float(i);
    // Counts read whatever was locked last, also while the lock is open.
    EXPECT_EQ(table.geometryGetVertexCount(Id()), 3u);
    EXPECT_EQ(table.geometryGetVertexFormat(Id()), 0x101u);
    EXPECT_ASSERTS(GrDynasetLockVertices(m_dynaset, 1));
    GrDynasetSetBounds(m_dynaset, {0, 0, 0}, {1, 1, 1});
    EXPECT_ASSERTS(GrDynasetSetBounds(m_dynaset, {0, 0, 0}, {1, 1, 1}));

    uint16_t * indices = GrDynasetLockIndices(m_dynaset, 3);
    indices[0] = 2, indices[1] = 1, indices[2] = 0;
    EXPECT_ASSERTS(GrDynasetLockIndices(m_dynaset, 3));
    GrDynasetUnlock(m_dynaset);
    EXPECT_ASSERTS(GrDynasetUnlock(m_dynaset));
    EXPECT_EQ(table.geometryGetIndexCount(Id()), 3u);

    // The back end pulls the geometry under a view state's id.
    const uint32_t viewId = GrTransformGetView()->Id();
    float vertices[15] = {};
    uint16_t out[3] = {};
    uint32_t transformed = 7;
    table.geometryOutputVertices(3, vertices, 0x101, 3, out, Id(), viewId, nullptr, &transformed, 0);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(vertices[i], float(i));
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(transformed, 0u);
    // No conversion: another format or count is a misuse.
    EXPECT_ASSERTS(table.geometryOutputVertices(3, vertices, 0x105, 3, out, Id(), viewId, nullptr, &transformed, 0));
    EXPECT_ASSERTS(table.geometryOutputVertices(2, vertices, 0x101, 3, out, Id(), viewId, nullptr, &transformed, 0));

    // No indices: none copied.
    GrDynasetSetIndices(m_dynaset, 0, nullptr);
    EXPECT_EQ(table.geometryGetIndexCount(Id()), 0u);
    out[0] = 99;
    table.geometryOutputVertices(3, vertices, 0x101, 0, out, Id(), viewId, nullptr, &transformed, 0);
    EXPECT_EQ(out[0], 99);
    const uint16_t two[] = {0, 1};
    GrDynasetSetIndices(m_dynaset, 2, two);
    EXPECT_EQ(table.geometryGetIndexCount(Id()), 2u);

    // Ids of no object, or of another kind, are misuses.
    EXPECT_ASSERTS(table.geometryGetVertexFormat(Id() + 1000));
    EXPECT_ASSERTS(table.geometryGetVertexCount(viewId + 1000));
}

TEST_F(GrDyn, BoundsWithinAMillionOnEveryAxis) {
    GrDynasetLockVertices(m_dynaset, 1);
    GrDynasetSetBounds(m_dynaset, {-2, 0, 0}, {4, 2, 2});
    const GrBoundVolume & bounds = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(m_dynaset))->bounds;
    EXPECT_EQ(bounds.centre.x, 1.0f);
    EXPECT_EQ(bounds.halfExtents.x, 3.0f);
    EXPECT_NEAR(bounds.radius, std::sqrt(11.0f), 0.01f);
    struct Case {
        Vec3 low, high;
        bool set;
    };
    const Case cases[] = {
        {{-1000001, 0, 0}, {1, 1, 1}, false},
        {{0, 0, 0}, {1, 1, 1000001}, false},
        {{-1000000, -1000000, -1000000}, {1000000, 1000000, 1000000}, true},
    };
    for (const Case & c : cases) {
        GrDynasetLockVertices(m_dynaset, 1);
        GrDynasetSetBounds(m_dynaset, c.low, c.high);
        EXPECT_EQ(bounds.radius != 0.0f, c.set) << c.low.x;
    }
}

TEST_F(GrDyn, GroupsSlotsAndPaletteOfTheBase) {
    EXPECT_EQ(static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(m_dynaset))->PaletteSize(), 3u);
    CListed none(0, nullptr, 0, nullptr);
    EXPECT_EQ(none.GroupCount(), 1u);
    EXPECT_EQ(none.Slots(), std::vector<uint32_t>{0});
    EXPECT_EQ(none.PaletteSize(), 1u);
    // The slot list covers every group member: sizes 2 and 3 with two slots given make five.
    const uint32_t sizes[] = {2, 3}, slots[] = {4, 1};
    CListed listed(2, sizes, 2, slots);
    EXPECT_EQ(listed.Slots(), (std::vector<uint32_t>{4, 1, 0, 0, 0}));
    EXPECT_EQ(listed.PaletteSize(), 5u);
    const uint32_t zero[] = {1, 0};
    EXPECT_ASSERTS(CListed(2, zero, 0, nullptr));
}
