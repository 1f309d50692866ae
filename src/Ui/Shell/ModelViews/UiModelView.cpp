// The camera looks along +y from far enough that a sphere fits the vertical field of view: the
// sphere around the box of the model's size record (half width x, half height the larger of |y|
// and |z|) at its origin, grown to hold the drawn model's bounds as its animation moves them.
#include "Ui/Shell/ModelViews/UiModelView.h"
#ifdef OV_DEV
#include "Base/rtl/File.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstColor.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/Model.h"

#include <algorithm>
#include <cmath>

namespace IUiModelView {

constexpr float FIELD_OF_VIEW = 0.8f;  // vertical, radians
constexpr float MARGIN = 1.25f;        // the bounding sphere's distance over the tightest fit
constexpr float FAR_FACTOR = 4.0f;     // the depth range over the camera's distance
// A white light from above the camera's left shoulder, and a grey ambient term that keeps the
// faces turned away from it visible.
constexpr Vec3 LIGHT_TRAVELS{0.4f, 0.8f, 0.45f};
constexpr uint8_t LIGHT_COLOUR[3] = {255, 255, 255};
constexpr uint8_t AMBIENT_COLOUR[3] = {255, 255, 255};
constexpr float LIGHT_INTENSITY = 0.7f;
constexpr float AMBIENT_INTENSITY = 0.3f;

struct View {
    HModel   model = nullptr;
    HCompositePlayer composite = nullptr;
    HGrLight light = nullptr;
    uint32_t elapsedMs = 0;  // frames' time since the last drawing
    Vec3     eye{};
    Vec3     target{};
    float    radius = 0;
    float    distance = 0;
};
View s_view;

void CountTime(const EvtDispatch *, const void * data) {
    s_view.elapsedMs += *static_cast<const uint32_t *>(data);
}

// The sphere's radius for a model whose size record 0 is (x, y, z).
float SizeRadius(float x, float y, float z) {
    const float half = std::fabs(x), height = std::max(std::fabs(y), std::fabs(z));
    const float radius = std::sqrt(2 * half * half + height * height);
    return radius > 0 ? radius : 1;
}

// The camera in front of the sphere around the target.
void Aim() {
    s_view.distance = MARGIN * s_view.radius / std::sin(FIELD_OF_VIEW / 2);
    s_view.eye = {s_view.target.x, s_view.target.y - s_view.distance, s_view.target.z};
    ModelViewChanged(s_view.eye.x, s_view.eye.y, s_view.eye.z, 0, 1, 0);
}

// The view's sphere grown to hold a sphere (centre, radius); one already inside changes nothing.
void Grow(const float sphere[4]) {
    const Vec3 centre{sphere[0], sphere[1], sphere[2]};
    const Vec3 apart = Vec3Sub(centre, s_view.target);
    const float d = std::sqrt(Vec3Dot(apart, apart)), r = sphere[3];
    if (!(r > 0) || !std::isfinite(d + r) || d + r <= s_view.radius)
        return;
    if (d + s_view.radius <= r) {
        s_view.target = centre;
        s_view.radius = r;
        return;
    }
    const float radius = 0.5f * (d + s_view.radius + r);
    s_view.target = Vec3Add(s_view.target, Vec3MulScalar(apart, (radius - s_view.radius) / d));
    s_view.radius = radius;
}

// Each drawing: the bounds of every part group of the drawn model, which its animation may move
// and scale; the view only grows, so after a loop of its sequence the camera stays put.
void Frame(const ModelRenderList & list) {
    const float radius = s_view.radius;
    for (HGrModel model : list) {
        const float (*spheres)[4] = nullptr;
        const uint32_t count = GrModelObjectGetGroupSpheres(model, &spheres);
        for (uint32_t i = 0; i < count; ++i)
            Grow(spheres[i]);
    }
    if (s_view.radius != radius)
        Aim();
}

// The model animated by its first sequence in front of its camera, under the view's light.
void Show(HModel model, uint32_t overlayKind) {
    s_view.model = model;
    ModelPlaySequenceIndex(s_view.model, 0, 0);
    if (overlayKind)
        ModelSetDebugOverlayKind(s_view.model, int32_t(overlayKind));
    float x, y, z;
    ModelGetSizeRecord(s_view.model, 0, &x, &y, &z);
    s_view.radius = SizeRadius(x, y, z);
    Aim();
    // No map lights the view: the model's own lights join this one.
    s_view.light = GrLightCreate(GR_LIGHT_DIRECTIONAL, LIGHT_COLOUR, LIGHT_INTENSITY);
    GrLightSetSecondaryColor(s_view.light, AMBIENT_COLOUR, AMBIENT_INTENSITY);
    GrLightSetDirection(s_view.light, LIGHT_TRAVELS, false);
    EvtRegisterHandler(EVT_FRAME, CountTime, 0);
}

} // namespace IUiModelView

bool UiModelViewCreate(uint32_t fileId, uint32_t overlayKind, const std::vector<uint32_t> & parts) {
    using namespace IUiModelView;
    if (!fileId)
        return false;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    // Shown at once: its textures load as it is drawn.
    // A composite takes a private copy of its file and an empty geometry that its parts fill.
    HModel model = nullptr;
    if (parts.empty()) {
        model = ModelCreate(name, {0, 0, 0}, MODEL_CREATE_TEXTURES_READY, nullptr);
    } else {
        model = ModelCreateFromData(name, {0, 0, 0}, MODEL_CREATE_TEXTURES_READY, nullptr);
        ModelLoadPartFiles(model, uint32_t(parts.size()), parts.data(), nullptr);
    }
    Show(model, overlayKind);
    return true;
}

bool UiModelViewCreateComposite(uint32_t appearance, const std::vector<std::array<uint32_t, 3>> & items) {
    using namespace IUiModelView;
    HModel model = nullptr;
    s_view.composite = CpsCreatePlayer(0, 0, appearance, {0, 0, 0}, &model, nullptr);
    if (!s_view.composite)
        return false;
    // Colour id 0: the piece's own colours.
    for (const auto & [composite, colour, dye] : items)
        CpsSetItem(s_view.composite, composite, colour ? colour : CONST_ITEM_COLOR_DEFAULT, dye);
    // Its part files are loaded by its first build.
    CpsUpdatePending(0);
    Show(model, 0);
    return true;
}

bool UiModelViewActive() {
    return IUiModelView::s_view.model != nullptr;
}

void UiModelViewDraw(HGrDevice device, uint32_t width, uint32_t height) {
    using namespace IUiModelView;
    if (s_view.composite)
        CpsUpdatePending(0);
    ModelRenderList list;
    GrTransformPush(GR_TRANSFORM_WORLD);
    ModelAnimate(s_view.model, &list, float(s_view.elapsedMs) * 0.001f, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    s_view.elapsedMs = 0;
    if (list.empty())
        return;
    Frame(list);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, FIELD_OF_VIEW, FAR_FACTOR * s_view.distance,
                           float(width) / float(height));
    GrTransformLookAt(GR_TRANSFORM_VIEW, s_view.eye, s_view.target, {0, 0, -1});
    GrModelsBindView(uint32_t(list.size()), list.data());
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrDeviceRenderModels(device, uint32_t(list.size()), list.data(), 0);
}

void UiModelViewRelease() {
    using namespace IUiModelView;
    if (!s_view.model)
        return;
    EvtUnregisterHandler(EVT_FRAME, CountTime);
    HandleClose(s_view.model);
    HandleCloseSafe(s_view.composite);
    HandleClose(s_view.light);
    s_view = {};
}
#endif
