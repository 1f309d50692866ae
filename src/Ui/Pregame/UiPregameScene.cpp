// The world's z axis points down here: heights are negative z, and every view's up is (0, 0, -1).
#include "Ui/Pregame/UiPregameScene.h"

#include "AgentView/Composite/Cps.h"
#include "App/Param.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrProjection.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/UiPregameSceneDev.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// Builds and draws the 3D scene behind the pre-game screen: a setting, a stand with the shown
// character, a sky and a camera. Six smoothed channels (pitch, yaw, distance, field of view and
// two look offsets) describe the camera; mode changes set targets, the mouse sets current values
// directly. UiPregameUpdate moves the channels and ticks characters, then UiPregameDraw turns the
// channels into a view and draws. UiPregameSceneSetUp must run first, because it creates the
// models and finds the stand's position, from which the camera poses are computed.
const uint32_t UI_PREGAME_MODEL_FILES[UI_PREGAME_MODELS] = {301007, 301072, 300852, 300851, 229360,
                                                            164377, 301069, 301016, 301026};

namespace IUiPregameScene {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float SMOOTH_TIME = 1.0f;
constexpr float FOV_WIDE = 1.3089969f;    // 75 degrees
constexpr float FOV_CLOSE = 0.8726646f;   // 50 degrees
constexpr float PITCH_LOOK = 0.0190058f;
constexpr float DISTANCE_TURN = 120.00001f;
constexpr float DRIFT_SPEED = 0.01f;      // radians per second in mode 0
constexpr float MOUSE_ANGLE = 0.0013962634f;  // 0.08 degrees per unit
constexpr float PITCH_MIN = -0.24504423f, PITCH_MAX = 0.9424779f;
constexpr float DRAG_ZOOM = -750.0f;
constexpr float WHEEL_ZOOM = -0.114583336f;
constexpr float DEFAULT_HEIGHT = 70.0f;
constexpr uint32_t MODEL_FLAGS = MODEL_CREATE_TEXTURES_READY | MODEL_CREATE_NO_IMPOSTOR;
constexpr uint32_t SKY_FLAGS = MODEL_FLAGS | 0x80;
constexpr uint32_t POST_TEXTURE = 3;
constexpr uint32_t FLOOR_SLOT = 5;
constexpr uint32_t FOG_ARGB = 0xFF231511;  // (35, 21, 17, 255)

constexpr uint8_t MAIN_COLOUR[3] = {70, 73, 80};
constexpr uint8_t MAIN_SECONDARY[3] = {99, 77, 52};
constexpr float   MAIN_INTENSITY = 0.8f, MAIN_SECONDARY_INTENSITY = 0.35f;
constexpr uint8_t ZONE_COLOUR_1[3] = {87, 146, 183};
constexpr uint8_t ZONE_SECONDARY_1[3] = {139, 85, 43};
constexpr float   ZONE_INTENSITY_1 = 0.5535540f, ZONE_SECONDARY_INTENSITY_1 = 0.5035040f;
constexpr Vec3    ZONE_DIRECTION_1{-0.2632630f, -0.8018020f, -0.1771770f};
constexpr float   ZONE_INTENSITY_2 = 0.6182184f;

// Built from two angles, so it has unit length: about (0.52, 0.81, 0.27). With z pointing down,
// the positive last part means that the direction points downward.
Vec3 MainDirection() {
    const float up = 0.278309f, around = 1.0f;
    return {std::cos(up) * std::cos(around), std::cos(up) * std::sin(around), std::sin(up)};
}

// Current value and target start equal with no velocity, so a new channel rests until a target is
// set.
void InitChannel(MathSmoothDampRec * c, float value) {
    *c = {SMOOTH_TIME, value, value, 0};
}

// Current and target at once, velocity kept.
void SetChannel(MathSmoothDampRec * c, float value) {
    c->current = c->target = value;
}

// The horizontal part of a direction at unit length, or the fallback.
Vec3 Horizontal(const std::vector<Vec3> & directions, const Vec3 & fallback) {
    if (directions.empty())
        return fallback;
    Vec3 d{directions[0].x, directions[0].y, 0};
    return Vec3NormalizeSelf(&d) ? d : fallback;
}

uint32_t ProjectionKind() {
    return ParamGetFlag(PARAM_OLDFOV) ? GR_FOV_DIAGONAL : GR_FOV_VERTICAL;
}

void SetProjection(const UiPregameScene * s, float fieldOfView) {
    FrSetProjectionKind(s->frame, ProjectionKind(), fieldOfView, 1.0f, UI_PREGAME_FAR_PLANE);
}

void LookAt(const Vec3 & eye, const Vec3 & look) {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, look, {0, 0, -1});
}

// The shown character comes first; the one being made stands in while nobody is shown, so the
// camera can be framed for it before it appears.
UiChModel * ShownOrCreation(const UiPregameScene * s) {
    return s->shown ? s->shown : s->creation;
}

bool HasModel(const UiChModel * m) {
    return m && m->model;
}

void ApplyMainLight(const UiPregameScene * s) {
    GrLightSetDirection(s->mainLight, MainDirection(), false);
    GrLightSetSecondaryColor(s->mainLight, MAIN_SECONDARY, MAIN_SECONDARY_INTENSITY);
}

// A negative amount moves the camera nearer. Current and target are set together, so the zoom
// takes effect at once and does not glide, and the clamp keeps the distance within the zoom range.
void Zoom(UiPregameScene * s, float amount) {
    if (!UiPregameAllowsPitchAndZoom(s->cameraMode))
        return;
    SetChannel(&s->distance, std::clamp(s->distance.current + amount, UI_PREGAME_ZOOM_MIN, UI_PREGAME_ZOOM_MAX));
}

bool StoreIsUp() {
    return UiGetScreenState() == UI_SCREEN_STORE;
}

// Appends what the model draws this frame (advanced by dt) to the list.
void Animate(UiPregameScene * s, HModel model, TArray<HGrModel> * list, float dt) {
    s->animated.clear();
    ModelAnimate(model, &s->animated, dt, 0);
    list->Append(s->animated.data(), s->animated.size());
}

// The second variant needs both the capability bit and a shader level above 1, otherwise the first
// is used. The choice is made anew on each draw, but the log line is written once, while
// variantLogged is still negative.
uint32_t VariantModel(UiPregameScene * s) {
    const bool basic = !(GrDeviceGetOption(nullptr, GR_OPT_CAPS) & 0x10000) ||
                       GrDeviceGetOption(nullptr, GR_OPT_SHADER_LEVEL) <= 1;
    const uint32_t variant = basic ? UI_PREGAME_VARIANT_A : UI_PREGAME_VARIANT_B;
    if (s->variantLogged < 0) {
        s->variantLogged = int32_t(variant);
        LogPrintA(LOG_LEVEL_INFO, "Pre-game scene: variant model %u", UI_PREGAME_MODEL_FILES[variant]);
    }
    return variant;
}

} // namespace
} // namespace IUiPregameScene

using namespace IUiPregameScene;

// These values equal the targets of the drifting mode, which the set-up selects, so the scene
// opens with the camera at rest apart from its slow turn.
UiPregameScene::UiPregameScene() {
    InitChannel(&pitch, 0);
    InitChannel(&distance, 100);
    InitChannel(&fieldOfView, FOV_WIDE);
    InitChannel(&yaw, 0);
    InitChannel(&lookSide, -50);
    InitChannel(&lookHeight, 75);
}

UiPregameScene::~UiPregameScene() {
    for (HModel & model : models)
        HandleCloseSafe(model);
    for (HGrLight & light : zoneLights)
        HandleCloseSafe(light);
    HandleCloseSafe(lightZone);
    HandleCloseSafe(mainLight);
}

bool UiPregameAllowsYaw(uint32_t mode) {
    return mode != UI_PREGAME_CAMERA_DRIFT;
}

// In the turning mode the mouse may change the yaw but not the pitch or distance, and in the
// drifting mode none of them.
bool UiPregameAllowsPitchAndZoom(uint32_t mode) {
    return mode == UI_PREGAME_CAMERA_CLOSE || mode == UI_PREGAME_CAMERA_SELECT;
}

// Creates what the scene needs and leaves the camera drifting. The order counts: the models must
// exist before the setting is animated, and the setting must be animated before its key points are
// read.
void UiPregameSceneSetUp(UiPregameScene * s, FrameId frame) {
    s->frame = frame;
    SndFadeOutAll(500);
    // The scene keeps drawing while the UI is hidden.
    FrSetHiddenWithUi(frame, 0);
    FrSubscribeMessage(frame, FR_MSG_RENDER);
    FrSetMouseFlags(frame, 0x26, 0);
    ModelViewChanged(0, 0, 0, 0, 1, 0);
    for (uint32_t i = 0; i < UI_PREGAME_MODELS; ++i) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(UI_PREGAME_MODEL_FILES[i], name);
        s->models[i] = ModelCreate(name, {0, 0, 0}, i == UI_PREGAME_SKY ? SKY_FLAGS : MODEL_FLAGS, nullptr);
    }
    s->mainLight = GrLightCreate(GR_LIGHT_DIRECTIONAL, MAIN_COLOUR, MAIN_INTENSITY);
    ApplyMainLight(s);

    s->lightZone = GrLightZoneCreate(1);
    s->zoneLights[0] = GrLightCreateInZone(s->lightZone, GR_LIGHT_DIRECTIONAL, ZONE_COLOUR_1, ZONE_INTENSITY_1);
    GrLightSetSecondaryColor(s->zoneLights[0], ZONE_SECONDARY_1, ZONE_SECONDARY_INTENSITY_1);
    GrLightSetDirection(s->zoneLights[0], ZONE_DIRECTION_1, false);
    s->zoneLights[1] = GrLightCreateInZone(s->lightZone, GR_LIGHT_DIRECTIONAL, MAIN_COLOUR, ZONE_INTENSITY_2);
    GrLightSetDirection(s->zoneLights[1], MainDirection(), false);

    PostProcReset();
    PostProcSetEnvironmentScalar(true, 0.5f);

    // Built once so that its key points are placed.
    Animate(s, s->models[UI_PREGAME_SETTING], &s->listA, 0);
    // The handles gathered by this trial run are dropped without being drawn or closed, so the
    // first update starts with an empty list.
    s->listA.Truncate(0);
    std::vector<Vec3> points, directions;
    ModelFindKeyPoints(s->models[UI_PREGAME_SETTING], UI_PREGAME_STAND_KEY, &points, &directions);
    // Without a key point the stand goes to the origin.
    s->standPoint = points.empty() ? Vec3{0, 0, 0} : points[0];
    s->standDirection = Horizontal(directions, {0, 0, 0});
    ModelSetPositionForward(s->models[UI_PREGAME_STAND], s->standPoint, s->standDirection);
    UiPregameSetCameraMode(s, UI_PREGAME_CAMERA_DRIFT);
}

void UiPregameSceneSetFog() {
    GrDeviceSetFog(nullptr, FOG_ARGB, 1190, 13503);
    GrDeviceSetFogRange(nullptr, 4999, 5000);
}

// Sets targets only, so the camera glides from where it is into the new mode. An unknown mode
// changes nothing.
void UiPregameSetCameraMode(UiPregameScene * s, uint32_t mode) {
    // Read before cameraMode is overwritten, because the selection mode depends on where the
    // camera comes from.
    const uint32_t previous = s->cameraMode;
    switch (mode) {
    case UI_PREGAME_CAMERA_DRIFT:
        s->pitch.target = 0;
        s->distance.target = 100;
        s->fieldOfView.target = FOV_WIDE;
        break;
    case UI_PREGAME_CAMERA_TURN:
        s->pitch.target = PITCH_LOOK;
        s->distance.target = DISTANCE_TURN;
        s->fieldOfView.target = FOV_WIDE;
        break;
    case UI_PREGAME_CAMERA_CLOSE:
        s->pitch.target = PITCH_LOOK;
        s->distance.target = 85;
        s->fieldOfView.target = FOV_CLOSE;
        s->yaw.target = 0;
        break;
    case UI_PREGAME_CAMERA_SELECT:
        // Coming from the drifting camera only: from the others the player's view stays.
        if (previous == UI_PREGAME_CAMERA_DRIFT) {
            s->pitch.target = PITCH_LOOK;
            s->distance.target = 100;
            s->yaw.target = 0;
        }
        s->fieldOfView.target = FOV_WIDE;
        break;
    default: return;
    }
    // Must be set before the framing call, which chooses its calculation by the mode.
    s->cameraMode = mode;
    UiPregameFrameCharacter(s, true);
}

// Gives the pose for the current values or for the targets. The look point is offset sideways and
// upward from the stand, and the eye lies at the given distance from it. With the stand at the
// origin, yaw and pitch 0, side -50, height 75 and distance 100, look is (0, -50, -75) and eye is
// (0, 50, -75). A positive pitch raises the eye.
void UiPregameGetCameraPose(const UiPregameScene * s, bool targets, Vec3 * eye, Vec3 * look) {
    const auto value = [targets](const MathSmoothDampRec & c) { return targets ? c.target : c.current; };
    const float yaw = value(s->yaw), pitch = value(s->pitch), distance = value(s->distance);
    const float side = value(s->lookSide), height = value(s->lookHeight);
    const float sinYaw = std::sin(yaw), cosYaw = std::cos(yaw);
    *look = Vec3Add(s->standPoint, {side * sinYaw, side * cosYaw, -height});
    *eye = Vec3Add(*look, Vec3MulScalar({sinYaw * std::cos(pitch), cosYaw * std::cos(pitch), -std::sin(pitch)},
                                        distance));
}

// Chooses how high the camera looks so that the character fits the view, and returns that height.
// Outside the drifting mode it overwrites the view and the projection to measure with them;
// UiPregameDraw sets both again before it draws.
float UiPregameFrameCharacter(UiPregameScene * s, bool refresh) {
    if (s->cameraMode == UI_PREGAME_CAMERA_DRIFT) {
        s->lookSide.target = -50;
        s->lookHeight.target = 75;
        return 75;
    }
    // These fixed values make the measurement start from the same look point, whatever an earlier
    // call left in the targets.
    s->lookSide.target = 0;
    s->lookHeight.target = 35;
    Vec3 eye, look;
    UiPregameGetCameraPose(s, true, &eye, &look);
    SetProjection(s, s->fieldOfView.target);
    LookAt(eye, {s->standPoint.x, s->standPoint.y, look.z});

    // The visible height at the stand's distance.
    Vec3 low, high;
    GrTransformViewToWorld(&low, false, 0, -1);
    GrTransformViewToWorld(&high, false, 0, 1);
    Vec3 lowRay = Vec3Sub(low, eye), highRay = Vec3Sub(high, eye);
    Vec3NormalizeSelf(&lowRay);
    Vec3NormalizeSelf(&highRay);
    // The horizontal distance from the view to the stand. Following the bottom and top rays for
    // that distance gives two heights; z grows downward, so bottom minus top is positive.
    const float g = std::hypot(low.x - s->standPoint.x, low.y - s->standPoint.y);
    const float visible = (low.z + g * lowRay.z) - (high.z + g * highRay.z);

    UiChModel * character = ShownOrCreation(s);
    if (HasModel(character)) {
        // Pending composition is applied first, so that the framing describes the character as it
        // now is.
        if (refresh)
            CpsUpdatePending(0);
        float pair[2];
        UiChModelGetFraming(character, pair, &s->measuredHeight);
        s->framingHeight1 = pair[0];
        s->framingHeight2 = pair[1];
        // Both heights at zero mean there is nothing to measure yet, and 70 is used for all three.
        // With no character the earlier heights stay in use.
        if (pair[0] == 0 && pair[1] == 0)
            s->measuredHeight = s->framingHeight1 = s->framingHeight2 = DEFAULT_HEIGHT;
    }
    float l;
    // A character that fits is looked at in its middle, a taller one near its top. Turning, with
    // 100 visible, a second height of 70 gives 35 and one of 90 gives 90 - 40 = 50. In the other
    // modes a height of 70 gives 35 with 100 visible, but 70 - 30 = 40 with 60 visible.
    if (s->cameraMode == UI_PREGAME_CAMERA_TURN)
        l = 0.8f * visible >= s->framingHeight2 ? 0.5f * s->framingHeight2 : s->framingHeight2 - 0.4f * visible;
    else
        l = s->measuredHeight > visible ? s->measuredHeight - 0.5f * visible : 0.5f * s->measuredHeight;
    s->lookHeight.target = l;
    return l;
}

// Moves the marker to the character's key point, facing the horizontal part of its direction.
// Without a model or key point it goes to 60 units above the origin, facing along y.
void UiPregamePlaceMarker(UiPregameScene * s, const UiChModel * character) {
    std::vector<Vec3> points, directions;
    if (HasModel(character))
        ModelFindKeyPoints(character->model, UI_PREGAME_MARKER_KEY, &points, &directions);
    const Vec3 point = points.empty() ? Vec3{0, 0, -60} : points[0];
    ModelSetPositionForward(s->models[UI_PREGAME_MARKER], point, Horizontal(directions, {0, 1, 0}));
}

void UiPregameUpdate(UiPregameScene * s, float dt) {
    UiPregameDevTraceState();
    if (UiChModel * character = ShownOrCreation(s); HasModel(character)) {
        float pair[2], height = 0;
        UiChModelGetFraming(character, pair, &height);
        // Changes of up to 1 unit are ignored, so small movements of the measured height do not
        // shift the camera. A larger one moves the marker and frames the character again.
        if (std::fabs(height - s->measuredHeight) > 1) {
            UiPregamePlaceMarker(s, character);
            UiPregameFrameCharacter(s, true);
        }
    }
    ApplyMainLight(s);
    GrLightSetColor(s->mainLight, MAIN_COLOUR, MAIN_INTENSITY);

    // The drift writes current and target alike, so the smoothing below has nothing to pull back.
    // At 0.01 radians per second a full turn takes about 628 seconds.
    if (s->cameraMode == UI_PREGAME_CAMERA_DRIFT) {
        float yaw = s->yaw.current + dt * DRIFT_SPEED;
        // Taking a full turn off both values keeps the yaw in range without a visible jump: 3.2
        // becomes about -3.08.
        if (yaw > PI)
            yaw -= 2 * PI;
        SetChannel(&s->yaw, yaw);
    }
    for (MathSmoothDampRec * c : {&s->pitch, &s->lookSide, &s->lookHeight, &s->distance, &s->fieldOfView, &s->yaw})
        MathSmoothDamp(c, dt);

    CpsUpdatePending(dt);
    ModelAdvanceTime(dt);
    PostProcSetEnvironmentScalar(true, 0.5f);
    PostProcUpdate(dt);

    s->animated.clear();
    for (UiChModel * character : {s->shown, s->creation}) {
        if (!HasModel(character) || (character == s->creation && character == s->shown))
            continue;
        UiChModelUpdateHighlight(character);
        UiChModelTick(character, dt, &s->animated);
    }
    // The ticks hand out duplicates: closed once the zone is attached.
    s->listA.Append(s->animated.data(), s->animated.size());
    GrModelsSetLightZone(uint32_t(s->listA.Count()), s->listA.Data(), s->lightZone);
    for (HGrModel handle : s->listA)
        HandleClose(handle);
    // Leaves the list empty for UiPregameDraw, which fills it with its own models.
    s->listA.Truncate(0);
}

// Draws one frame from the current channel values. Models are gathered in two lists and bound to
// the camera view, the sky is bound to a view of its own, and the post-processing renders both
// lists.
void UiPregameDraw(UiPregameScene * s, float dt) {
    s->windClock += dt;
    const float t = s->windClock;
    // Two sine waves of different speed make the horizontal direction wander. Normalising and then
    // scaling keeps the strength at 5.6.
    Vec3 wind{std::sin(2.223f * t), std::sin(3.223f * t + 0.1243123f), 0};
    Vec3NormalizeSelf(&wind);
    ModelSetWind(Vec3MulScalar(wind, 5.6f));

    UiPregameGetCameraPose(s, false, &s->eye, &s->target);
    Vec3 front = Vec3Sub(s->target, s->eye);
    Vec3NormalizeSelf(&front);
    SndSetListener(s->eye, front);
    GrDeviceEndScene(nullptr);
    SetProjection(s, s->fieldOfView.current);
    UiPregameDevTraceCamera(s, ProjectionKind());

    // The floor's texture is set again only when the post-processing hands out another one, and
    // the floor is left out while there is none.
    if (HGrTexture texture = PostProcGetTexture(POST_TEXTURE); texture != s->postTexture) {
        s->postTexture = texture;
        ModelSetTexture(s->models[UI_PREGAME_FLOOR], FLOOR_SLOT, texture);
    }
    LookAt(s->eye, s->target);
    Vec3 origin, centre;
    GrTransformViewToWorld(&origin, false, 0, 0);
    GrTransformPickRay(&centre, 0, 0);
    ModelViewChanged(origin.x, origin.y, origin.z, centre.x, centre.y, centre.z);

    Animate(s, s->models[UI_PREGAME_SETTING], &s->listA, dt);
    if (s->postTexture)
        Animate(s, s->models[UI_PREGAME_FLOOR], &s->listB, dt);
    Animate(s, s->models[UI_PREGAME_SCENERY_1], &s->listA, dt);
    Animate(s, s->models[UI_PREGAME_SCENERY_2], &s->listA, dt);
    Animate(s, s->models[VariantModel(s)], &s->listA, dt);
    // The character's handles are duplicates of its own: closed after drawing.
    size_t firstOwned = s->listA.Count(), owned = 0;
    if (HasModel(s->shown)) {
        Animate(s, s->models[UI_PREGAME_STAND], &s->listA, dt);
        Animate(s, s->models[UI_PREGAME_MARKER], &s->listA, dt);
        firstOwned = s->listA.Count();
        s->animated.clear();
        UiChModelGetHandles(s->shown, &s->animated);
        owned = s->animated.size();
        s->listA.Append(s->animated.data(), owned);
    }
    GrModelsBindView(uint32_t(s->listA.Count()), s->listA.Data());
    if (!s->listB.Empty())
        GrModelsBindView(uint32_t(s->listB.Count()), s->listB.Data());

    // The sky turns with the camera but never comes nearer.
    const size_t firstSky = s->listA.Count();
    Animate(s, s->models[UI_PREGAME_SKY], &s->listA, dt);
    // Subtracting the eye's x and y from both points keeps the viewing direction while the camera
    // stays over the origin. An eye at (30, 40, -75) looking at (0, 0, -35) becomes (0, 0, -75)
    // looking at (-30, -40, -35).
    LookAt({0, 0, s->eye.z}, {s->target.x - s->eye.x, s->target.y - s->eye.y, s->target.z});
    GrModelsBindView(uint32_t(s->listA.Count() - firstSky), s->listA.Data() + firstSky);

    PostProcRenderScene(&s->listA, &s->listB, true, FOG_ARGB);
    // The sky was appended after the character, so these indices still name the character's
    // handles. The other handles are not closed here.
    for (size_t i = firstOwned; i < firstOwned + owned; ++i)
        HandleClose(s->listA[i]);
    s->listA.Truncate(0);
    s->listB.Truncate(0);
}

// Answers where the character being made begins and ends vertically on the screen, lower value
// first. Both stay 0 without a model or a measurement.
void UiPregameGetCreationSpan(UiPregameScene * s, float span[2]) {
    span[0] = span[1] = 0;
    if (!HasModel(s->creation))
        return;
    float pair[2], height = 0;
    UiChModelGetFraming(s->creation, pair, &height);
    if (pair[0] == 0 && pair[1] == 0)
        return;
    Vec3 eye, look;
    // Target values are used, so the answer already fits the place where the gliding camera will
    // come to rest.
    UiPregameGetCameraPose(s, true, &eye, &look);
    SetProjection(s, s->fieldOfView.target);
    LookAt(eye, look);
    // The framing heights count upward from the stand, so they are subtracted from z.
    float view[6] = {s->standPoint.x, s->standPoint.y, s->standPoint.z - pair[0],
                     s->standPoint.x, s->standPoint.y, s->standPoint.z - pair[1]};
    GrTransformVectors(GR_TRANSFORM_VIEW, false, 2, view);
    float clip[8] = {view[0], view[1], view[2], 1, view[3], view[4], view[5], 1};
    GrTransformPoints(2, clip);
    // Elements 1 and 5 are the two y values, 3 and 7 their divisors for perspective.
    const float a = clip[1] / clip[3], b = clip[5] / clip[7];
    span[0] = std::min(a, b);
    span[1] = std::max(a, b);
}

// Dragging with button 2 turns the camera, dragging with button 1 or using the wheel zooms, each
// where the camera mode allows it.
void UiPregameMouse(UiPregameScene * s, uint32_t message, const FrMouseRecord & mouse) {
    switch (message) {
    case FR_MSG_MOUSE_DOWN:
        if (StoreIsUp())
            return;
        // A button captures the input only if the other one is not already down, so a second press
        // does not take over a running drag.
        if (mouse.button == 1 && !(mouse.pressed & FR_MOUSE_BUTTON2))
            FrCaptureInput(1);
        else if (mouse.button == 2 && !(mouse.pressed & FR_MOUSE_BUTTON1))
            FrCaptureInput(2);
        break;
    case FR_MSG_MOUSE_TRACK:
        // Button 2 wins when both are held, so one movement does not turn and zoom together.
        if (mouse.pressed & FR_MOUSE_BUTTON2) {
            if (mouse.x != 0 && UiPregameAllowsYaw(s->cameraMode)) {
                // At 0.08 degrees per unit, a movement of 100 turns the camera by 8 degrees. The
                // wrap below keeps the yaw between -PI and PI in both directions.
                float yaw = s->yaw.current + mouse.x * MOUSE_ANGLE;
                if (yaw > PI)
                    yaw -= 2 * PI;
                else if (yaw < -PI)
                    yaw += 2 * PI;
                SetChannel(&s->yaw, yaw);
            }
            if (mouse.y != 0 && UiPregameAllowsPitchAndZoom(s->cameraMode))
                SetChannel(&s->pitch, std::clamp(s->pitch.current - mouse.y * MOUSE_ANGLE, PITCH_MIN, PITCH_MAX));
        } else if ((mouse.pressed & FR_MOUSE_BUTTON1) && mouse.y != 0) {
            Zoom(s, mouse.y * DRAG_ZOOM);
        }
        break;
    case FR_MSG_MOUSE_WHEEL:
        if (StoreIsUp() || mouse.button == 0 || s->cameraMode == UI_PREGAME_CAMERA_DRIFT)
            return;
        // For the wheel message the button field carries the amount turned: 120 gives -13.75,
        // which brings the camera nearer.
        Zoom(s, float(mouse.button) * WHEEL_ZOOM);
        break;
    default: break;
    }
}
