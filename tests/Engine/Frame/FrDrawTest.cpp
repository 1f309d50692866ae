// The frame draw models on the recording back end, read back from their geosets.
#include "Engine/Frame/FrDraw.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrMaterialInt.h"
#include "Engine/Gr/Support/GrModelFixture.h"

#include <cmath>

namespace {

// Builds the frame's quads, outlines and nine-part borders, then reads their vertices and indices
// back from the device to compare them with worked-out values. FrameDraw::Read checks the marks
// common to these models and copies the buffers into a Geometry, which the tests then examine. The
// five floats of Vertex must keep this order and size, because Read casts the raw buffer to it.
// Textures used by image models stay in a cache shared between tests, so the fixture flushes it at
// the end of each one.
struct Vertex {
    float x, y, z, u, v;
    bool operator==(const Vertex &) const = default;
};

// GoogleTest finds this by its name and namespace and prints the members in a failure message
// instead of raw bytes.
void PrintTo(const Vertex & v, std::ostream * out) {
    *out << "{" << v.x << ", " << v.y << ", " << v.z << ", " << v.u << ", " << v.v << "}";
}

struct Geometry {
    std::vector<Vertex>   vertices;
    std::vector<uint16_t> indices;
};

class FrameDraw : public GrModelFixture {
protected:
    ~FrameDraw() override { FrFlushModelCache(); }

    // The geometry of a frame model, after checking what every frame model carries.
    Geometry Read(HGrModel model) {
        Open(model);
        EXPECT_EQ(GrModelObjectGetUserId(model), 0x66726D65u);
        EXPECT_EQ(GrModelTestLayer(model), 6u);
        const uint32_t geoset = GrModelTestPart(model, 0).geosetId;
        uint32_t count = 0, indexCount = 0, used = 0;
        const void * data = nullptr;
        const uint16_t * indices = nullptr;
        GrFvfCode format = 0;
        DdiGeosetGetData(geoset, &count, &data, &format);
        DdiGeosetGetIndices(geoset, &indexCount, &indices, &used);
        // The cast below is right for this vertex format alone.
        EXPECT_EQ(format, 257u);
        const auto * v = static_cast<const Vertex *>(data);
        return {{v, v + count}, {indices, indices + indexCount}};
    }
};

TEST_F(FrameDraw, QuadTakesVFromTheUpperEdge) {
    const float rect[4] = {10, 20, 110, 70};
    const float start[2] = {0.25f, 0.125f}, end[2] = {0.75f, 0.875f};
    const Geometry g = Read(IFrame::DrawQuad(rect, start, end, Material()));
    // A rect is left, lower, right, upper, and vertices run from the lower left, so the first pair
    // takes the end v of 0.875 and the upper pair the start v of 0.125. Comparison is exact, which
    // works because these fractions have exact binary forms.
    EXPECT_EQ(g.vertices, (std::vector<Vertex>{{10, 20, 0, 0.25f, 0.875f}, {110, 20, 0, 0.75f, 0.875f},
                                               {10, 70, 0, 0.25f, 0.125f}, {110, 70, 0, 0.75f, 0.125f}}));
    // Two triangles sharing the diagonal from vertex 1 to vertex 2.
    EXPECT_EQ(g.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
}

TEST_F(FrameDraw, ImageQuadsInsetHalfATexelAndShareTheirTexture) {
    const float rect[4] = {0, 0, 16, 8};
    const float image[2] = {64, 32}, origin[2] = {8, 4}, size[2] = {16, 8};
    // The words are the texture stage's: clamped, and blended with the model's alpha by kind 13
    // unless they blend by kind 7.
    struct Case {
        const wchar_t * file;
        uint32_t        blend, flags;
        uint32_t        stageFlags;
        uint32_t        sortOrder;  // 0: what the core chooses
    };
    // The file names differ only in case, which the count of one cached texture at the end relies
    // on. Each expected word holds 0x180 and the caller's flags: 0x4 gives 0x196, while 0x100000
    // gives 0x100180, without the 0x12 found in the other rows.
    const Case cases[] = {
        {L"ui\\panel.tga", 13, 0, 0x192, 12},
        {L"UI\\PANEL.TGA", 2, 0x100000, 0x100180, 0},
        {L"Ui\\Panel.tga", 12, 0x4, 0x196, 0},
        {L"ui\\panel.tga", 7, 0x12, 0x192, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend);
        HGrModel model = IFrame::DrawImageQuad(rect, c.file, image, origin, size, c.blend, c.flags);
        const Geometry g = Read(model);
        ASSERT_EQ(g.vertices.size(), 4u);
        // The source area starts at pixel 8 and is 16 wide, so u runs from 8 + 0.5 to 24 - 0.5
        // over 64. Likewise v runs from 4.5 to 11.5 over 32, with the smaller value at the upper
        // edge.
        EXPECT_FLOAT_EQ(g.vertices[0].u, 8.5f / 64);
        EXPECT_FLOAT_EQ(g.vertices[1].u, 23.5f / 64);
        EXPECT_FLOAT_EQ(g.vertices[2].v, 4.5f / 32);
        EXPECT_FLOAT_EQ(g.vertices[0].v, 11.5f / 32);
        HGrMaterial material = Open(IFrame::DrawImageMaterial(c.file, c.blend, c.flags));
        const CGrMaterial & made = *GrMaterialFromHandle(material);
        // Drawn from either side, once the texture is in.
        EXPECT_EQ(made.creationFlags, GR_MATERIAL_DISABLE_CULLING | GR_MATERIAL_WAIT_READY);
        const auto & stages = static_cast<const CGrMatObjOps &>(*made.object);
        EXPECT_EQ(stages.ops, std::vector<uint32_t>{c.blend});
        EXPECT_EQ(stages.stageFlags, std::vector<uint32_t>{c.stageFlags});
        uint32_t sortOrder = c.sortOrder;
        // With no fixed number to expect, a plain material is made from the same texture, blend,
        // stage and creation flags, and its order is the reference.
        if (!sortOrder) {
            HGrTexture texture = Keep(GrTextureLoad(c.file, 0));
            sortOrder = GrMaterialFromHandle(Open(GrMaterialCreate(1, &texture, &c.blend, &c.stageFlags, nullptr,
                                                                   nullptr, made.creationFlags, 0)))->sortOrder;
        }
        EXPECT_EQ(GrMaterialFromHandle(material)->sortOrder, sortOrder);
    }
    EXPECT_EQ(IFrame::DrawCachedTextures(), 1u);
    FrFlushModelCache();
    EXPECT_EQ(IFrame::DrawCachedTextures(), 0u);
}

TEST_F(FrameDraw, DashedOutlineRepeatsEvery32Units) {
    const float rect[4] = {0, 0, 64, 16};
    const Geometry g = Read(IFrame::DrawDashedOutline(rect, 0xFF00FF00, 0xFFFF0000));
    // Each edge has its own two vertices, since u restarts at 0 on each: 64 / 32 = 2 along the
    // long edges and 16 / 32 = 0.5 along the short ones.
    EXPECT_EQ(g.vertices, (std::vector<Vertex>{{0, 0, 0, 0, 0}, {64, 0, 0, 2, 0}, {0, 16, 0, 0, 0}, {64, 16, 0, 2, 0},
                                               {0, 0, 0, 0, 0}, {0, 16, 0, 0.5f, 0}, {64, 0, 0, 0, 0},
                                               {64, 16, 0, 0.5f, 0}}));
    // One triangle per edge, with its last index repeated, so it has no area.
    EXPECT_EQ(g.indices, (std::vector<uint16_t>{0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7}));
}

TEST_F(FrameDraw, NinePartGridAndItsCollapse) {
    const float image[2] = {32, 32};
    const float insets[4] = {8, 4, 8, 12};  // left, lower, right, upper
    const float roomy[4] = {0, 0, 100, 50};
    Geometry g = Read(IFrame::DrawNinePart(roomy, insets, L"ui\\border.tga", image, 0, 0));
    ASSERT_EQ(g.vertices.size(), 16u);
    // Nine cells of two triangles each: 9 x 6 = 54.
    ASSERT_EQ(g.indices.size(), 54u);
    const float hx = 0.5f / 32;
    const float xs[4] = {0, 8, 92, 100}, ys[4] = {0, 4, 38, 50};
    // Insets are fractions of the image, scaled into the range left by half a texel at each end:
    // the second u is 1/64 + 31/32 x 8/32 = 0.2578125.
    const float us[4] = {hx, hx + (1 - 2 * hx) * 8 / 32, hx + (1 - 2 * hx) * (1 - 8.0f / 32), 1 - hx};
    // The texture's lowest rows (v near 1) at the lower edge.
    const float vs[4] = {1 - hx, 1 - hx - (1 - 2 * hx) * 4 / 32, 1 - hx - (1 - 2 * hx) * (1 - 12.0f / 32), hx};
    // Four vertices to a row, rows from the lower edge up: i % 4 is the column and i / 4 the row.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(g.vertices[i].x, xs[i % 4]);
        EXPECT_FLOAT_EQ(g.vertices[i].y, ys[i / 4]);
        EXPECT_FLOAT_EQ(g.vertices[i].u, us[i % 4]);
        EXPECT_FLOAT_EQ(g.vertices[i].v, vs[i / 4]);
    }
    EXPECT_EQ(std::vector<uint16_t>(g.indices.begin(), g.indices.begin() + 6), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ(*std::max_element(g.indices.begin(), g.indices.end()), 15);

    // Narrower than its insets: both inner edges at the proportional split, never folded over.
    const float narrow[4] = {0, 0, 10, 8};
    // Both pairs of insets add up to 16, more than the 10 x 8 on offer. The width splits at 10 x 8
    // / 16 = 5.
    g = Read(IFrame::DrawNinePart(narrow, insets, L"ui\\border.tga", image, 0, 0));
    EXPECT_FLOAT_EQ(g.vertices[1].x, 5);
    EXPECT_FLOAT_EQ(g.vertices[2].x, 5);
    // Here the half texel no longer enters: 5 units from the edge read 5 pixels of the 32.
    EXPECT_FLOAT_EQ(g.vertices[1].u, 5.0f / 32);
    EXPECT_FLOAT_EQ(g.vertices[2].u, 1 - 5.0f / 32);
    EXPECT_FLOAT_EQ(g.vertices[4].y, 2);  // 8 x 4 / 16
    EXPECT_FLOAT_EQ(g.vertices[8].y, 2);
    EXPECT_FLOAT_EQ(g.vertices[4].v, 1 - 2.0f / 32);
    // The upper part keeps 8 x 12 / 16 = 6 units, hence 6 pixels. Rows 1 and 2 share a height but
    // not a v, so the middle band has no area.
    EXPECT_FLOAT_EQ(g.vertices[8].v, 6.0f / 32);
}

} // namespace
