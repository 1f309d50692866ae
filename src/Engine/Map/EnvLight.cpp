// The environment's lights: the directional sun in the graphics core's initial zone and its copy
// in zone B, the white light from the viewer's side in zone A, and the mode that picks which zone
// the models take by default.
#include "Engine/Map/EnvInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrLight.h"

#include <cmath>
#include <cstring>

namespace IEnvLight {
namespace {

// Keeps three directional lights in step with the environment's settings. EnvLightCreate makes
// them at once on an interactive thread; otherwise the first EnvLightUpdate does. Each update
// compares the previous settings with the new ones and sends only colours and directions that
// changed, except for the view light's direction, which is sent every time. EnvSetLightMode just
// switches the default zone, and EnvLightDestroy takes that choice back before it closes the
// handles.
constexpr float    VIEW_LIGHT_SHARE = 0.35f;    // of the sun's intensity
constexpr float    VIEW_LIGHT_TURN = 1.0471976f;  // pi / 3 about the horizontal axis
constexpr uint32_t ZONE_CELLS = 32;
constexpr uint8_t  WHITE[3] = {255, 255, 255};

// A unit vector in the x-z plane: elevation 0 gives (1, 0, 0), pi / 2 gives (0, 0, 1).
Vec3 SunDirection(float elevation) {
    return {std::cos(elevation), 0.0f, std::sin(elevation)};
}

// -w turned by the angle about (w.y, -w.x, 0); a view without a horizontal part keeps -w.
Vec3 ViewLightDirection(const Vec3 & w) {
    const Vec3 v = {-w.x, -w.y, -w.z};
    const float length = std::sqrt(w.x * w.x + w.y * w.y);
    // Avoids dividing by zero for a vertical view: w = (0, 0, 1) returns (0, 0, -1).
    if (!(length > 0.0f))
        return v;
    // Rotation about a unit axis by Rodrigues' formula. For w = (1, 0, 0), v is (-1, 0, 0), the
    // axis is (0, -1, 0) and the result is about (-0.5, 0, -0.866).
    const Vec3 k = {w.y / length, -w.x / length, 0.0f};
    const float c = std::cos(VIEW_LIGHT_TURN), s = std::sin(VIEW_LIGHT_TURN);
    const float dot = k.x * v.x + k.y * v.y + k.z * v.z;
    const Vec3 cross = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    return {v.x * c + cross.x * s + k.x * dot * (1.0f - c), v.y * c + cross.y * s + k.y * dot * (1.0f - c),
            v.z * c + cross.z * s + k.z * dot * (1.0f - c)};
}

// A null zone makes the light in the initial zone. Both suns go through here, so they start out
// identical.
HandleRec * SunLight(HandleRec * zone, const EnvLighting & lighting, const Vec3 & direction) {
    HandleRec * light = zone ? GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, lighting.sunColor, lighting.sunIntensity)
                             : GrLightCreate(GR_LIGHT_DIRECTIONAL, lighting.sunColor, lighting.sunIntensity);
    GrLightSetDirection(light, direction, false);
    GrLightSetSecondaryColor(light, lighting.secondColor, lighting.secondIntensity);
    return light;
}

// Reads sunDirection and mapRect from the light, so both must be set before the call. The view
// light gets no direction here; EnvLightUpdate supplies it.
void Make(EnvLight * light, const EnvLighting & lighting) {
    light->sunLight = SunLight(nullptr, lighting, light->sunDirection);
    light->zoneA = GrLightZoneCreate(0);
    light->viewLight =
        GrLightCreateInZone(light->zoneA, GR_LIGHT_DIRECTIONAL, WHITE, lighting.sunIntensity * VIEW_LIGHT_SHARE);
    light->zoneB = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
    light->zoneBSunLight = SunLight(light->zoneB, lighting, light->sunDirection);
    GrLightZoneSetArea(nullptr, light->mapRect, ZONE_CELLS);
}

} // namespace
} // namespace IEnvLight

void EnvLightCreate(EnvLight * light, const RectF & mapRect, const EnvLighting & lighting, float sunElevation) {
    // A second create without a destroy between would lose the handles already held.
    ASSERT(light && !light->sunLight);
    light->mapRect = mapRect;
    light->sunDirection = IEnvLight::SunDirection(sunElevation);
    if (PropIsInteractive())
        IEnvLight::Make(light, lighting);
}

void EnvLightUpdate(EnvLight * light, const Vec3 & view, const EnvSettings & before, const EnvSettings & after) {
    using namespace IEnvLight;
    ASSERT(light);
    // Lights whose creation was put off are built from the previous settings, so the comparisons
    // below carry them to the new ones like any other change.
    if (!light->sunLight) {
        light->sunDirection = SunDirection(before.sunElevation);
        Make(light, before.lighting);
    }
    const EnvLighting & was = before.lighting;
    const EnvLighting & now = after.lighting;
    light->sunDirection = SunDirection(after.sunElevation);
    // The view light is included because its strength follows the sun's: intensity 1.0 gives it
    // 0.35. Its colour stays white.
    if (std::memcmp(was.sunColor, now.sunColor, 3) || was.sunIntensity != now.sunIntensity) {
        GrLightSetColor(light->sunLight, now.sunColor, now.sunIntensity);
        GrLightSetColor(light->zoneBSunLight, now.sunColor, now.sunIntensity);
        GrLightSetColor(light->viewLight, WHITE, now.sunIntensity * VIEW_LIGHT_SHARE);
    }
    // Only the two suns carry a secondary colour, so the view light is left out.
    if (std::memcmp(was.secondColor, now.secondColor, 3) || was.secondIntensity != now.secondIntensity) {
        GrLightSetSecondaryColor(light->sunLight, now.secondColor, now.secondIntensity);
        GrLightSetSecondaryColor(light->zoneBSunLight, now.secondColor, now.secondIntensity);
    }
    if (before.sunElevation != after.sunElevation) {
        GrLightSetDirection(light->sunLight, light->sunDirection, false);
        GrLightSetDirection(light->zoneBSunLight, light->sunDirection, false);
    }
    // Sent without a comparison because it depends on the camera, not on the settings.
    GrLightSetDirection(light->viewLight, ViewLightDirection(view), false);
}

void EnvLightDestroy(EnvLight * light) {
    ASSERT(light);
    // The default zone must not outlive the zone it names.
    CIGrLightZone * current = GrLightGetDefaultZone();
    // Zones are null when the lights were never made, hence the tests before each lookup.
    if ((light->zoneA && current == GrLightZoneGet(light->zoneA)) ||
        (light->zoneB && current == GrLightZoneGet(light->zoneB)))
        GrLightResetDefaultZone();
    // Lights are closed ahead of the zones they were made in.
    HandleRec ** handles[] = {&light->viewLight, &light->zoneBSunLight, &light->sunLight, &light->zoneA,
                              &light->zoneB};
    for (HandleRec ** handle : handles)
        HandleCloseClear(handle);
}

void EnvSetLightMode(EnvObject * env, uint32_t mode) {
    // The mode isn't stored anywhere, so choosing zone A or B takes effect only in a call made
    // once the lights exist.
    ASSERT(env && mode <= 2);
    // Before the first update there are no zones of the environment's own.
    if (mode == 0 || !env->light.zoneA)
        GrLightResetDefaultZone();
    else
        GrLightSetDefaultZone(mode == 1 ? env->light.zoneA : env->light.zoneB);
}
