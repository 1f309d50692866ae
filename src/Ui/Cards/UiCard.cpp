// A card's models: the face quad, the two-band glow ring and the clone of the shared frame, which
// is made with the first card and closed with the last.
#include "Ui/Cards/UiCard.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Const/ConstTypes.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Cards/UiCardFrameMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IUiCard {
namespace {

constexpr FileId FRAME_TEXTURE = 164307;
constexpr FileId RING_TEXTURE = 164397;
constexpr uint32_t RING_TEXTURE_FLAGS = 0x20;
constexpr uint32_t SPOT_SIDE = 32;
constexpr uint32_t SPOT_TEXTURE_FLAGS = 0x10;
constexpr float SPOT_LEVEL = 200.0f;
constexpr uint32_t MODEL_MATERIAL_FLAGS = 384;
constexpr float FACE_DEPTH = -0.005f;
constexpr float RING_DEPTH = -0.015f;
constexpr float RING_BAND = 0.0234375f;
constexpr uint32_t QUAD_FORMAT = 0x101;  // position and one texture set
// Both triangles run clockwise with x to the right and y up, given the order in which MakeFace
// lists its vertices: bottom left, top left, bottom right, top right.
constexpr uint16_t QUAD_INDICES[] = {0, 1, 2, 2, 1, 3};
// Vertices 0 to 4 are the outer loop and 5 to 9 the inner one, in RingBand's order. Two triangles
// fill each side: 0 1 6 and 0 6 5 make the top one, between outer corners 0, 1 and inner corners
// 5, 6.
constexpr uint16_t RING_INDICES[] = {0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7, 8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8, 3};

struct QuadVertex {
    float x, y, z, u, v;
};
// The vertices go to GrGeosetCreate as raw memory, five floats of 4 bytes each, so padding would
// break the layout.
static_assert(sizeof(QuadVertex) == 20);

// The frame is non-null exactly while the count is above zero; the constructor and destructor of
// CUiCard keep the two in step.
struct Shared {
    HGrModel frame = nullptr;
    uint32_t cards = 0;
};
Shared s_shared;

HandleRec * LoadTexture(FileId id, uint32_t flags) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    return GrTextureLoad(name, flags);
}

// The texels are copied into the image as one block of 32 * 32 * 4 = 4096 bytes. The texture
// belongs to the caller, which closes it.
HandleRec * SpotTexture() {
    const std::vector<uint32_t> texels = UiCardSpotImage();
    ImgBuffer * image = GrImageAlloc(IMG_ARGB_8888, {SPOT_SIDE, SPOT_SIDE}, 1, nullptr);
    std::memcpy(image[0], texels.data(), texels.size() * sizeof(uint32_t));
    HandleRec * texture = GrTextureCreate(image, IMG_ARGB_8888, {SPOT_SIDE, SPOT_SIDE}, 1, SPOT_TEXTURE_FLAGS);
    GrImageFree(image);
    return texture;
}

// The bevelled frame with the card art in its corners and the spot as a highlight that follows
// the normals.
HGrModel MakeFrameModel() {
    // The mesh is a global filled during start-up, so no card may be made from another file's
    // static initialiser, whose order against it is not fixed.
    const UiCardFrameMesh & mesh = UiCardFrameVertices;
    // One transform slot per group, numbered as the corners are: a vertex with corner index 2
    // moves with slot 2, which CUiCard::Place fills with the bottom left corner's matrix.
    constexpr uint32_t groupSizes[UI_CARD_FRAME_CORNERS] = {1, 1, 1, 1};
    constexpr uint32_t slots[UI_CARD_FRAME_CORNERS] = {0, 1, 2, 3};
    HandleRec * geoset = GrGeosetCreateEx(uint32_t(mesh.vertices.size()), UI_CARD_FRAME_FORMAT, mesh.vertices.data(),
                                          uint32_t(mesh.indices.size()), mesh.indices.data(), UI_CARD_FRAME_CORNERS,
                                          groupSizes, UI_CARD_FRAME_CORNERS, slots, 0);
    HandleRec * textures[] = {LoadTexture(FRAME_TEXTURE, 0), SpotTexture()};
    constexpr uint32_t ops[] = {0, 3}, stages[] = {100, 3584};
    constexpr int32_t coordSets[] = {0, -3}, transforms[] = {-1, 0};
    HandleRec * material = GrMaterialCreate(2, textures, ops, stages, coordSets, transforms, MODEL_MATERIAL_FLAGS, 1);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    // The spot's coordinates are the normals' x and y: the texture's middle faces the eye. The
    // clones take the transform with them.
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
    // A normal's x of -1..1 becomes u = 0.5 + 0.5x, and its y becomes v = 0.5 - 0.5y, turned over
    // because texture rows run from the top. A normal with x = 0.2 and y = 0 reads the spot at
    // (0.6, 0.5), a little beside its middle.
    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    GrModelSetTextureTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    for (HandleRec * texture : textures)
        HandleClose(texture);
    HandleClose(material);
    HandleClose(geoset);
    return model;
}

// The picture's v runs downwards while y grows upwards, so uv[1] goes to the top edge and uv[3] to
// the bottom one. With uv {0, 0, 1, 1} the top left vertex gets (0, 0) and the bottom left one (0,
// 1). The material stays the caller's to close.
HGrModel MakeFace(HandleRec * material, const FrRect & r, const float uv[4]) {
    const QuadVertex vertices[] = {{r.x0, r.y0, FACE_DEPTH, uv[0], uv[3]},
                                   {r.x0, r.y1, FACE_DEPTH, uv[0], uv[1]},
                                   {r.x1, r.y0, FACE_DEPTH, uv[2], uv[3]},
                                   {r.x1, r.y1, FACE_DEPTH, uv[2], uv[1]}};
    HandleRec * geoset = GrGeosetCreate(4, QUAD_FORMAT, vertices, 6, QUAD_INDICES, 0);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    return model;
}

// One band of the ring: the rectangle's corners from the top left round to it again, and the same
// loop inset by the band's width; v runs from the outer loop's to the inner's.
HandleRec * RingBand(const FrRect & r, float vOuter, float vInner) {
    QuadVertex vertices[10];
    for (uint32_t loop = 0; loop < 2; ++loop) {
        const float inset = loop ? RING_BAND : 0, v = loop ? vInner : vOuter;
        const float left = r.x0 + inset, right = r.x1 - inset, bottom = r.y0 + inset, top = r.y1 - inset;
        // The fifth point repeats the first so that u can end at 1 where it began at 0. With a
        // shared vertex the left side would run from 0.75 back to 0 instead of on to 1. Every side
        // takes a quarter of the texture, whatever its length.
        const float corners[5][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
        for (uint32_t i = 0; i < 5; ++i)
            vertices[loop * 5 + i] = {corners[i][0], corners[i][1], RING_DEPTH, 0.25f * float(i), v};
    }
    return GrGeosetCreate(10, QUAD_FORMAT, vertices, uint32_t(std::size(RING_INDICES)), RING_INDICES, 0);
}

HGrModel MakeRing(const FrRect & r) {
    // Both bands cover the same area and differ in the half of the texture they read: v 0.5..1 for
    // the first, 0..0.5 for the second. Only the second one's material names texture transform 0,
    // the slot that CUiCard::Step scrolls, so the first stays still beneath the moving one.
    HandleRec * geosets[] = {RingBand(r, 0.5f, 1.0f), RingBand(r, 0.0f, 0.5f)};
    HandleRec * texture = LoadTexture(RING_TEXTURE, RING_TEXTURE_FLAGS);
    constexpr uint32_t op = 3, first = 0x300, second = 0xB00;
    constexpr int32_t transform = 0;
    HandleRec * materials[] = {GrMaterialCreate(1, &texture, &op, &first, nullptr, nullptr, MODEL_MATERIAL_FLAGS, 15),
                               GrMaterialCreate(1, &texture, &op, &second, nullptr, &transform, MODEL_MATERIAL_FLAGS, 15)};
    HGrModel model = GrModelCreate(2, geosets, materials, nullptr, nullptr);
    // The model goes on being used after this, so it has to hold references of its own to its
    // parts.
    for (HandleRec * handle : {geosets[0], geosets[1], materials[0], materials[1], texture})
        HandleClose(handle);
    return model;
}

} // namespace
} // namespace IUiCard

std::vector<uint32_t> UiCardSpotImage() {
    using namespace IUiCard;
    std::vector<uint32_t> texels(SPOT_SIDE * SPOT_SIDE);
    for (uint32_t i = 0; i < SPOT_SIDE; ++i) {
        for (uint32_t j = 0; j < SPOT_SIDE; ++j) {
            // Both run from -1 at index 0 through 0 at index 16 to 0.9375 at index 31, so the
            // brightest texel is (16, 16).
            const float a = 2 * (float(i) / SPOT_SIDE - 0.5f), b = 2 * (float(j) / SPOT_SIDE - 0.5f);
            // Beyond distance 1, as in the corners, the difference is negative; without the clamp
            // its square would light them up again.
            const float g = std::max(0.0f, 1 - std::sqrt(a * a + b * b));
            // Squaring makes the light fall off softly. The middle gives 200; halfway out, at i =
            // 16 and j = 24, g is 0.5 and c is 200 * 0.25 = 50, so the texel is 0xFF323232. The
            // texels on the border come out black.
            const auto c = uint32_t(SPOT_LEVEL * g * g);
            texels[i * SPOT_SIDE + j] = 0xFF000000u | c << 16 | c << 8 | c;
        }
    }
    return texels;
}

bool UiCardFrameModelExists() {
    return IUiCard::s_shared.frame != nullptr;
}

CUiCard::CUiCard(HandleRec * faceMaterial, const FrRect & inner, const float uv[4]) : m_inner(inner) {
    using namespace IUiCard;
    // The count is tested before it is raised, so only the first card builds the frame, and it
    // does so before the clone below needs it.
    if (s_shared.cards++ == 0)
        s_shared.frame = MakeFrameModel();
    m_frame = GrModelClone(s_shared.frame);
    m_face = MakeFace(faceMaterial, inner, uv);
    m_ring = MakeRing(inner);
}

// The card closes the models it made itself, label models included, and never the face material,
// which its caller owns. Its clone goes before the shared frame can.
CUiCard::~CUiCard() {
    using namespace IUiCard;
    HandleClose(m_face);
    for (HGrModel model : m_labels)
        HandleClose(model);
    HandleClose(m_frame);
    HandleClose(m_ring);
    ASSERT(s_shared.cards > 0);
    if (--s_shared.cards == 0) {
        HandleClose(s_shared.frame);
        // Clearing the pointer makes UiCardFrameModelExists answer false; a card made later starts
        // again from a count of zero and builds a new frame.
        s_shared.frame = nullptr;
    }
}

void CUiCard::SetFaceMaterial(HandleRec * material) {
    // The face has a single part, number 0. Its rectangle and texture coordinates stay as the
    // constructor set them, so a new picture is shown with the old uv.
    GrModelSetPartMaterial(m_face, 0, material);
}
