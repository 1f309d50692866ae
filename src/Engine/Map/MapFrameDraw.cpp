// The map's passes: the water reflection, the main pass into the caller's lists and one still
// frame for a preview.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Env.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapFrameInt.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapOverlayInt.h"
#include "Engine/Map/Props.h"
#include "Engine/Map/Water/MapWater.h"
#include "Engine/Map/Visibility/Occluders.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/Model.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/Zones.h"

namespace IMapFrameDraw {
namespace {

void Bind(const std::vector<HandleRec *> & models, size_t from) {
    if (models.size() > from)
        GrModelsBindView(uint32_t(models.size() - from), models.data() + from);
}

// The occluders near the camera become the current view's culling planes; none without them.
void SetCullPlanes(MapObject * map) {
    std::vector<Vec3> points;
    const uint32_t count = map->occluders ? OccludersGather(map->occluders, map->eye, &points) : 0;
    GrTransformSetCullPlanes(count, points.data());
}

} // namespace
} // namespace IMapFrameDraw

void MapDrawReflection(uint32_t count, HandleRec * const models[], float elapsed) {
    using namespace IMapFrameDraw;
    MapObject * map = MapGetCurrentRequired();
    // The mirrored pass renders into the water's reflection: without water in view there is none.
    if (!(map->drawFlags & MAP_DRAW_WATER) || !map->water || !map->environment ||
        !EnvNeedsReflection(map->environment))
        return;
    MapTrace("reflection");
    const uint32_t f = EnvGetReflectFlags(map->environment);
    const int32_t r = MapGetGraphicsPref(MAP_PREF_REFLECTIONS);
    const float level = MapWaterGetLevel(map->water);
    GrTransformPush(GR_TRANSFORM_VIEW);
    MapSetupView(4, map->eye, map->target, {0.0f, 0.0f, -1.0f}, level);
    const Vec3 eye = {map->eye.x, map->eye.y, 2.0f * level - map->eye.z};
    const Vec3 to = {map->target.x - map->eye.x, map->target.y - map->eye.y, map->eye.z - map->target.z};
    ModelViewChanged(eye.x, eye.y, eye.z, to.x, to.y, to.z);

    std::vector<HandleRec *> & list = map->reflectionList;
    ASSERT(list.empty());
    if (r > 1) {
        if (count > 0 && ((f & ENV_REFLECT_AGENTS) || r == 3))
            list.insert(list.end(), models, models + count);
        if ((f & ENV_REFLECT_PROPS) || r == 3) {
            if (map->props)
                PropsDraw(map->props, true, map->frameCounter, elapsed, &list, nullptr);
            if (map->zones)
                ZnDraw(map->zones, 1, elapsed, EnvGetWindSway(map->environment), map->frameCounter, &list);
        }
    }
    if (((r > 0 && (f & ENV_REFLECT_TERRAIN)) || r == 3) && map->terrain)
        TrnDraw(map->terrain, 1, &list);
    SetCullPlanes(map);
    Bind(list, 0);

    // The mirrored sky, about the water's surface.
    MapSetupView(5, map->eye, map->target, map->up, level);
    const size_t sky = list.size();
    EnvDraw(map->environment, map->eye, &list);
    Bind(list, sky);
    MapTrace("reflection render");
    MapWaterDrawReflection(map->water, uint32_t(list.size()), list.data());
    list.clear();
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

void MapDraw(std::vector<HandleRec *> * list, std::vector<HandleRec *> * list2, const MapDrawParams & params) {
    using namespace IMapFrameDraw;
    ASSERT(list);
    ASSERT(!params.waterFlag || params.clearColor);
    MapObject * map = MapGetCurrentRequired();
    const size_t first = list->size();

    MapTrace("props draw");
    if (map->props)
        PropsDraw(map->props, false, map->frameCounter, params.elapsed, list, list2);
    if (map->zones) {
        MapTrace("ground cover draw");
        ZnDraw(map->zones, 0, params.elapsed, map->environment ? EnvGetWindSway(map->environment) : 0.0f,
               map->frameCounter, list);
    }
    if ((map->drawFlags & MAP_DRAW_OVERLAYS) && map->terrain) {
        MapTrace("overlays draw");
        MapOverlaysDraw(map->terrain, params.elapsed, list);
    }
    if (map->terrain) {
        MapTrace("terrain draw");
        TrnDraw(map->terrain, 0, list);
    }
    if (map->drawFlags & MAP_DRAW_WATER)
        MapTrace("shore draw");

    MapTrace("bind");
    SetCullPlanes(map);
    Bind(*list, first);
    if (list2)
        Bind(*list2, 0);

    // The sky and the water come with the environment, under the view without its translation,
    // lit by the zone holding the sun's copy.
    MapTrace("sky");
    if (map->environment) {
        GrTransformPush(GR_TRANSFORM_VIEW);
        MapSetupView(1, map->eye, map->target, map->up, 0.0f);
        const size_t sky = list->size();
        EnvDraw(map->environment, map->eye, list);
        if ((map->drawFlags & MAP_DRAW_WATER) && map->water) {
            MapTrace("water draw");
            MapWaterDraw(map->water, list);
        }
        Bind(*list, sky);
        if (list->size() > sky) {
            EnvSetLightMode(map->environment, 2);
            GrModelsSetDefaultLightZone(uint32_t(list->size() - sky), list->data() + sky);
            EnvSetLightMode(map->environment, 0);
        }
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }

    if (params.waterFlag) {
        *params.waterFlag = 0;
        if ((map->drawFlags & MAP_DRAW_WATER) && map->environment) {
            // The fog's colour bytes, opaque.
            const uint8_t * c = EnvGetEffective(map->environment).fog.color;
            *params.waterFlag = 1;
            *params.clearColor = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
        }
    }
}

void MapRenderScene(const Vec3 & eye, const Vec3 & target, const Vec3 & up, HandleRec * texture) {
    MapObject * map = MapGetCurrentRequired();
    ASSERT(map->reflectionList.empty());
    map->updateFlags &= ~MAP_UPDATE_RAN;
    const Vec3 eye0 = map->eye, target0 = map->target, up0 = map->up;

    Vec3 direction;
    MapUpdate(eye, target, 0.0f, up, &direction);
    ModelSuspendFading(1);
    ModelSkipTextureWait(1);
    MapDrawReflection(0, nullptr, 0.0f);

    uint32_t water = 0, colour = 0;
    const uint32_t flags = map->drawFlags;
    map->drawFlags &= ~MAP_DRAW_OVERLAYS;
    MapDraw(&map->reflectionList, nullptr, {0.0f, &water, &colour});
    map->drawFlags = flags;

    std::vector<HandleRec *> & models = map->reflectionList;
    if (texture) {
        GrDeviceSetRenderTarget(nullptr, texture, true);
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, colour);
    }
    if (!models.empty())
        GrDeviceRenderModels(nullptr, uint32_t(models.size()), models.data(), 0);
    // The frame is finished before the camera comes back: the update for it may release the
    // chunks just drawn.
    GrDeviceEndScene(nullptr);
    if (texture)
        GrDeviceSetRenderTarget(nullptr, nullptr, true);
    // Texture waiting resumes once the list is rendered, which is when the models ask for it.
    ModelSkipTextureWait(0);
    ModelSuspendFading(0);

    models.clear();
    map->updateFlags &= ~MAP_UPDATE_RAN;
    MapUpdate(eye0, target0, 0.0f, up0, &direction);
}
