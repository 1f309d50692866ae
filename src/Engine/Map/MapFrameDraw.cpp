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

} // namespace
} // namespace IMapFrameDraw

void MapDrawReflection(uint32_t count, HandleRec * const models[], float elapsed) {
    (void)count, (void)models;
    MapObject * map = MapGetCurrentRequired();
    // The mirrored pass renders into the water's reflection: without water in view there is none.
    if (!(map->drawFlags & MAP_DRAW_WATER) || !map->water)
        return;
    MapTrace("reflection");
    if (map->props)
        PropsDraw(map->props, true, map->frameCounter, elapsed, &map->reflectionList, nullptr);
    if (map->environment) {
        // The mirrored sky, about the water's surface.
        GrTransformPush(GR_TRANSFORM_VIEW);
        MapSetupView(5, map->eye, map->target, map->up, -EnvGetWaterLevel(map->environment));
        const size_t sky = map->reflectionList.size();
        EnvDraw(map->environment, map->eye, &map->reflectionList);
        IMapFrameDraw::Bind(map->reflectionList, sky);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }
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
        Bind(*list, sky);
        if (list->size() > sky) {
            EnvSetLightMode(map->environment, 2);
            GrModelsSetDefaultLightZone(uint32_t(list->size() - sky), list->data() + sky);
            EnvSetLightMode(map->environment, 0);
        }
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }

    if (params.waterFlag)
        *params.waterFlag = 0;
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
