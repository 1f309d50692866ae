/*
 * Builds shapes and solid-colour textures with the GrBuild functions, reads them back from the
 * device layer and compares them with values worked out by hand. Read copies a geoset's vertices
 * and indices into vectors that the checks index directly, so they pin down the order in which the
 * builders emit vertices as well as the values.
 */
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/Support/GrModelFixture.h"
#include "Support/TestAssert.h"

#include <cmath>

namespace {

// Read casts the device's raw vertex data to this type, so the members must match GR_BUILD_FORMAT
// in order and size: position, normal, texture coordinates, 32 bytes with 4-byte floats.
struct Vertex {
    float p[3];
    float n[3];
    float uv[2];
};

struct Geometry {
    std::vector<Vertex>   vertices;
    std::vector<uint16_t> indices;
};

Geometry Read(uint32_t geosetId) {
    uint32_t count = 0, indexCount = 0, used = 0;
    const void * data = nullptr;
    const uint16_t * indices = nullptr;
    GrFvfCode format = 0;
    DdiGeosetGetData(geosetId, &count, &data, &format);
    DdiGeosetGetIndices(geosetId, &indexCount, &indices, &used);
    EXPECT_EQ(format, GR_BUILD_FORMAT);
    const auto * v = static_cast<const Vertex *>(data);
    return {{v, v + count}, {indices, indices + indexCount}};
}

using GrBuild = GrModelFixture;

} // namespace

TEST_F(GrBuild, Shapes) {
    HGrGeoset box = Open(GrBuildBox({0, 0, 0}, {2, 4, 6}));
    Geometry g = Read(GrGeosetFromHandle(box)->Id());
    // Each end is a fan of five vertices and four triangles, each of the four sides has four
    // vertices and two triangles: 2 * 5 + 4 * 4 = 26 vertices, 2 * 12 + 4 * 6 = 48 indices.
    // Corners are repeated because each face has its own normal.
    ASSERT_EQ(g.vertices.size(), 26u);
    ASSERT_EQ(g.indices.size(), 48u);
    struct Corner {
        uint32_t index;
        Vertex   want;
    };
    // Around the sides u grows by a quarter per corner: 0.25 at (2, 0), 0.5 at (2, 4), 0.75 at (0,
    // 4). The last side therefore ends at 1, not 0, back at (0, 0). v is 0.25 on the lower edge
    // and 0.75 on the upper, with 0 and 1 at the end centres.
    const Corner corners[] = {
        {0, {{1, 2, 0}, {0, 0, -1}, {0, 0}}},      {3, {{2, 4, 0}, {0, 0, -1}, {0.5f, 0.25f}}},
        {5, {{1, 2, 6}, {0, 0, 1}, {0, 1}}},       {9, {{0, 4, 6}, {0, 0, 1}, {0.75f, 0.75f}}},
        {13, {{2, 0, 6}, {0, -1, 0}, {0.25f, 0.75f}}}, {17, {{2, 4, 6}, {1, 0, 0}, {0.5f, 0.75f}}},
        {19, {{0, 4, 0}, {0, 1, 0}, {0.75f, 0.25f}}},  {23, {{0, 0, 0}, {-1, 0, 0}, {1, 0.25f}}},
    };
    for (const Corner & c : corners) {
        SCOPED_TRACE(c.index);
        const Vertex & v = g.vertices[c.index];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(v.p[k], c.want.p[k]);
            EXPECT_EQ(v.n[k], c.want.n[k]);
        }
        EXPECT_EQ(v.uv[0], c.want.uv[0]);
        EXPECT_EQ(v.uv[1], c.want.uv[1]);
    }
    EXPECT_EQ(std::vector<uint16_t>(g.indices.begin(), g.indices.begin() + 3), (std::vector<uint16_t>{0, 2, 1}));
    EXPECT_EQ(std::vector<uint16_t>(g.indices.end() - 6, g.indices.end()),
              (std::vector<uint16_t>{22, 23, 24, 24, 23, 25}));
    // Equal corners: 26 coincident vertices.
    Geometry flat = Read(GrGeosetFromHandle(Open(GrBuildBox({1, 1, 1}, {1, 1, 1})))->Id());
    for (const Vertex & v : flat.vertices)
        EXPECT_EQ(v.p[0] + v.p[1] + v.p[2], 3.0f);
    // Equal bounds pass, as above, but a minimum over the maximum on a single axis asserts.
    EXPECT_ASSERTS(GrBuildBox({0, 0, 1}, {1, 1, 0}));

    // A fan of three: four vertices, three triangles, the last closing at vertex 1.
    HGrModel fan = Open(GrBuildFan({1, 2, 3}, 3, 2, 1, Material()));
    Geometry f = Read(GrModelTestPart(fan, 0).geosetId);
    ASSERT_EQ(f.vertices.size(), 4u);
    EXPECT_EQ(f.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 1, 3}));
    EXPECT_EQ(f.vertices[0].uv[0], 0.5f);
    EXPECT_EQ(f.vertices[1].p[0], 3.0f);
    EXPECT_EQ(f.vertices[1].uv[0], 1.0f);
    EXPECT_EQ(f.vertices[1].uv[1], 0.5f);
    EXPECT_NEAR(f.vertices[2].p[1], 2 + 2 * std::sin(2.0943951f), 1e-5f);
    HGrMaterial material = Material();
    EXPECT_ASSERTS(GrBuildFan({0, 0, 0}, 2, 1, 0, material));
    EXPECT_ASSERTS(GrBuildFan({0, 0, 0}, 3, 1, 0, m_texture));

    // A cylinder of four: 22 vertices, 48 indices, the seam's rim vertex repeating the first with u = 1.
    const float centre[2] = {0, 0}, z[2] = {0, 2};
    HGrModel cylinder = Open(GrBuildCylinderModel(centre, z, 1, 4, Material()));
    Geometry c = Read(GrModelTestPart(cylinder, 0).geosetId);
    // Two caps of a centre and 4 + 1 rim vertices plus two rows of 5 for the side give 12 + 10 =
    // 22; caps and side take 24 indices each.
    ASSERT_EQ(c.vertices.size(), 22u);
    ASSERT_EQ(c.indices.size(), 48u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(c.vertices[5].p[k], c.vertices[1].p[k]);
    EXPECT_EQ(c.vertices[5].uv[0], 1.0f);
    EXPECT_EQ(c.vertices[1].uv[1], 0.75f);  // t = atan2(1, 1) / pi
    EXPECT_EQ(c.vertices[20].n[0], 1.0f);

    const float rect[4] = {0, 0, 4, 2};
    HGrModel r = Open(GrBuildRectModel(rect, 1, 5, Material()));
    Geometry q = Read(GrModelTestPart(r, 0).geosetId);
    ASSERT_EQ(q.vertices.size(), 4u);
    EXPECT_EQ(q.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(q.vertices[1].p[1], 2.0f);
    EXPECT_EQ(q.vertices[1].uv[1], 0.0f);
    // For the same rectangle, vertex 1 now has v = 1 where the model had 0, and u starts at -1, so
    // the two results are not interchangeable.
    Geometry frame = Read(GrGeosetFromHandle(Open(GrBuildRectGeoset(rect, 0, 5)))->Id());
    EXPECT_EQ(frame.vertices[1].uv[1], 1.0f);
    EXPECT_EQ(frame.vertices[0].uv[0], -1.0f);
}

TEST_F(GrBuild, SolidTexturesAndMaterials) {
    // Opaque colours keep texture operation 0 and draw opaque; others blend (operation 7).
    struct Case {
        uint32_t argb;
        uint32_t translucent;
    };
    // Alpha alone decides: the grey with alpha 0xFF is opaque, the white with alpha 0x80 is
    // translucent.
    for (const Case & c : {Case{0xFF808080, 0}, Case{0x80FFFFFF, GR_MATERIAL_TRANSLUCENT}}) {
        HGrMaterial material = Open(GrBuildSolidMaterial(c.argb));
        const GrMaterialInfo info = GrMaterialGetInfo(GrMaterialFromHandle(material));
        EXPECT_EQ(info.objectFlags & GR_MATERIAL_TRANSLUCENT, c.translucent) << std::hex << c.argb;
        const uint32_t * ids = nullptr;
        ASSERT_EQ(DdiMaterialGetTextures(info.collageId, &ids), 1u);
        DdiSize size{};
        uint32_t levels = 0, flags = 0;
        DdiTextureGetData(ids[0], &size, &levels, &flags);
        EXPECT_EQ(size.width, 4u);
        // 4 x 4 halves to 2 x 2 and then 1 x 1, hence three levels.
        EXPECT_EQ(levels, 3u);
        uint32_t texels[16] = {};
        DdiTextureBltAll(ids[0], texels, IMG_ARGB_8888, 16, 0);
        EXPECT_EQ(texels[5] >> 24, c.argb >> 24);
    }
    // The block lives on the builder's stack: a hand-over flag is not taken.
    HGrTexture handed = Open(GrBuildSolidTextureEx(0xFF00FF00, GR_TEXTURE_TRANSFER));
    EXPECT_TRUE(GrTextureIsReady(GrTextureRefFromHandle(handed)));
    HGrTextureCube cube = Open(GrBuildSolidCubeTexture(0xFF00FF00, GR_TEXTURE_TRANSFER));
    EXPECT_EQ(GrTextureGetKind(GrTextureRefFromHandle(cube)), 2u);
}
