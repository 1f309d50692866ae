// The map's frame cycle over a seeded flight across the generated map (its terrain and zones,
// OV_BENCH_TERRAIN's folder), on a device whose commands only count their bytes: MapUpdate and
// MapDraw each frame, against the terrain's and ground cover's own update and draw calls, bound
// to the same view, on the same flight. Frames per second, interleaved; target 0.9x.
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "BenchUtil.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/Zones.h"
#include "GrBenchDevice.h"
#include "ZnBench.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int   FRAMES = 200;
constexpr float SPEED = 60.0f;  // units a frame
constexpr float ABOVE_GROUND = 300.0f;
constexpr float LOOK_AHEAD = 600.0f;
constexpr float ELAPSED = 1.0f / 60;
constexpr Vec3  UP = {0, 0, -1};

struct Camera {
    Vec3 eye;
    Vec3 target;
};

// A wandering flight from the map's middle that turns back near the edges, looking ahead at the ground.
std::vector<Camera> Flight(ITerrain::CTerrain * t) {
    const RectF & e = t->extent;
    std::mt19937 random(2211);
    std::uniform_real_distribution<float> turn(-0.15f, 0.15f);
    float x = (e.minX + e.maxX) / 2, y = (e.minY + e.maxY) / 2, heading = 0;
    std::vector<Camera> flight;
    for (int frame = 0; frame < FRAMES; ++frame) {
        heading += turn(random);
        float nx = x + SPEED * std::cos(heading), ny = y + SPEED * std::sin(heading);
        if (nx < e.minX + 1000 || nx > e.maxX - 1000 || ny < e.minY + 1000 || ny > e.maxY - 1000) {
            heading += 3.14159265f;
            nx = x;
            ny = y;
        }
        x = nx;
        y = ny;
        float ground = 0, ahead = 0;
        const float tx = x + LOOK_AHEAD * std::cos(heading), ty = y + LOOK_AHEAD * std::sin(heading);
        TrnQueryAltitude(t, {x, y, 0}, &ground, nullptr);
        TrnQueryAltitude(t, {tx, ty, 0}, &ahead, nullptr);
        flight.push_back({{x, y, ground - ABOVE_GROUND}, {tx, ty, ahead}});
    }
    return flight;
}

void LoadView(const Camera & c) {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, c.eye, c.target, UP);
}

} // namespace

int main() {
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropSetContext(context);
    TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
    HGrDevice device = BenchCreateCountingDevice();
    ITerrain::CTerrain * t = nullptr;
    ZnZones * zones = device ? ZnBenchLoad("map_frame", "frames/s", &t) : nullptr;
    if (!zones) {
        if (!device)
            std::printf("BENCH map_frame ours=- ref=- unit=frames/s ratio=- (no device)\n");
        return 1;
    }
    GrDeviceSetDefault(device);
    // A default map of the generated one's size carries its terrain and zones in place of its own.
    const RectF & e = t->extent;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    MapObject * map = MapDataCreateDefault(MAP_KIND_CLIENT, {e.maxX - e.minX, e.maxY - e.minY}, &progress);
    TrnDestroyTerrain(map->terrain);
    map->terrain = t;
    if (map->zones)
        ZnDestroy(map->zones);
    map->zones = zones;
    MapSetCurrent(map);
    TrnSetBudgetMode(t, 0);
    TrnSetStreaming(t, true);
    MapVisMarkAllVisible();

    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.9f, 40000.0f, 4.0f / 3.0f);
    const std::vector<Camera> flight = Flight(t);
    std::vector<HandleRec *> drawn;
    size_t listed = 0;
    uint32_t frameCounter = 0;
    BenchCompareRate("map_frame", double(FRAMES), "frames/s",
                     [&] {
                         for (const Camera & c : flight) {
                             Vec3 direction;
                             MapUpdate(c.eye, c.target, ELAPSED, UP, &direction);
                             LoadView(c);
                             drawn.clear();
                             uint32_t water = 0, clear = 0;
                             MapDrawReflection(0, nullptr, ELAPSED);
                             MapDraw(&drawn, nullptr, {ELAPSED, &water, &clear});
                             listed += drawn.size();
                         }
                     },
                     [&] {
                         const uint32_t view[3] = {};
                         for (const Camera & c : flight) {
                             TrnUpdateView(t, c.eye, view, true);
                             ZnUpdate(zones, c.eye, c.target);
                             LoadView(c);
                             drawn.clear();
                             ZnDraw(zones, 0, ELAPSED, 0.0f, ++frameCounter, &drawn);
                             TrnDraw(t, 0, &drawn);
                             if (!drawn.empty())
                                 GrModelsBindView(uint32_t(drawn.size()), drawn.data());
                         }
                     });
    std::printf("# map_frame: %d frames, %zu models listed by the map's draws\n", FRAMES, listed);
    MapSetCurrent(nullptr);
    HandleClose(device);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}
