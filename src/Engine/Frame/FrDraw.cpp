// Quads, textured quads from image files, dashed outlines and nine-part borders, with the
// textures of image files kept by name until the model cache is flushed.
#include "Engine/Frame/FrDraw.h"
#include "Engine/Frame/Frame.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgFmt.h"

#include <cmath>
#include <string>
#include <vector>

namespace IFrame {
namespace {

// The callers' words are the texture stage's flags. Images are clamped at their edges (0x180) and,
// unless the caller blends them into the frame buffer by kind 7, blended by kind 13 with their
// alpha taken with the model colour's (0x10), which carries the frame's fade.
constexpr uint32_t IMAGE_STAGE = 0x180;
constexpr uint32_t FADED_STAGE = GR_STAGE_FB_KIND13 | 0x10;
// Drawn from either side, once the texture is in.
constexpr uint32_t IMAGE_CREATION = GR_MATERIAL_DISABLE_CULLING | GR_MATERIAL_WAIT_READY;

// Handed to GrGeosetCreate as raw memory in DRAW_FORMAT, so the order and the size of the fields
// must match that format.
struct CVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(CVertex) == 20);

// The entry owns a copy of the name, which the hash lookup compares against, and one texture
// handle, closed by FrFlushModelCache.
struct CCachedTexture {
    CHashLink    link;
    std::wstring name;
    HGrTexture   texture;
};

THashTable<CCachedTexture> & Cache() {
    static THashTable<CCachedTexture> s_cache{&CCachedTexture::link};
    return s_cache;
}

// Loads a file on its first request and then returns the cached handle. That handle stays the
// cache's own, so callers must not close it. A failed load stops at the assertion before the entry
// is inserted.
HGrTexture CachedTexture(const wchar_t file[]) {
    ASSERT(file);
    THashTable<CCachedTexture> & cache = Cache();
    if (CCachedTexture * found = HashFindByWideName(&cache, file, [](const CCachedTexture & c) { return c.name.c_str(); }))
        return found->texture;
    auto * entry = new CCachedTexture{{}, file, GrTextureLoad(file, 0)};
    ASSERT(entry->texture);
    HashInsert(&cache, entry, StrHashIW(file));
    return entry->texture;
}

} // namespace

// The caller owns the returned material and closes it once a model has been built over it. The
// texture is not closed here because it belongs to the cache.
HGrMaterial DrawImageMaterial(const wchar_t file[], uint32_t blend, uint32_t flags) {
    HGrTexture texture = CachedTexture(file);
    const uint32_t stage = flags | IMAGE_STAGE | (flags & GR_STAGE_FB_KIND7 ? 0 : FADED_STAGE);
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &blend, &stage, nullptr, nullptr, IMAGE_CREATION, blend >= 13 ? 12 : 0);
    ASSERT(material);
    return material;
}

HGrMaterial DrawColourMaterial(uint32_t argb) {
    HGrTexture texture = GrBuildSolidTexture(argb);
    const uint32_t op = 7;
    const uint32_t stageFlags = 0x2 | 0x8 | 0x10;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, 0, 0);
    ASSERT(material);
    // The solid texture is not cached, so this handle is closed here and the material's own
    // reference keeps the texture alive.
    HandleClose(texture);
    return material;
}

namespace {

// Closes the geoset it made but leaves the material to the caller, which is how several dimming
// quads can share one. Indices are 16 bits wide, which limits a model to 65536 vertices.
HGrModel Model(const std::vector<CVertex> & vertices, const std::vector<uint16_t> & indices, HGrMaterial material) {
    HGrGeoset geoset = GrGeosetCreate(uint32_t(vertices.size()), DRAW_FORMAT, vertices.data(),
                                      uint32_t(indices.size()), indices.data(), 0);
    ASSERT(geoset);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(model);
    HandleClose(geoset);
    // The drawing is in client units: the object transform adds nothing.
    GrModelObjectResetTransform(model, 0);
    GrModelSetUserId(model, DRAW_USER_ID);
    GrModelSetLayer(model, DRAW_LAYER);
    return model;
}

// A model over a material made here: the model keeps its own reference.
HGrModel ModelOwning(const std::vector<CVertex> & vertices, const std::vector<uint16_t> & indices, HGrMaterial material) {
    HGrModel model = Model(vertices, indices, material);
    HandleClose(material);
    return model;
}

} // namespace

// The rectangle is x0, y0, x1, y1 with y upwards, while v runs down the image, so the lower edge
// takes uvEnd's v. The two triangles share the diagonal from vertex 1 to 2 and wind the same way.
HGrModel DrawQuad(const float rect[4], const float uvStart[2], const float uvEnd[2], HGrMaterial material) {
    const std::vector<CVertex> vertices = {
        {rect[0], rect[1], 0, uvStart[0], uvEnd[1]},
        {rect[2], rect[1], 0, uvEnd[0], uvEnd[1]},
        {rect[0], rect[3], 0, uvStart[0], uvStart[1]},
        {rect[2], rect[3], 0, uvEnd[0], uvStart[1]},
    };
    return Model(vertices, {0, 2, 1, 1, 2, 3}, material);
}

HGrModel DrawImageQuad(const float rect[4], const wchar_t file[], const float imageSize[2], const float origin[2],
                       const float size[2], uint32_t blend, uint32_t flags) {
    const float w = imageSize[0], h = imageSize[1];
    // Both ends are pulled in by half a texel so that sampling stays on texel centres and
    // filtering does not mix in neighbouring pixels. For 32 texels from 16 in an image 64 wide, u
    // runs from 16.5/64 to 47.5/64. The image size must not be zero.
    const float start[2] = {origin[0] / w + 0.5f / w, origin[1] / h + 0.5f / h};
    const float end[2] = {(origin[0] + size[0]) / w - 0.5f / w, (origin[1] + size[1]) / h - 0.5f / h};
    HGrMaterial material = DrawImageMaterial(file, blend, flags);
    HGrModel model = DrawQuad(rect, start, end, material);
    HandleClose(material);
    return model;
}

HGrModel DrawDashedOutline(const float rect[4], uint32_t argb, uint32_t pattern) {
    std::vector<uint32_t> texels(32 * 32);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x)
            texels[y * 32 + x] = (pattern >> x) & 1 ? argb : 0;
    }
    ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(texels.data()), nullptr};
    HGrTexture texture = GrTextureCreate(levels, IMG_ARGB_8888, {32, 32}, 1, 0);
    const uint32_t op = 7;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    ASSERT(material);
    HandleClose(texture);
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    // One texel covers one unit, so the pattern repeats every 32 units: an edge 96 long has u
    // running from 0 to 3.
    const float across = std::fabs(x1 - x0) / 32, up = std::fabs(y1 - y0) / 32;
    // Corners are repeated because u runs along x on the bottom and top edges but along y on the
    // left and right ones.
    const std::vector<CVertex> vertices = {
        {x0, y0, 0, 0, 0}, {x1, y0, 0, across, 0}, {x0, y1, 0, 0, 0}, {x1, y1, 0, across, 0},
        {x0, y0, 0, 0, 0}, {x0, y1, 0, up, 0},     {x1, y0, 0, 0, 0}, {x1, y1, 0, up, 0},
    };
    return ModelOwning(vertices, {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7}, material);
}

namespace {

// Edges and texture coordinates along one axis: outer low, inner low, inner high, outer high.
void NineAxis(float low, float high, float insetLow, float insetHigh, float texels, float edges[4], float coords[4]) {
    const float half = 0.5f / texels;
    // The axis may run backwards; the sign makes the insets point inwards either way.
    const float sign = low > high ? -1.0f : 1.0f;
    float innerLow = low + sign * insetLow;
    float innerHigh = high - sign * insetHigh;
    edges[0] = low;
    edges[3] = high;
    coords[0] = half;
    coords[3] = 1 - half;
    // The insets together are longer than the axis, so the middle part vanishes and both ends meet
    // at a point that shares the length in proportion. Insets of 20 and 40 on a length of 30 split
    // at 10. The ends then show only their outer texels, cropped instead of squeezed. The divisor
    // cannot be zero here, as insets of zero never cross.
    if ((innerHigh - innerLow) * sign < 0) {
        const float split = low + insetLow / (insetLow + insetHigh) * (high - low);
        innerLow = innerHigh = split;
        coords[1] = std::fabs(split - low) / texels;
        coords[2] = 1 - std::fabs(high - split) / texels;
    } else {
        // An inset counts texels as well as units, so corners keep their size, and the scaling
        // fits them between the half-texel ends. An inset of 10 in 64 texels gives about 0.162,
        // and 0.838 from the other side.
        coords[1] = half + (1 - 2 * half) * insetLow / texels;
        coords[2] = half + (1 - 2 * half) * (1 - insetHigh / texels);
    }
    edges[1] = innerLow;
    edges[2] = innerHigh;
}

} // namespace

// Insets come in the order left, bottom, right, top. The 16 grid vertices are shared by nine
// cells, so corners keep their size while edges and middle stretch.
HGrModel DrawNinePart(const float rect[4], const float insets[4], const wchar_t file[], const float imageSize[2],
                      uint32_t blend, uint32_t flags) {
    float xs[4], us[4], ys[4], vs[4];
    NineAxis(rect[0], rect[2], insets[0], insets[2], imageSize[0], xs, us);
    NineAxis(rect[1], rect[3], insets[1], insets[3], imageSize[1], ys, vs);
    // y grows upwards and v downwards: the image's lowest rows go to the lower edge.
    for (float & v : vs)
        v = 1 - v;
    std::vector<CVertex> vertices;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            vertices.push_back({xs[column], ys[row], 0, us[column], vs[row]});
    }
    std::vector<uint16_t> indices;
    for (uint16_t row = 0; row < 3; ++row) {
        for (uint16_t column = 0; column < 3; ++column) {
            // a and b are the cell's lower corners, c and d the upper ones, one row of four
            // further on. The first cell gives 0, 4, 1 and 1, 4, 5, the same winding as DrawQuad.
            const uint16_t a = uint16_t(row * 4 + column), b = uint16_t(a + 1), c = uint16_t(a + 4), d = uint16_t(a + 5);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    }
    return ModelOwning(vertices, indices, DrawImageMaterial(file, blend, flags));
}

uint32_t DrawCachedTextures() {
    uint32_t count = 0;
    for (const CCachedTexture * c = Cache().Head(); c; c = Cache().Next(c))
        ++count;
    return count;
}

} // namespace IFrame

// Closes only the cache's references. Materials hold their own, as DrawColourMaterial relies on,
// so models already built keep their textures, and the next request for a name loads its file
// again.
void FrFlushModelCache() {
    THashTable<IFrame::CCachedTexture> & cache = IFrame::Cache();
    while (IFrame::CCachedTexture * entry = cache.Head()) {
        // Unlinked before it is deleted, so that Head moves on to the next entry and the loop ends
        // with an empty table.
        HashRemove(&cache, entry);
        HandleClose(entry->texture);
        delete entry;
    }
}
