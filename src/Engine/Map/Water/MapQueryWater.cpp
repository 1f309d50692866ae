// The map's water and cube-map queries.
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Water/CubeMap.h"
#include "Engine/Map/Water/MapWater.h"

namespace IMapQueryWater {
namespace {

float s_noWater = 1.0e30f;  // far below everything (z points down)
// The samples of the callers without a map: none, so only the grey default.
CubeMapSet * s_noMapSet;

} // namespace
} // namespace IMapQueryWater

float MapGetWaterLevel() {
    const MapObject * map = MapGetCurrent();
    return map && map->water ? MapWaterGetLevel(map->water) : IMapQueryWater::s_noWater;
}

HandleRec * MapFindCubeMap(const Vec3 & point) {
    using namespace IMapQueryWater;
    if (MapObject * map = MapGetCurrent(); map && map->cubeMap)
        return CubeMapFindTexture(map->cubeMap, point);
    if (!s_noMapSet)
        s_noMapSet = CubeMapCreate();
    return CubeMapFindTexture(s_noMapSet, point);
}

HandleRec * MapGetCubeMap(uint32_t index) {
    const MapObject * map = MapGetCurrent();
    return map ? CubeMapGetTexture(map->cubeMap, index) : nullptr;
}

#ifdef OV_DEV
void MapDevSetWater(float level, uint32_t mode) {
    IMapQueryWater::s_noWater = level;
    MapDevSetWaterMode(mode);
}

void MapDevReleaseCubeMaps() {
    using namespace IMapQueryWater;
    if (s_noMapSet)
        CubeMapDestroy(s_noMapSet);
    s_noMapSet = nullptr;
}
#endif
