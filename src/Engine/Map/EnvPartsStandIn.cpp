// Stands in for the environment's sky, cloud planes, lights, water and fireworks until they are
// built: the lights keep only the sun's direction, the others draw and hold nothing.
#include "Engine/Map/EnvInt.h"

#include <cmath>

namespace IEnvParts {
namespace {

Vec3 SunDirection(float elevation) {
    return {std::cos(elevation), 0.0f, std::sin(elevation)};
}

} // namespace
} // namespace IEnvParts

void EnvLightCreate(EnvLight * light, const RectF &, const EnvLighting &, float sunElevation) {
    light->sunDirection = IEnvParts::SunDirection(sunElevation);
}

void EnvLightUpdate(EnvLight * light, const Vec3 &, const EnvSettings &, const EnvSettings & after) {
    light->sunDirection = IEnvParts::SunDirection(after.sunElevation);
}

void EnvLightDestroy(EnvLight *) {}

void EnvCloudBuildAlphaMaps(EnvObject *, ITerrain::CTerrain *) {}

void EnvCloudUpdate(EnvObject *, float, const Vec3 &) {}

void EnvCloudDestroy(EnvObject *) {}

void EnvSkyBind(EnvObject *, float) {}

void EnvSkyUpdate(EnvObject *, float, const EnvSettings &) {}

void EnvSkyDestroy(EnvObject *) {}

void EnvWaterSetTexture(MapSection *, bool, const wchar_t *) {}

bool EnvWaterUpdate(MapSection *, const Vec3 &, float, const Vec3 &, const uint8_t[3], const EnvWaterSettings &) {
    return false;
}

void EnvFireworksUpdate(EnvObject *, float, const Vec3 &, const Vec3 &) {}

void EnvFireworksStop(EnvObject *) {}
