// The current map while only its terrain, zones and mission are built: the map object of the
// loaded file, its id, the terrain window following the view and the chunks it draws, and the
// overlays on it.
#include "Engine/Map/Map.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapOverlayInt.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <vector>

namespace IMapOpen {
namespace {

// `terrain` is a copy of the object's own pointer, which MapUpdate, MapClose and others test to
// learn whether a map is open.
struct CMap {
    MapObject *              object = nullptr;
    ITerrain::CTerrain *     terrain = nullptr;  // the object's
    uint32_t                 id = 0;
    std::vector<HandleRec *> drawn;  // the models of the last update
    Vec3                     eye{};  // the camera of the last update
    // Tells a camera at the origin from no camera yet, as `eye` starts at zero.
    bool                     updated = false;
};

CMap s_map;

// Moves the terrain to this eye and refills `drawn`, so the list belongs to the latest eye given,
// whether by MapUpdate or MapRenderScene.
void UpdateFor(const Vec3 & eye) {
    // The terrain programs' light, until the environment gives its own.
    TrnTexSetSectionLight(s_map.terrain);
    const uint32_t view[3] = {};
    TrnUpdateView(s_map.terrain, eye, view, true);
    s_map.drawn.clear();
    TrnDraw(s_map.terrain, 0, &s_map.drawn);
}

void Render(const std::vector<HandleRec *> & models) {
    if (models.empty())
        return;
    GrModelsBindView(uint32_t(models.size()), models.data());
    GrDeviceRenderModels(nullptr, uint32_t(models.size()), models.data(), 0);
}

} // namespace
} // namespace IMapOpen

bool MapOpenWithProgress(const wchar_t name[], MsProgress * progress) {
    using namespace IMapOpen;
    ASSERT(name);
    ASSERT(!s_map.object);
    MsProgress own;
    // MapLoadFile asserts a progress object, so a caller without one gets a local one with no
    // callback.
    if (!progress) {
        MsProgressInit(&own, nullptr, nullptr);
        progress = &own;
    }
    s_map.object = MapLoadFile(name, MAP_KIND_CLIENT, progress);
    // The null just stored leaves the state closed, so another open can follow.
    if (!s_map.object)
        return false;
    s_map.terrain = s_map.object->terrain;
    // As on a map's resume: budget mode 0, streaming on, everything seen on the first frame.
    TrnSetBudgetMode(s_map.terrain, 0);
    TrnSetStreaming(s_map.terrain, true);
    MapVisMarkAllVisible();
    const RectF & e = s_map.terrain->extent;
    // This number comes from the file name; the one MapClose traces comes from MapSetId, so the
    // two can differ.
    LogPrintA(0, "trace map open %u extent %.1f %.1f %.1f %.1f", FileNameToId(name), double(e.minX), double(e.minY),
              double(e.maxX), double(e.maxY));
    return true;
}

void MapClose() {
    using namespace IMapOpen;
    if (!s_map.terrain)
        return;
    LogPrintA(0, "trace map close %u", s_map.id);
    // The overlays are told before the object is destroyed.
    MapOverlaysMapClosed();
    MapDataDestroy(s_map.object);
    MapReleaseCubeMaps();
    // Cleared last, so no pointer to the destroyed map is kept; the id goes back to 0 as well.
    s_map = {};
}

void MapSetId(uint32_t id) {
    IMapOpen::s_map.id = id;
}

uint32_t MapGetId() {
    return IMapOpen::s_map.id;
}

bool MapGetOpenRect(float rect[4]) {
    using namespace IMapOpen;
    if (!s_map.terrain)
        return false;
    const RectF & e = s_map.terrain->extent;
    rect[0] = e.minX, rect[1] = e.minY, rect[2] = e.maxX, rect[3] = e.maxY;
    return true;
}

float MapGetOpenAltitude(float x, float y) {
    using namespace IMapOpen;
    float ground = 0;
    if (s_map.terrain)
        TrnQueryAltitude(s_map.terrain, {x, y, 0}, &ground, nullptr);
    return ground;
}

void MapUpdate(const Vec3 & eye) {
    using namespace IMapOpen;
    if (!s_map.terrain)
        return;
    // Compared before the new eye is stored. The first update counts as a change even at the
    // origin.
    if (!s_map.updated || eye.x != s_map.eye.x || eye.y != s_map.eye.y || eye.z != s_map.eye.z)
        MapOverlaysCameraChanged();
    s_map.eye = eye;
    s_map.updated = true;
    UpdateFor(eye);
}

void MapDraw(float elapsed) {
    using namespace IMapOpen;
    std::vector<HandleRec *> models;
    if (s_map.terrain)
        MapOverlaysDraw(s_map.terrain, elapsed, &models);
    // Terrain chunks follow the overlays in the list; after MapClose `drawn` is empty and nothing
    // is rendered.
    models.insert(models.end(), s_map.drawn.begin(), s_map.drawn.end());
    Render(models);
}

// Renders the terrain from another eye, into `texture` when there is one. It borrows `drawn`, so
// it ends by running the update again for the frame's eye, or by emptying the list when there was
// no update; otherwise MapDraw would show this view's chunks. Overlays are neither drawn nor told
// of the camera.
void MapRenderScene(const Vec3 & eye, const Vec3 &, const Vec3 &, HandleRec * texture) {
    using namespace IMapOpen;
    ASSERT(s_map.terrain);
    UpdateFor(eye);
    if (texture) {
        GrDeviceSetRenderTarget(nullptr, texture, true);
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
        Render(s_map.drawn);
        GrDeviceEndScene(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, true);
    } else {
        Render(s_map.drawn);
    }
    // The frame's own view comes back as it was.
    if (s_map.updated)
        UpdateFor(s_map.eye);
    else
        s_map.drawn.clear();
}

void MapGetMissionVectors(Vec3 * eye, Vec3 * target) {
    using namespace IMapOpen;
    ASSERT(s_map.terrain);
    *eye = s_map.object->mission.vectors[0];
    *target = s_map.object->mission.vectors[1];
}

// The pointer leads into the map's own list, so it must not be kept past MapClose. With one point
// in the list, index 0 gives it and index 1 gives null.
const MapMissionPoint * MapGetMissionPoint(uint32_t list, uint32_t index) {
    using namespace IMapOpen;
    ASSERT(list < MAP_MISSION_LISTS);
    if (!s_map.object)
        return nullptr;
    const auto & points = s_map.object->mission.lists[list];
    return index < points.size() ? &points[index] : nullptr;
}

// 0 without a map, so a loop up to the count needs no separate test.
uint32_t MapGetMissionPointCount(uint32_t list) {
    using namespace IMapOpen;
    ASSERT(list < MAP_MISSION_LISTS);
    return s_map.object ? uint32_t(s_map.object->mission.lists[list].size()) : 0;
}

