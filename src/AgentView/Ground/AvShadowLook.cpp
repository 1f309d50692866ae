// A shadow's look on the ground: the blob's size, the projected rectangle that grows at once and
// shrinks slowly, the strength by distance and fades, and the silhouette rendered from the sun.
#include "AgentView/Ground/AvShadowInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>

namespace IAvShadow {
namespace {

// Sizes, colours and draws each shadow's map overlay. AvShadowCreate gives a shadow a pool texture
// or a blob; AvShadowUpdate then works out its strength and either moves the blob or calls Render,
// which animates the model, lets Measure and Resize fit the overlay's rectangle, draws the
// silhouette into the shared target and copies it into the shadow's own texture. s_state.models is
// scratch shared by all shadows, so ModelAnimate must fill it for the same model right before
// Measure reads it.
constexpr uint32_t SHADOW_KEY = HandleKey("shdw");
constexpr uint32_t LAYER_VALUE = 10;
constexpr uint32_t ANIMATE_FLAGS = MODEL_ANIMATE_KEEP_DETAIL | MODEL_ANIMATE_HIDE_CLOUDS;
constexpr float    MAX_RADIUS = 150.0f, MAX_HEIGHT = 200.0f;
constexpr float    MARGIN = 10.0f;
constexpr int32_t  SHRINK_FRAMES = 500;
constexpr float    FULL_DISTANCE = 1000.0f;
// Everything rendered into the silhouette comes out white.
constexpr float    FOG_START = 0.0009765625f, FOG_END = 1.0009765625f;
// The eye stands half the depth range away, so the model sits in the middle of it.
constexpr float    EYE_DISTANCE = 12500.0f, DEPTH = 25000.0f;
// 1.3 texels of 128 from each edge, so the border stays clear.
constexpr float    BORDER = 0.01015625f;

CShadow * From(HShadow handle) {
    auto * shadow = static_cast<CShadow *>(HandleGetObject(handle, SHADOW_KEY));
    ASSERT(shadow);
    return shadow;
}

// The last entry fills the gap, so the list's order is not kept; a shadow that is not listed is
// ignored.
void Remove(std::vector<CShadow *> & list, CShadow * shadow) {
    auto it = std::find(list.begin(), list.end(), shadow);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

// Starts a new shrink period and applies the size. Radius 40, height 100 and a cotSun of 0.5 give
// x from -40 to 90 and y from -40 to 40.
void Resize(CShadow * shadow) {
    shadow->maxRadius = shadow->maxHeight = 0.0f;
    shadow->frames = 0;
    // In the overlay's frame the shadow reaches along +x, away from the sun.
    const float rect[4] = {-shadow->radius, -shadow->radius, s_state.cotSun * shadow->height + shadow->radius,
                           shadow->radius};
    if (shadow->overlay) {
        MapOverlaySetRect(shadow->overlay, rect);
    } else if (rect[0] < rect[2] && rect[1] < rect[3]) {
        // An empty rectangle makes no overlay; a later growth does.
        HandleRec * const textures[1] = {LookTexture(shadow)};
        const uint32_t values[1] = {LAYER_VALUE};
        shadow->overlay = MapOverlayCreateAt(rect, 1, textures, values);
    }
}

// The overlay colour: the environment's shadow colour darkened by its light, times the strength.
uint32_t Color(float strength) {
    MapLighting light{};
    MapGetLighting(0, &light);
    const float luminance = 0.212671f * light.lightColor[2] + 0.71516f * light.lightColor[1] +
                            0.072169f * light.lightColor[0];
    // A brighter light lowers k and so darkens less: luminance 102 at intensity 1 with no offset
    // gives k = 0.6, and a shadow colour of 100 then leaves 255 - 60 = 195 at full strength.
    const float k = std::min(0.75f, 1.0f - luminance * light.intensity / 255.0f + light.shadowOffset);
    uint32_t color = 0xFF000000;
    for (uint32_t channel = 0; channel < 3; ++channel) {
        // The light comes from the map's environment: a value past a byte is held at its end.
        const float v = std::nearbyint(strength * (255.0f - light.shadowColor[channel] * k));
        color |= uint32_t(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 255.0f)) << (8 * channel);
    }
    return color;
}

void Render(CShadow * shadow, HModel model, float step) {
    State & s = s_state;
    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0xFFFFFFFF, FOG_START, FOG_END);
    s.models.clear();
    ModelAnimate(model, &s.models, step, ANIMATE_FLAGS);
    // Measure may create the overlay, so the test below has to come after it; with none, only the
    // fog is left to restore.
    Measure(shadow);
    if (shadow->overlay) {
        ASSERT(s.target && s.copyModel);
        const Vec3 & p = shadow->position;
        const float h = shadow->height * 0.5f;
        // Half the silhouette's extent as seen from the sun. With sinSun 0.8, cosSun 0.6, height
        // 100 and radius 40 it is 30 + 32 = 62; the overlay is 75 + 80 = 155 long, and 155 * 0.8 =
        // 124 = 2 * 62, so the picture matches its rectangle.
        const float w = s.cosSun * h + s.sinSun * shadow->radius;
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-w, -shadow->radius, w, shadow->radius}, DEPTH);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW,
                          {p.x - EYE_DISTANCE * s.cosSun, p.y, p.z - h - EYE_DISTANCE * s.sinSun},
                          {p.x, p.y, p.z - h}, {0.0f, 1.0f, 0.0f});
        GrModelsBindView(uint32_t(s.models.size()), s.models.data());
        // Views update inside the frame's drawing: its scene ends before the target changes.
        GrDeviceEndScene(nullptr);
        GrDeviceSetRenderTarget(nullptr, s.target, true);
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
        GrDeviceSetViewport(nullptr, {BORDER, BORDER, 1.0f - BORDER, 1.0f - BORDER});
        GrDeviceRenderModels(nullptr, uint32_t(s.models.size()), s.models.data(), 1);
        GrDeviceEndScene(nullptr);
        // The copy into the pool texture, which may be smaller.
        GrDeviceSetViewport(nullptr, {0.0f, 0.0f, 1.0f, 1.0f});
        GrDeviceSetRenderTarget(nullptr, LookTexture(shadow), false);
        // The copy model was built for identity transforms, so the sun's view must be gone before
        // it is bound.
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrModelsBindView(1, &s.copyModel);
        GrDeviceRenderModels(nullptr, 1, &s.copyModel, 1);
        GrDeviceEndScene(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, true);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    }
    GrDevicePopFog(nullptr);
}

} // namespace

CShadow::~CShadow() {
    if (overlay)
        MapOverlayDestroy(overlay);
    PoolReturn(this);
    // The lists hold plain pointers, so the shadow has to leave them before its memory goes.
    Remove(s_state.ranked, this);
    Remove(s_state.pending, this);
}

void SetUpBlob(CShadow * shadow, HModel model) {
    float radius = 0.0f, top = 0.0f, bottom = 0.0f;
    ModelGetSizeRecord(model, 1, &radius, &top, &bottom);
    float half = std::min(ModelGetScale(model) * radius * 0.75f, MAX_RADIUS);
    if (!(half >= 0.0f))
        half = 0.0f;  // bounds of a damaged model file
    if (shadow->overlay) {
        MapOverlaySetRadius(shadow->overlay, half);
        return;
    }
    HandleRec * const textures[1] = {s_state.blob};
    const uint32_t values[1] = {LAYER_VALUE};
    shadow->overlay = MapOverlayCreate(1, textures, half, values);
}

void Measure(CShadow * shadow) {
    float reach = 0.0f, range[2] = {};
    const float point[2] = {shadow->position.x, shadow->position.y};
    GrModelsGetExtent(uint32_t(s_state.models.size()), s_state.models.data(), point, &reach, range);
    // No render entries measure nothing; z points down, so the top is the lowest z.
    const float radius = reach > 0.0f ? std::min(reach, MAX_RADIUS) : 0.0f;
    const float rise = shadow->position.z - range[0];
    const float height = range[0] <= range[1] && rise > 0.0f ? std::min(rise, MAX_HEIGHT) : 0.0f;
    // With both sizes at zero, the first real measurement counts as growth and resizes at once.
    if (shadow->reset) {
        shadow->radius = shadow->height = 0.0f;
        shadow->reset = false;
    }
    bool grew = false;
    // The new reach is compared with a size that already includes the margin: 40 is stored as 50,
    // then 45 changes nothing and 51 is stored as 61.
    if (radius > shadow->radius) {
        shadow->radius = radius + MARGIN;
        grew = true;
    }
    if (height > shadow->height) {
        shadow->height = height + MARGIN;
        grew = true;
    }
    // Shrinking waits for 500 measurements in a row without growth, then takes the largest values
    // seen in them, so a pose that is narrow for a moment does not shrink the rectangle.
    if (!grew) {
        shadow->maxRadius = std::max(shadow->maxRadius, radius);
        shadow->maxHeight = std::max(shadow->maxHeight, height);
        if (++shadow->frames < SHRINK_FRAMES)
            return;
        shadow->radius = shadow->maxRadius;
        shadow->height = shadow->maxHeight;
    }
    Resize(shadow);
}

} // namespace IAvShadow

using namespace IAvShadow;

HShadow AvShadowCreate(HModel model, const Vec3 & position, bool priority) {
    ASSERT(model);
    auto * shadow = new CShadow;
    HShadow handle = HandleCreate(shadow, "HShadow", SHADOW_KEY, nullptr, nullptr);
    shadow->priority = priority;
    shadow->position = position;
    float radius = 0.0f, top = 0.0f, bottom = 0.0f;
    ModelGetSizeRecord(model, 0, &radius, &top, &bottom);
    const float scale = ModelGetScale(model);
    // Too big for a texture: a blob for life, never ranked.
    const bool big = scale * radius >= MAX_RADIUS || scale * (top - bottom) >= MAX_HEIGHT;
    if (!big)
        PoolAcquire(shadow);
    // Also taken when the pool had no texture to give; such a shadow is still ranked below.
    if (shadow->classIndex < 0) {
        SetUpBlob(shadow, model);
    } else {
        s_state.models.clear();
        ModelAnimate(model, &s_state.models, 0.0f, ANIMATE_FLAGS);
        Measure(shadow);
    }
    if (big)
        return handle;
    s_state.ranked.push_back(shadow);
    if (priority)
        RankImmediately(position);
    return handle;
}

bool AvShadowUpdate(HShadow handle, HModel model, const Vec3 & position, uint32_t plane, float elapsed, float speed,
                    float distance) {
    CShadow * shadow = From(handle);
    shadow->position = position;
    const float end = AvShadowFadeEnd();
    // With an end of 1500, a distance of 1250 gives 250 / 500 = 0.5.
    float strength = distance <= FULL_DISTANCE ? 1.0f : (end - distance) / (end - FULL_DISTANCE);
    strength = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    if (shadow->fadeRate != 0.0f) {
        // A positive rate lowers the fade, a negative one raises it: 4 per second over 0.05 s
        // moves it by 0.2. The clamp lands exactly on 0 or 1, which the test below relies on.
        shadow->fade = std::clamp(shadow->fade - shadow->fadeRate * elapsed, 0.0f, 1.0f);
        strength = std::min(strength, shadow->fade);
        if (shadow->fade == 0.0f || shadow->fade == 1.0f)
            shadow->fadeRate = 0.0f;
    }
    if (shadow->switching && shadow->fadeRate == 0.0f)
        shadow->switching = false;
    // Set before the early return, so that a strength of 0 still reaches the overlay.
    if (shadow->overlay)
        MapOverlaySetColor(shadow->overlay, Color(strength));
    // Nothing was rendered, so the model was not advanced and a pending reset waits.
    if (strength == 0.0f)
        return false;
    const MapPosition ground{position.x, position.y, plane, 0};
    if (shadow->textureIndex < 0) {
        if (shadow->reset) {
            SetUpBlob(shadow, model);
            shadow->reset = false;
        }
    } else {
        Render(shadow, model, elapsed * speed);
    }
    // After the render, which may have made the overlay.
    if (shadow->overlay)
        MapOverlaySetPosition(shadow->overlay, ground, {0.0f, 1.0f});
    return shadow->textureIndex >= 0;
}

void AvShadowFadeOut(HShadow handle, float seconds) {
    CShadow * shadow = From(handle);
    shadow->fade = 1.0f;
    // 0.25 seconds give a rate of 4; zero, negative or NaN seconds give no fade.
    shadow->fadeRate = seconds > 0.0f ? 1.0f / seconds : 0.0f;
}

#ifdef OV_DEV
AvShadowDevState AvShadowDevGet(HShadow handle) {
    const CShadow * shadow = From(handle);
    return {shadow->classIndex, shadow->textureIndex, shadow->pendingClass, shadow->switching, shadow->fade,
            shadow->fadeRate,   shadow->radius,       shadow->height,       shadow->overlay,
            shadow->textureIndex >= 0 ? LookTexture(shadow) : nullptr};
}
#endif
