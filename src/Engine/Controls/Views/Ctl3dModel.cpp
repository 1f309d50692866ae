// The Views folder: the view control and the 3-D model views.
// The 3-D model view: its model, camera, light and sequence, and its drawing on the frame's cache
// draw, between the framework's own draw runs.
#include "Engine/Controls/Views/Ctl3dModel.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Frame/FrProjection.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"

namespace ICtl3dModel {
namespace {

constexpr uint32_t MODEL_FLAGS = MODEL_CREATE_NO_IMPOSTOR | MODEL_CREATE_HIGH_DETAIL | MODEL_CREATE_TEXTURES_READY;
constexpr Vec3     UP{0, 0, -1};
constexpr float    FIELD_OF_VIEW = 0.5235988f;  // 30 degrees, diagonal
constexpr float    NEAR_PLANE = 1.0f, FAR_PLANE = 1000.0f;

// The light's colours are red, green, blue; the graphics core keeps blue, green, red.
void Bgr(const uint8_t rgb[3], uint8_t out[3]) {
    out[0] = rgb[2];
    out[1] = rgb[1];
    out[2] = rgb[0];
}

} // namespace
} // namespace ICtl3dModel

CCtl3dModel::~CCtl3dModel() {
    ReleaseLight();
    HandleCloseSafe(m_model);
}

void CCtl3dModel::OnPreCreate(uintptr_t data) {
    // The framework sends its cache draw to frames that draw their own client area.
    *reinterpret_cast<FrPrecreate *>(data)->style |= FR_STYLE_CLIP;
}

void CCtl3dModel::ReleaseLight() {
    HandleCloseSafe(m_light);
    HandleCloseSafe(m_lightZone);
    m_light = nullptr;
    m_lightZone = nullptr;
}

void CCtl3dModel::SetLight(const Ctl3dModelLight & light) {
    using namespace ICtl3dModel;
    ReleaseLight();
    if (light.mainIntensity == 0 && light.secondIntensity == 0)
        return;
    uint8_t main[3], second[3];
    Bgr(light.mainColour, main);
    Bgr(light.secondColour, second);
    m_lightZone = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
    m_light = GrLightCreateInZone(m_lightZone, GR_LIGHT_DIRECTIONAL, main, light.mainIntensity);
    GrLightSetDirection(m_light, light.direction, false);
    GrLightSetSecondaryColor(m_light, second, light.secondIntensity);
    // On only while the view renders: the light must not reach anything else in its zone's use.
    GrLightDisable(m_light);
}

void CCtl3dModel::SetModel(const wchar_t name[]) {
    using namespace ICtl3dModel;
    ASSERT(name && *name);
    HandleCloseSafe(m_model);
    m_parts.clear();
    // A file the archive lacks or cannot parse becomes the model system's placeholder, logged by
    // its loader; one still loading has no parts yet and takes its transform at the first draw.
    m_model = ModelCreate(name, {0, 0, 0}, MODEL_FLAGS, nullptr);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    ModelAnimate(m_model, &m_parts, 0, 0);
    if (!m_parts.empty())
        GrModelSetTransform(m_parts[0], 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void CCtl3dModel::OnCacheDraw(uintptr_t data) {
    using namespace ICtl3dModel;
    ASSERT(m_model);
    const float seconds = CtlRecordOf<FrCacheDrawRecord>(data).value;
    m_parts.clear();
    // The model stands at the origin of its own world, whatever the frame's drawing left on the stack.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    ModelAnimate(m_model, &m_parts, seconds, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);

    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, m_eye, m_target, UP);
    FrSetProjectionKind(m_frame, GR_FOV_DIAGONAL, FIELD_OF_VIEW, NEAR_PLANE, FAR_PLANE);
    const auto count = uint32_t(m_parts.size());
    if (count) {
        GrModelsBindView(count, m_parts.data());
        // Without a light of its own the parts keep the zones the graphics core gives them.
        if (m_lightZone)
            GrModelsSetLightZone(count, m_parts.data(), m_lightZone);
    }

    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    if (m_light)
        GrLightEnable(m_light);
    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0, 0, 0);
    GrDeviceSetFogRange(nullptr, 0, 0);
    if (count)
        GrDeviceRenderModels(nullptr, count, m_parts.data(), 0);
    if (m_light)
        GrLightDisable(m_light);
    GrDevicePopFog(nullptr);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void CCtl3dModel::OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    using namespace ICtl3dModel;
    // None of these draws: the next cache draw shows the change.
    switch (msg->message) {
    case CTL_3D_MODEL_SET_EYE: m_eye = CtlRecordOf<Vec3>(data); break;
    case CTL_3D_MODEL_SET_LIGHT: SetLight(CtlRecordOf<Ctl3dModelLight>(data)); break;
    case CTL_3D_MODEL_NOTHING: break;
    case CTL_3D_MODEL_SET_MODEL: SetModel(CtlRecordOf<const wchar_t *>(data)); break;
    case CTL_3D_MODEL_PLAY: {
        ASSERT(m_model);
        const auto & play = CtlRecordOf<Ctl3dModelPlay>(data);
        ModelPlaySequence(m_model, play.sequence, play.flags);
        break;
    }
    case CTL_3D_MODEL_SET_TARGET: m_target = CtlRecordOf<Vec3>(data); break;
    default: break;
    }
}

void Ctl3dModelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<CCtl3dModel>(msg, data, result);
}

void Ctl3dModelSetVector(FrameId frame, const Vec3 & eye) {
    const Vec3 copy = eye;
    FrSendMessage(frame, CTL_3D_MODEL_SET_EYE, reinterpret_cast<uintptr_t>(&copy), 0);
}

void Ctl3dModelSetLight(FrameId frame, const Vec3 & direction, const uint8_t secondColour[3], float secondIntensity,
                        const uint8_t mainColour[3], float mainIntensity) {
    ASSERT(secondColour && mainColour);
    Ctl3dModelLight light{};
    for (uint32_t i = 0; i < 3; ++i) {
        light.mainColour[i] = mainColour[i];
        light.secondColour[i] = secondColour[i];
    }
    light.mainIntensity = mainIntensity;
    light.direction = direction;
    light.secondIntensity = secondIntensity;
    FrSendMessage(frame, CTL_3D_MODEL_SET_LIGHT, reinterpret_cast<uintptr_t>(&light), 0);
}

void Ctl3dModelSetModel(FrameId frame, const wchar_t name[]) {
    FrSendMessage(frame, CTL_3D_MODEL_SET_MODEL, reinterpret_cast<uintptr_t>(&name), 0);
}

void Ctl3dModelSetPair(FrameId frame, uint32_t sequence, uint32_t flags) {
    const Ctl3dModelPlay play{flags, sequence};
    FrSendMessage(frame, CTL_3D_MODEL_PLAY, reinterpret_cast<uintptr_t>(&play), 0);
}
