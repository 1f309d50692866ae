// The map's per-frame update and the view it sets up for its passes.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Env.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapFrameInt.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapOverlayInt.h"
#include "Engine/Map/MapVisInt.h"
#include "Engine/Map/Props.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnTexSet.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/Zones.h"

namespace IMapFrame {
namespace {

constexpr float LISTENER_REACH = 360.0f;  // the listener sits at most this far from the target
constexpr float DRAW_DISTANCE = 1e30f;    // the environment's, which is not built yet: the props' own

bool s_soundUpdated;  // the last update ran the sound engine's, which the frame's upkeep leaves out

bool Same(const Vec3 & a, const Vec3 & b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// On the way from the target to the eye, at most the reach from the target.
Vec3 ListenerAt(const MapObject & map, const Vec3 & eye, const Vec3 & target, float length) {
    if (map.streamingSuspended || length <= LISTENER_REACH)
        return eye;
    const float share = LISTENER_REACH / length;
    return {target.x + (eye.x - target.x) * share, target.y + (eye.y - target.y) * share,
            target.z + (eye.z - target.z) * share};
}

// The environment's light as the terrain programs take it: the second colour as the ambient
// term, the sun's as the diffuse one, red first.
void SetTerrainLight(const EnvObject * env) {
    EnvLighting light;
    float elevation;
    EnvGetLighting(env, &light, &elevation);
    const uint8_t ambient[3] = {light.secondColor[2], light.secondColor[1], light.secondColor[0]};
    const uint8_t diffuse[3] = {light.sunColor[2], light.sunColor[1], light.sunColor[0]};
    TrnTexSetLightConstants(ambient, light.secondIntensity, diffuse, light.sunIntensity, EnvGetSunDirection(env));
}

} // namespace
} // namespace IMapFrame

void MapUpdate(const Vec3 & eye, const Vec3 & target, float elapsed, const Vec3 & up, Vec3 * direction) {
    using namespace IMapFrame;
    MapObject * map = MapGetCurrentRequired();
    ASSERT(direction);
    ++map->frameCounter;
    MapTrace("sound sources");

    const Vec3 d = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    float length = d.x * d.x + d.y * d.y + d.z * d.z;
    // An eye on the target has no direction: the previous one is kept.
    if (length > 0.0f) {
        MathFastSqrt(length);
        *direction = {d.x / length, d.y / length, d.z / length};
        map->viewDirection = *direction;
    } else {
        *direction = map->viewDirection;
    }

    MapTrace("environment");
    if (map->environment)
        EnvUpdate(map->environment, map->water, elapsed, target, *direction);
    MapTrace("shore");
    MapTrace("visibility");
    // Without an environment there is no water plane to see past.
    const float reflection = map->environment ? -EnvGetWaterLevel(map->environment) : MapGetWaterLevel();
    const MapVisResult vis = MapVisUpdate(eye.x, eye.y, eye.z, reflection);
    const bool windowRebuilt = vis.changed;
    map->drawFlags = vis.reflectionNeeded ? map->drawFlags | MAP_DRAW_WATER : map->drawFlags & ~MAP_DRAW_WATER;
    if (!(map->updateFlags & MAP_UPDATE_RAN))
        MapVisMarkAllVisible();
    // Once a map: what the device holds goes out, as a finished scene, so the next draw opens a new one.
    if (!(map->updateFlags & MAP_UPDATE_FLUSHED)) {
        GrDeviceEndScene(nullptr);
        map->updateFlags |= MAP_UPDATE_FLUSHED;
    }

    MapTrace("light");
    if (map->environment)
        SetTerrainLight(map->environment);
    if (map->terrain) {
        MapTrace("terrain");
        const uint32_t view[3] = {};
        TrnUpdateView(map->terrain, eye, view, !((map->updateFlags & MAP_UPDATE_RAN) && windowRebuilt));
    }

    MapTrace("props");
    if (map->props)
        PropsUpdate(map->props, eye, target, DRAW_DISTANCE);
    if (map->zones) {
        MapTrace("ground cover");
        ZnUpdate(map->zones, eye, target);
    }

    MapTrace("listener");
    SndSetListener(ListenerAt(*map, eye, target, length), *direction);
    SndUpdate();
    s_soundUpdated = true;

    if (!Same(eye, map->eye) || !Same(target, map->target) || !Same(up, map->up)) {
        MapTrace("overlays rebuild");
        MapOverlaysCameraChanged();
        map->eye = eye;
        map->target = target;
        map->up = up;
    }
    map->updateFlags |= MAP_UPDATE_RAN;
}

bool MapTakeSoundUpdated() {
    const bool updated = IMapFrame::s_soundUpdated;
    IMapFrame::s_soundUpdated = false;
    return updated;
}

void MapSetupView(uint32_t flags, const Vec3 & eye, const Vec3 & target, const Vec3 & up, float level) {
    ASSERT(flags);
    Vec3 from = eye, to = target;
    if (flags & 1) {
        to.x -= from.x, to.y -= from.y;
        from.x = 0, from.y = 0;
    }
    if (flags & 2) {
        to.z -= from.z;
        from.z = 0;
    }
    if (flags & 4) {
        from.z = level - (from.z - level);
        to.z = level - (to.z - level);
    }
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, from, to, up);
}
