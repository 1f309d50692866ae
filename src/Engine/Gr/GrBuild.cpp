/*
 * Makes simple shapes and solid-colour textures and materials in code. The shape builders fill
 * arrays of one shared vertex layout and pass them to one geoset helper; the model variants join
 * that geoset to a material and close it. Triangles are wound so that the cross product of the two
 * edges from their first vertex points along the stored normal. Solid colours go through one small
 * block on the stack that serves each texture level and cube face.
 */
#include "Engine/Gr/GrBuild.h"
#include "Base/rtl/EdError.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace IGrBuild {

// The member order must follow GR_BUILD_FORMAT, the only description of the array that the geoset
// call receives.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(Vertex) == 32);

HGrGeoset Geoset(const std::vector<Vertex> & vertices, const std::vector<uint16_t> & indices) {
    return GrGeosetCreate(uint32_t(vertices.size()), GR_BUILD_FORMAT, vertices.data(), uint32_t(indices.size()),
                          indices.data(), 0);
}

// A one-part model of a geoset the builder then closes.
HGrModel Model(HGrGeoset geoset, HGrMaterial material) {
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    return model;
}

// Three levels of a 4 x 4 texture, each the same block, on the stack: always copied, never
// handed over.
constexpr uint32_t COPIED = ~uint32_t(GR_TEXTURE_TRANSFER);

// The table points into the object's own block, so the object must live until the create call
// returns, and a copy of it would still point at the original's block. One block can serve all
// three levels because the colour is the same at each size.
struct SolidLevels {
    explicit SolidLevels(uint32_t argb) { GrBuildSolidBlock(argb, &format, block); }
    uint8_t   block[16];
    ImgFormat format;
    ImgBuffer table[4] = {block, block, block, nullptr};
};

constexpr uint32_t SOLID_LEVELS = 3;

} // namespace IGrBuild

using IGrBuild::Vertex;

HGrGeoset GrBuildBox(const Vec3 & a, const Vec3 & b) {
    ASSERT(b.x >= a.x);
    ASSERT(b.y >= a.y);
    ASSERT(b.z >= a.z);
    const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    // Corners repeat because each face needs its own normal and texture pairs. Vertices 0 to 4 are
    // the low z cap with its centre first, 5 to 9 the high z cap, then four per side. Around the
    // sides u runs from 0 to 1 in quarters, and v from 0.25 to 0.75.
    const std::vector<Vertex> v = {
        {cx, cy, a.z, 0, 0, -1, 0, 0},         {a.x, a.y, a.z, 0, 0, -1, 0, 0.25f},
        {b.x, a.y, a.z, 0, 0, -1, 0.25f, 0.25f}, {b.x, b.y, a.z, 0, 0, -1, 0.5f, 0.25f},
        {a.x, b.y, a.z, 0, 0, -1, 0.75f, 0.25f}, {cx, cy, b.z, 0, 0, 1, 0, 1},
        {a.x, a.y, b.z, 0, 0, 1, 0, 0.75f},      {b.x, a.y, b.z, 0, 0, 1, 0.25f, 0.75f},
        {b.x, b.y, b.z, 0, 0, 1, 0.5f, 0.75f},   {a.x, b.y, b.z, 0, 0, 1, 0.75f, 0.75f},
        {a.x, a.y, a.z, 0, -1, 0, 0, 0.25f},     {b.x, a.y, a.z, 0, -1, 0, 0.25f, 0.25f},
        {a.x, a.y, b.z, 0, -1, 0, 0, 0.75f},     {b.x, a.y, b.z, 0, -1, 0, 0.25f, 0.75f},
        {b.x, a.y, a.z, 1, 0, 0, 0.25f, 0.25f},  {b.x, b.y, a.z, 1, 0, 0, 0.5f, 0.25f},
        {b.x, a.y, b.z, 1, 0, 0, 0.25f, 0.75f},  {b.x, b.y, b.z, 1, 0, 0, 0.5f, 0.75f},
        {b.x, b.y, a.z, 0, 1, 0, 0.5f, 0.25f},   {a.x, b.y, a.z, 0, 1, 0, 0.75f, 0.25f},
        {b.x, b.y, b.z, 0, 1, 0, 0.5f, 0.75f},   {a.x, b.y, b.z, 0, 1, 0, 0.75f, 0.75f},
        {a.x, b.y, a.z, -1, 0, 0, 0.75f, 0.25f}, {a.x, a.y, a.z, -1, 0, 0, 1, 0.25f},
        {a.x, b.y, b.z, -1, 0, 0, 0.75f, 0.75f}, {a.x, a.y, b.z, -1, 0, 0, 1, 0.75f},
    };
    std::vector<uint16_t> i = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 5, 6, 7, 5, 7, 8, 5, 8, 9, 5, 9, 6};
    for (uint16_t s : {10, 14, 18, 22})
        i.insert(i.end(), {s, uint16_t(s + 1), uint16_t(s + 2), uint16_t(s + 2), uint16_t(s + 1), uint16_t(s + 3)});
    return IGrBuild::Geoset(v, i);
}

HGrModel GrBuildFan(const Vec3 & c, uint32_t n, float r, uint32_t mapping, HGrMaterial material) {
    ASSERT(n >= 3);
    ASSERT(GrMaterialFromHandle(material));
    std::vector<Vertex> v;
    v.push_back({c.x, c.y, c.z, 0, 0, -1, mapping == 1 ? 0.5f : 0.0f, mapping == 1 ? 0.5f : 0.0f});
    const float step = 6.2831855f / float(n);
    float angle = 0.0f;
    for (uint32_t k = 1; k <= n; ++k, angle += step) {
        const float cs = std::cos(angle), sn = std::sin(angle);
        // Mapping 1 fits the rim into the 0..1 square: angle 0 gives (1, 0.5) and a quarter turn
        // (0.5, 0), so v runs against y.
        const float u = mapping == 1 ? (cs + 1) / 2 : cs;
        const float w = mapping == 1 ? (1 - sn) / 2 : sn;
        v.push_back({c.x + r * cs, c.y + r * sn, c.z, 0, 0, -1, u, w});
    }
    std::vector<uint16_t> i;
    // The modulo closes the fan on the first rim vertex: n = 4 gives (0, 2, 1), (0, 3, 2), (0, 4,
    // 3), (0, 1, 4). The rim runs counterclockwise, so naming the later vertex first makes the
    // triangles face -z.
    for (uint32_t k = 1; k <= n; ++k)
        i.insert(i.end(), {0, uint16_t(k % n + 1), uint16_t(k)});
    return IGrBuild::Model(IGrBuild::Geoset(v, i), material);
}

// The 4n + 6 vertices are addressed by 16-bit indices, so n can be at most 16382. The cap at
// zRange[1] gets the normal +z, so the range must run from low to high.
HGrGeoset GrBuildCylinderGeoset(const float centre[2], const float zRange[2], float r, uint32_t n) {
    ASSERT(n >= 3);
    const float x = centre[0], y = centre[1], z0 = zRange[0], z1 = zRange[1];
    // The rim's angle from the middle plane, as a share of a half turn, sets its v between the cap
    // centres at 0 and 1. Height 2 and radius 1 give atan2(1, 1) / pi = 0.25, so the rims lie at
    // 0.75 and 0.25.
    const float t = float(std::atan2(std::fabs(z1 - z0) / 2, r) / std::numbers::pi);
    // The extra entry repeats the first rim position, so that the seam can carry u = 1 as well as
    // u = 0.
    std::vector<float> cs(n + 1), sn(n + 1);
    for (uint32_t k = 0; k <= n; ++k) {
        // The seam closes on the first rim vertex exactly.
        const double a = k == n ? 0.0 : k * 2 * std::numbers::pi / n;
        cs[k] = float(std::cos(a));
        sn[k] = float(std::sin(a));
    }
    const auto u = [n](uint32_t k) { return float(k) / float(n); };
    std::vector<Vertex> v;
    v.push_back({x, y, z1, 0, 0, 1, 0.5f, 1});
    for (uint32_t k = 0; k <= n; ++k)
        v.push_back({x + r * cs[k], y + r * sn[k], z1, 0, 0, 1, u(k), 0.5f + t});
    v.push_back({x, y, z0, 0, 0, -1, 0.5f, 0});
    for (uint32_t k = 0; k <= n; ++k)
        v.push_back({x + r * cs[k], y + r * sn[k], z0, 0, 0, -1, u(k), 0.5f - t});
    for (uint32_t k = 0; k <= n; ++k) {
        v.push_back({x + r * cs[k], y + r * sn[k], z1, cs[k], sn[k], 0, u(k), 0.5f + t});
        v.push_back({x + r * cs[k], y + r * sn[k], z0, cs[k], sn[k], 0, u(k), 0.5f - t});
    }
    // The vertices are the top centre at 0, the top rim from 1, the bottom centre at n + 2, the
    // bottom rim from n + 3 and the side pairs from 2n + 4. For n = 3 these are 0, 1, 5, 6 and 10.
    std::vector<uint16_t> i;
    for (uint32_t k = 0; k < n; ++k)
        i.insert(i.end(), {0, uint16_t(k + 1), uint16_t(k + 2)});
    for (uint32_t k = 0; k < n; ++k)
        i.insert(i.end(), {uint16_t(n + 2), uint16_t(n + 4 + k), uint16_t(n + 3 + k)});
    for (uint32_t k = 0; k < n; ++k) {
        const uint16_t s = uint16_t(2 * n + 4 + 2 * k);
        i.insert(i.end(), {s, uint16_t(s + 1), uint16_t(s + 2), uint16_t(s + 2), uint16_t(s + 1), uint16_t(s + 3)});
    }
    return IGrBuild::Geoset(v, i);
}

HGrModel GrBuildCylinderModel(const float centre[2], const float zRange[2], float radius, uint32_t segments,
                              HGrMaterial material) {
    return IGrBuild::Model(GrBuildCylinderGeoset(centre, zRange, radius, segments), material);
}

HGrGeoset GrBuildRectGeoset(const float rc[4], uint32_t kind, float z) {
    const float uv[2][4][2] = {{{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}};
    const float (&t)[4][2] = uv[kind == 1 ? 1 : 0];
    const std::vector<Vertex> v = {
        {rc[0], rc[1], z, 0, 0, -1, t[0][0], t[0][1]},
        {rc[0], rc[3], z, 0, 0, -1, t[1][0], t[1][1]},
        {rc[2], rc[1], z, 0, 0, -1, t[2][0], t[2][1]},
        {rc[2], rc[3], z, 0, 0, -1, t[3][0], t[3][1]},
    };
    return IGrBuild::Geoset(v, {0, 1, 2, 2, 1, 3});
}

HGrModel GrBuildRectModel(const float rect[4], uint32_t kind, float z, HGrMaterial material) {
    return IGrBuild::Model(GrBuildRectGeoset(rect, kind, z), material);
}

HGrTexture GrBuildSolidTexture(const uint32_t & argb) {
    return GrBuildSolidTextureEx(argb, 0);
}

// The transfer flag is masked off whatever the caller passes, because the levels go out of scope
// on return.
HGrTexture GrBuildSolidTextureEx(const uint32_t & argb, uint32_t textureFlags) {
    IGrBuild::SolidLevels levels(argb);
    return GrTextureCreate(levels.table, levels.format, {4, 4}, IGrBuild::SOLID_LEVELS,
                           textureFlags & IGrBuild::COPIED);
}

HGrTextureCube GrBuildSolidCubeTexture(const uint32_t & argb, uint32_t textureFlags) {
    IGrBuild::SolidLevels levels(argb);
    ImgBuffer * const faces[6] = {levels.table, levels.table, levels.table,
                                  levels.table, levels.table, levels.table};
    return GrTextureCubeCreate(faces, levels.format, {4, 4}, IGrBuild::SOLID_LEVELS, textureFlags & IGrBuild::COPIED);
}

HGrMaterial GrBuildSolidMaterial(const uint32_t & argb) {
    return GrBuildSolidMaterialEx(argb, 0, 0);
}

HGrMaterial GrBuildSolidMaterialEx(const uint32_t & argb, uint32_t materialFlags, uint32_t textureFlags) {
    HGrTexture texture = GrBuildSolidTextureEx(argb, textureFlags);
    // The alpha byte decides: 0xFF336699 is opaque and gets 0, while 0x80336699 has alpha 128 and
    // gets 7.
    const uint32_t op = (argb >> 24) == 255 ? 0 : 7;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, materialFlags, 0);
    HandleClose(texture);
    return material;
}
