// Stands in for the environment's cloud planes, water and fireworks until they are built: they
// draw and hold nothing.
#include "Engine/Map/EnvInt.h"

void EnvCloudBuildAlphaMaps(EnvObject *, ITerrain::CTerrain *) {}

void EnvCloudUpdate(EnvObject *, float, const Vec3 &) {}

void EnvCloudDestroy(EnvObject *) {}

void EnvCloudDraw(EnvObject *, const Vec3 &, std::vector<HandleRec *> *) {}

void EnvWaterSetTexture(MapSection *, bool, const wchar_t *) {}

bool EnvWaterUpdate(MapSection *, const Vec3 &, float, const Vec3 &, const uint8_t[3], const EnvWaterSettings &) {
    return false;
}

void EnvFireworksUpdate(EnvObject *, float, const Vec3 &, const Vec3 &) {}

void EnvFireworksStop(EnvObject *) {}
