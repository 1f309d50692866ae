// The map's environment queries: the fade between tagged settings, the light and the water mode.
#include "Base/rtl/EdError.h"
#include "Engine/Map/Env.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"

namespace IMapQueryEnv {
namespace {

// The second light comes first and the sun after it, as aggregate initialisation follows the order
// of MapLighting's members. The colours' fourth component is set to 0.
MapLighting Lighting(const EnvSettings & s) {
    const EnvLighting & l = s.lighting;
    return {{l.secondColor[0], l.secondColor[1], l.secondColor[2], 0},
            l.secondIntensity,
            {l.sunColor[0], l.sunColor[1], l.sunColor[2], 0},
            l.sunIntensity,
            s.sunElevation};
}

#ifdef OV_DEV
// What the doubles answer without an environment.
bool        s_lightingSet;
// Valid only once s_lightingSet is true; until then MapGetLighting falls through to the default
// settings.
MapLighting s_lighting;
uint32_t    s_waterMode;
#endif

// Null both without a current map and for a map without an environment; the callers treat the two
// alike.
EnvObject * Environment() {
    const MapObject * map = MapGetCurrent();
    return map ? map->environment : nullptr;
}

} // namespace
} // namespace IMapQueryEnv

void MapEnvFade(uint32_t from, uint32_t to, float seconds) {
    if (EnvObject * env = IMapQueryEnv::Environment())
        EnvFade(env, from, to, seconds);
}

void MapEnvSetLightMode(uint32_t mode) {
    if (EnvObject * env = IMapQueryEnv::Environment())
        EnvSetLightMode(env, mode);
}

void MapGetLighting(uint32_t index, MapLighting * out) {
    using namespace IMapQueryEnv;
    // Index 0 asks for the effective settings and index 1 for the base ones.
    ASSERT(index <= 1 && out);
    if (const EnvObject * env = Environment()) {
        *out = Lighting(index ? EnvGetBase(env) : EnvGetEffective(env));
        return;
    }
#ifdef OV_DEV
    // The double covers index 0 only; index 1 without an environment gets the default light.
    if (!index && s_lightingSet) {
        *out = s_lighting;
        return;
    }
#endif
    // Without a map: the default settings' light.
    *out = Lighting(EnvDefaultSettings());
}

uint32_t MapEnvGetWaterMode() {
    // A real environment wins over the value a test has set.
    if (const EnvObject * env = IMapQueryEnv::Environment())
        return EnvGetWaterMode(env);
#ifdef OV_DEV
    return IMapQueryEnv::s_waterMode;
#else
    return 0;
#endif
}

#ifdef OV_DEV
void MapDevSetLighting(const MapLighting & current) {
    IMapQueryEnv::s_lighting = current;
    // The flag stays set from here on, so later calls only replace the light.
    IMapQueryEnv::s_lightingSet = true;
}

void MapDevSetWaterMode(uint32_t mode) {
    IMapQueryEnv::s_waterMode = mode;
}
#endif
