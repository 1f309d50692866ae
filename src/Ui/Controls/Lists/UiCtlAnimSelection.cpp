// The Lists folder: the product's lists, drop lists and drop-down menus.
// The animated selection ring: two bands of one texture around the frame, their art sliding
// along the ring each UI frame.
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"

#include <cmath>

// Draws a ring around the frame as a model built once in a unit square and scaled to the frame at
// each draw. OnCreate picks the speed and band width from the style, builds the model and starts
// the timer. Each tick advances m_position, writes it into the model's texture transform and
// invalidates the frame, which leads to OnDrawContent. The model's two geosets share this index
// table and differ only in the texture coordinates that UiCtlAnimSelectionVertices gives them.
const uint16_t UI_ANIM_SELECTION_INDICES[UI_ANIM_SELECTION_INDEX_COUNT] = {
    0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7, 8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8, 3};

namespace IUiCtlAnimSelection {
namespace {

constexpr uint32_t TEXTURE_FLAGS = 32;
constexpr uint32_t OP = 4, STAGE = 794, STAGE_SECOND = STAGE | 0x800;
// The transform index handed to the second ring's material. OnTimer writes the model's transform
// 0, so the two must stay equal.
constexpr int32_t  TEXTURE_TRANSFORM = 0;
constexpr uint32_t MATERIAL_FLAGS = 0x1e0, SORT = 15;
constexpr float    SPEED = 0.5f, SPEED_THIN = 0.2f;
// Band widths are fractions of the unit square, scaled separately by width and height. On a 154 by
// 77 frame the wide band is 20 at the sides and 10 at the top and bottom.
constexpr float    BAND = 10.0f / 77, BAND_THIN = 4.0f / 77;
constexpr uint32_t TIMER = 0;
constexpr float    TICK = 0.01666f;
constexpr uint32_t RINGS = 2;

HGrMaterial Material(HandleRec * texture, uint32_t stage, const int32_t * transform) {
    HGrMaterial material = GrMaterialCreate(1, &texture, &OP, &stage, nullptr, transform, MATERIAL_FLAGS, SORT);
    ASSERT(material);
    return material;
}

// Returns a model the caller must close. The handles made on the way are closed here, each only
// after the object built from it exists.
HGrModel BuildRing(float band) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_ART_SELECTION_RING, name);
    HGrTexture texture = GrTextureLoad(name, TEXTURE_FLAGS);
    HandleRec * materials[RINGS] = {Material(texture, STAGE, nullptr),
                                    Material(texture, STAGE_SECOND, &TEXTURE_TRANSFORM)};
    HandleClose(texture);
    HandleRec * geosets[RINGS];
    for (uint32_t ring = 0; ring < RINGS; ++ring) {
        const std::vector<float> vertices = UiCtlAnimSelectionVertices(band, ring);
        geosets[ring] = GrGeosetCreate(UI_ANIM_SELECTION_VERTICES, GR_VERTEX_XYZ_UV, vertices.data(),
                                       UI_ANIM_SELECTION_INDEX_COUNT, UI_ANIM_SELECTION_INDICES, 0);
        ASSERT(geosets[ring]);
    }
    HGrModel model = GrModelCreate(RINGS, geosets, materials, nullptr, nullptr);
    ASSERT(model);
    for (uint32_t ring = 0; ring < RINGS; ++ring) {
        HandleClose(geosets[ring]);
        HandleClose(materials[ring]);
    }
    GrModelObjectResetTransform(model, 0);
    return model;
}

class CUiCtlAnimSelection : public CUiCtl {
public:
    void OnCreate(uintptr_t) override {
        const bool thin = FrTestStyle(m_frame, UI_ANIM_SELECTION_THIN);
        m_speed = thin ? SPEED_THIN : SPEED;
        m_model = BuildRing(thin ? BAND_THIN : BAND);
        FrSetTimer(m_frame, TIMER, TICK);
    }

    void OnTimer(uintptr_t data) override {
        const auto & timer = *reinterpret_cast<const FrTimerRecord *>(data);
        if (timer.id != TIMER)
            return;
        // Set again on each tick to keep the slide going.
        FrSetTimer(m_frame, TIMER, TICK);
        // Uses the elapsed time, not TICK, so a late tick does not slow the slide. The remainder
        // keeps the position below 1: 0.9 plus 0.5 * 0.5 gives 1.15, stored as 0.15.
        m_position = std::fmod(m_position + timer.elapsed * m_speed, 1.0f);
        // The model takes its transform from the current texture matrix, so the matrix is set
        // between a push and a pop that restores it for other users.
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-m_position, 0, 0});
        GrModelSetTextureTransform(m_model, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
        FrInvalidate(m_frame);
    }

    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & (1u << UI_ANIM_SELECTION_LAYER)))
            return;
        GrMatrix4x3 scale{};
        // Scales x by the width and y by the height with no offset, so a resized frame needs no
        // new geometry.
        GrMatrixFromRows(&scale, {record.width, 0, 0, 0}, {0, record.height, 0, 0}, {0, 0, 1, 0});
        GrModelSetTransforms(m_model, 0, 1, &scale);
        FrAddLayerRecords(m_frame, UI_ANIM_SELECTION_LAYER, 1, &m_model);
    }

    void OnDestroy() override {
        HandleClose(m_model);
        m_model = nullptr;
    }

private:
    float    m_position = 0;
    float    m_speed = 0;
    HGrModel m_model = nullptr;
};

} // namespace
} // namespace IUiCtlAnimSelection

// Returns ten vertices of five floats: x, y, z, u, v. The band must be above 0 and below 0.5, or
// the inner corners meet or cross.
std::vector<float> UiCtlAnimSelectionVertices(float band, uint32_t ring) {
    ASSERT(ring < 2);
    // Each ring covers one half of the texture's height: ring 0 runs from 0.5 outside to 1 inside,
    // ring 1 from 0 to 0.5.
    const float vOuter = ring ? 0.0f : 0.5f, vInner = ring ? 0.5f : 1.0f;
    std::vector<float> vertices;
    vertices.reserve(UI_ANIM_SELECTION_VERTICES * 5);
    // The outer corners come first as vertices 0 to 4, the inner ones as 5 to 9. The index table
    // relies on this order: 0, 1, 6 and 0, 6, 5 fill the first side.
    for (const float inset : {0.0f, band}) {
        const float x0 = inset, y0 = inset, x1 = 1 - inset, y1 = 1 - inset;
        const float v = inset ? vInner : vOuter;
        // The first corner is repeated so that u can end at 1. Sharing vertex 0 would run the last
        // side from 0.75 back to 0.
        const float corners[5][2] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}, {x0, y1}};
        for (uint32_t i = 0; i < 5; ++i)
            vertices.insert(vertices.end(), {corners[i][0], corners[i][1], 0, 0.25f * float(i), v});
    }
    return vertices;
}

void UiCtlAnimSelectionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<IUiCtlAnimSelection::CUiCtlAnimSelection>(msg, data, result);
}
