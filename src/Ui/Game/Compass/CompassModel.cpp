// The compass's dial: three textures over one square; the first and third fixed (slot 1), the
// second turned (slot 0).
#include "Ui/Game/Compass/CompassModel.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstTypes.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"

namespace ICompassModel {
namespace {

// Entry i here belongs with entry i of OPS, STAGE_FLAGS and TRANSFORMS; reordering one means
// reordering all four.
constexpr FileId   TEXTURES[3] = {143016, 143015, 143017};
constexpr uint32_t TEXTURE_FLAGS = 16, MATERIAL_FLAGS = 992, SORT = 15, LAYER = 6, CONTENT_LAYER = 5;
constexpr uint32_t OPS[3] = {7, 7, 14};
constexpr uint32_t STAGE_FLAGS[3] = {2432, 2432, 1051008};
constexpr int32_t  TRANSFORMS[3] = {1, 0, 1};
constexpr uint32_t FIXED_SLOT = 1, TURNED_SLOT = 0;

// Rows (a, b, 0, 0.5), (c, d, 0, 0.5), (0, 0, 1, 0) after a scale of 0.5, into the slot.
void SetTextureTransform(HandleRec * model, uint32_t slot, float a, float b, float c, float d) {
    // The model takes the matrix on top of the stack, so it must be set before the pop. With the
    // rows 1, 0, 0, -1 the coordinate (0, 1) is halved to (0, 0.5), flipped and shifted to (0.5,
    // 0).
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformMultMatrix(GR_TRANSFORM_TEXTURE, {a, b, 0, 0.5f}, {c, d, 0, 0.5f}, {0, 0, 1, 0});
    GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 0.5f);
    GrModelSetTextureTransform(model, slot);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

} // namespace
} // namespace ICompassModel

// Owns one model whose material reads two texture transforms. Moving or resizing the compass
// touches only the world transform, and turning it touches only the turned slot.
class CCompassModel {
public:
    explicit CCompassModel(const FrRect & rect) {
        using namespace ICompassModel;
        HandleRec * textures[3] = {};
        for (uint32_t i = 0; i < 3; ++i) {
            wchar_t name[FILE_NAME_CHARS];
            FileIdToName(TEXTURES[i], name);
            textures[i] = GrTextureLoad(name, TEXTURE_FLAGS);
        }
        HGrMaterial material =
            GrMaterialCreate(3, textures, OPS, STAGE_FLAGS, nullptr, TRANSFORMS, MATERIAL_FLAGS, SORT);
        // The material holds the textures from here on, so the local handles are given up.
        for (HandleRec * texture : textures)
            HandleCloseSafe(texture);
        ASSERT(material);
        // A unit square at the origin, so that SetRect can place it with the rectangle's corner
        // and side alone.
        const float square[4] = {0, 0, 1, 1};
        m_model = GrBuildRectModel(square, 1, 0, material);
        ASSERT(m_model);
        HandleClose(material);
        GrModelSetLayer(m_model, LAYER);
        // Set once: no later call writes this slot, which keeps the first and third textures
        // still.
        SetTextureTransform(m_model, FIXED_SLOT, 1, 0, 0, -1);
        SetRect(rect);
        // The orientation (0, 1) gives the rows (1, 0) and (0, -1), the same as the fixed slot, so
        // the three textures start aligned.
        Update({0, 1});
    }
    ~CCompassModel() { HandleClose(m_model); }

    // Vertices are scaled first and moved second: for the rectangle (0, 20, 200, 220) the corner
    // (1, 1) becomes (200, 220). The width scales both axes, so the rectangle has to be square.
    void SetRect(const FrRect & rect) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {rect.x0, rect.y0, 0});
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, rect.x1 - rect.x0);
        GrModelSetTransform(m_model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }

    void AddRecords(FrameId frame, uint32_t layers) const {
        if (layers & (1u << ICompassModel::CONTENT_LAYER))
            FrAddLayerRecords(frame, ICompassModel::CONTENT_LAYER, 1, &m_model);
    }

    // The orientation must have length 1; any other length would also zoom the middle texture.
    void Update(Vec2 r) { ICompassModel::SetTextureTransform(m_model, ICompassModel::TURNED_SLOT, r.y, r.x, r.x, -r.y); }

    HandleRec * Model() const { return m_model; }

private:
    // Made in the constructor and closed in the destructor.
    HandleRec * m_model = nullptr;
};

// The caller owns the result and gives it back through CompassModelDestroy.
CCompassModel * CompassModelCreate(const FrRect & rect) {
    return new CCompassModel(rect);
}

void CompassModelDestroy(CCompassModel * dial) {
    delete dial;
}

void CompassModelSetRect(CCompassModel * dial, const FrRect & rect) {
    dial->SetRect(rect);
}

void CompassModelAddRecords(CCompassModel * dial, FrameId frame, uint32_t layers) {
    dial->AddRecords(frame, layers);
}

void CompassModelUpdate(CCompassModel * dial, Vec2 orientation) {
    dial->Update(orientation);
}

#ifdef OV_DEV
HandleRec * CompassModelTestModel(const CCompassModel * dial) {
    return dial->Model();
}
#endif
