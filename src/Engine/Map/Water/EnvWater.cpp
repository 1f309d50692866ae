// The environment's hand-over to the water: its texture names and, every frame, the blended
// water settings with the wind's direction on the ground.
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/Water/MapWater.h"

#include <algorithm>
#include <cmath>

void EnvWaterSetTexture(MapWater * water, bool bump, const wchar_t * name) {
    if (bump)
        MapWaterSetBumpTexture(water, name);
    else
        MapWaterSetBaseTexture(water, name);
}

bool EnvWaterUpdate(MapWater * water, const Vec3 & camera, float dt, const Vec3 & sunDirection,
                    const uint8_t sunColor[3], const EnvWaterSettings & s, const Vec3 & wind) {
    MapWaterParams p = {s.level,    MAP_WATER_RADIUS, s.waveHeight, s.bumpScale, s.bumpScale2, s.bumpScroll,
                        s.baseScale, s.baseScroll,     s.fresnel,    s.specular,  s.projectionSize};
    // A wind straight up or down has no direction on the ground: the default east.
    const float length = std::sqrt(wind.x * wind.x + wind.y * wind.y);
    p.windX = length > 0.0f ? wind.x / length : 1.0f;
    p.windY = length > 0.0f ? wind.y / length : 0.0f;
    std::copy(s.color1, s.color1 + 4, p.color1);
    std::copy(s.color2, s.color2 + 4, p.color2);
    return MapWaterUpdate(water, camera, dt, sunDirection, sunColor, p);
}
