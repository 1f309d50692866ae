// Stands in for the environment's cloud planes and fireworks until they are built: they draw and
// hold nothing.
#include "Engine/Map/EnvInt.h"

void EnvCloudBuildAlphaMaps(EnvObject *, ITerrain::CTerrain *) {}

void EnvCloudUpdate(EnvObject *, float, const Vec3 &) {}

void EnvCloudDestroy(EnvObject *) {}

void EnvCloudDraw(EnvObject *, const Vec3 &, std::vector<HandleRec *> *) {}

void EnvFireworksUpdate(EnvObject *, float, const Vec3 &, const Vec3 &) {}

void EnvFireworksStop(EnvObject *) {}
