#ifdef OV_DEV
#include "Ui/Shell/Development/UiMapView.h"

#include "App/Main.h"
#include "App/MainDev.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/Texture/TrnPrefs.h"
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnQueryRay.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace IUiMapView {

constexpr float FLIGHT_STEP = TRN_CELL_SIZE;  // a cell a frame
constexpr float CAMERA_HEIGHT = 500.0f;       // above the ground; smaller z is higher
constexpr float FIELD_OF_VIEW = 0.9f;         // vertical, radians
constexpr float FAR_PLANE = 40000.0f;
constexpr float LOOK_AHEAD = 6000.0f;         // the eye looks towards the ground this far towards the map's centre
constexpr float DISC_RADIUS = 300.0f;         // the ground disc drawn where the view meets the ground
constexpr uint32_t DISC_COLOUR = 0x80E8402A;  // translucent red
constexpr uint32_t DISC_SORT = 12;            // drawn after the terrain, whose solid colours sort as translucent
constexpr float    FRAME_SECONDS = 1.0f / 60;
constexpr float    TOP_HEIGHT = 4000.0f;      // -devterraintop: the drawn eye above the still camera
constexpr Vec3     UP = {0, 0, -1};

bool                 s_open;     // the map this view opened is current
ITerrain::CTerrain * s_terrain;  // the open map's, while the view draws it
ZnZones *            s_zones;    // the open map's ground cover
uint32_t             s_frame;
bool                 s_top;  // a still camera looking straight down, the terrain alone
Vec3                 s_eye;
Vec3                 s_target;
std::vector<HandleRec *> s_drawn;  // the models of the last frame, bound to its view

// The disc on the ground at the view's look-at point, kept as an overlay keeps its mesh.
struct Disc {
    HandleRec * geoset = nullptr;
    uint32_t    key = 0;
    HandleRec * material = nullptr;
    HandleRec * model = nullptr;
};
Disc s_disc;

// The eye that height above the ground under (x, y); beside a floor plane or bare ground the
// query says 0.
Vec3 OverGround(float x, float y) {
    float ground = 0;
    TrnQueryAltitude(s_terrain, {x, y, 0}, &ground, nullptr);
    return {x, y, ground - CAMERA_HEIGHT};
}

// A loop that starts over the map's centre and keeps inside a fifth of its smaller side of it,
// a cell a frame, always the same height above the ground.
Vec3 FlightCamera(uint32_t frame) {
    const RectF & e = s_terrain->extent;
    const float radius = 0.2f * std::min(e.maxX - e.minX, e.maxY - e.minY);
    const float angle = float(frame) * FLIGHT_STEP / std::max(radius, FLIGHT_STEP);
    return OverGround((e.minX + e.maxX) / 2 - radius + radius * std::cos(angle), (e.minY + e.maxY) / 2 + radius * std::sin(angle));
}

// The view looks along the direction to the ground ahead; it looks at where that ray meets the
// ground, or at the point ahead when it meets none.
Vec3 LookAt(const Vec3 & eye, const Vec3 & ahead) {
    Vec3 direction;
    MathVec3Normalize(&direction, Vec3Sub(ahead, eye));
    float distance = TRN_RAY_LIMIT;
    const bool hit = TrnIntersectRay(s_terrain, eye, direction, &distance);
    const Vec3 look = hit ? Vec3Add(eye, Vec3MulScalar(direction, distance)) : ahead;
    LogPrintA(0, "trace terrain ray eye %.9g %.9g %.9g direction %.9g %.9g %.9g hit %d look %.9g %.9g %.9g", double(eye.x),
              double(eye.y), double(eye.z), double(direction.x), double(direction.y), double(direction.z), hit,
              double(look.x), double(look.y), double(look.z));
    return look;
}

// The ground's triangles under the disc, lifted half a unit towards the viewer, as overlays lie.
void UpdateDisc(const Vec3 & centre) {
    bool changed = false;
    TrnQueryGeometry(s_terrain, {centre.x, centre.y, DISC_RADIUS}, &s_disc.geoset, &s_disc.key, &changed);
    if (changed) {
        HandleCloseClear(&s_disc.model);
        if (s_disc.geoset) {
            if (!s_disc.material)
                s_disc.material = TrnMeshSolidMaterial(DISC_COLOUR, GR_MATERIAL_DISABLE_CULLING, DISC_SORT);
            s_disc.model = GrModelCreate(1, &s_disc.geoset, &s_disc.material, nullptr, nullptr);
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, -0.5f});
            GrModelSetTransform(s_disc.model, 0);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
    }
    if (s_disc.model)
        s_drawn.push_back(s_disc.model);
    LogPrintA(0, "trace terrain disc %.3f %.3f vertices %u changed %d", double(centre.x), double(centre.y),
              s_disc.geoset ? GrGeosetFromHandle(s_disc.geoset)->data->vertexCount : 0u, changed);
}

// The ground cover's windows after the map's update and its level-0 batches in the map's draw.
void TraceZones(const Vec3 & camera) {
    size_t batches = 0;
    for (const ZnBatch * batch : s_zones->map.batchList[0])
        batches += std::find(s_drawn.begin(), s_drawn.end(), batch->model) != s_drawn.end();
    char text[256];
    int used = 0;
    for (const ZnLevel & l : s_zones->map.levels)
        used += std::snprintf(text + used, sizeof(text) - size_t(used), " %d %d %d %d", l.window.x0, l.window.y0,
                              l.window.x1, l.window.y1);
    LogPrintA(0, "trace zones frame %u camera %.3f %.3f windows%s listed %zu batches %zu", s_frame, double(camera.x),
              double(camera.y), text, s_zones->map.drawList[0].size(), batches);
}

// What each chunk of the still top view draws, row by row: 'n' its near form, a digit the level of
// its far texture, '-' nothing yet or work still to come.
void TraceTopChunks() {
    constexpr uint32_t WORK = TRN_CHUNK_Q_BUILD | TRN_CHUNK_Q_LIGHT | TRN_CHUNK_Q_PREDECIMATE | TRN_CHUNK_Q_TEXTURE |
                              TRN_CHUNK_IN_COMMIT_LIST | TRN_CHUNK_NEAR_PENDING | TRN_CHUNK_LIGHTING |
                              TRN_CHUNK_TEXTURING;
    std::string forms;
    for (int32_t y = 0; y < s_terrain->chunks.h; ++y) {
        for (int32_t x = 0; x < s_terrain->chunks.w; ++x) {
            const ITerrain::Chunk * c = TrnChunkAt(&s_terrain->chunks, x, y);
            const bool settled = c && c->model && !c->newGeoset && !c->newMaterial && !(c->flags & WORK);
            forms += !settled                           ? '-'
                     : (c->flags & TRN_CHUNK_MODEL_NEAR) ? 'n'
                                                         : char('0' + std::clamp(c->previousTextureLevel, 0, 9));
        }
    }
    LogPrintA(0, "trace terrain top frame %u chunks %d %d %s", s_frame, s_terrain->chunks.w, s_terrain->chunks.h,
              forms.c_str());
}

// The camera the next draw renders from, loaded on the view stack for the models to bind to.
void PushView(uint32_t width, uint32_t height) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    if (s_top) {
        // The whole map's height in view, north up.
        const RectF & e = s_terrain->extent;
        const float half = 0.5f * (e.maxY - e.minY), aspect = float(width) / float(height);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-half * aspect, -half, half * aspect, half}, FAR_PLANE);
        GrTransformLookAt(GR_TRANSFORM_VIEW, s_eye, s_target, {0, 1, 0});
    } else {
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, FIELD_OF_VIEW, FAR_PLANE,
                               float(width) / float(height));
        GrTransformLookAt(GR_TRANSFORM_VIEW, s_eye, s_target, UP);
    }
}

void PopView() {
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

// The still top view: the terrain alone in its section's light, updated and drawn by its own calls.
void TopFrame(const Vec3 & camera, uint32_t width, uint32_t height) {
    TrnTexSetSectionLight(s_terrain);
    const uint32_t view[3] = {};
    TrnUpdateView(s_terrain, camera, view, true);
    // The projection is orthographic: the eye stands higher only to keep hills in front of it.
    s_eye = {camera.x, camera.y, camera.z - TOP_HEIGHT};
    s_target = {camera.x, camera.y, camera.z + CAMERA_HEIGHT};
    TrnDraw(s_terrain, 0, &s_drawn);
    if (width && height && !s_drawn.empty()) {
        PushView(width, height);
        GrModelsBindView(uint32_t(s_drawn.size()), s_drawn.data());
        PopView();
    }
    TraceTopChunks();
}

// The flight: the map's frame cycle from the flying camera, the disc on the ground it looks at.
void FlightFrame(const Vec3 & camera, uint32_t width, uint32_t height) {
    const RectF & e = s_terrain->extent;
    float cx = (e.minX + e.maxX) / 2 - camera.x, cy = (e.minY + e.maxY) / 2 - camera.y;
    // Over the centre itself the eye would look straight down, along the up direction: it looks
    // north instead, where the loop goes first.
    if (cx * cx + cy * cy < FLIGHT_STEP * FLIGHT_STEP) {
        cx = 0;
        cy = 1;
    }
    const float along = LOOK_AHEAD / std::sqrt(cx * cx + cy * cy);
    s_eye = camera;
    Vec3 ahead = OverGround(camera.x + cx * along, camera.y + cy * along);
    ahead.z += CAMERA_HEIGHT;
    s_target = LookAt(camera, ahead);
    // The view is loaded before the update: its visibility step culls by the view's frustum.
    const bool drawn = width && height;
    if (drawn)
        PushView(width, height);
    Vec3 direction;
    MapUpdate(s_eye, s_target, FRAME_SECONDS, UP, &direction);
    if (drawn) {
        MapDrawReflection(0, nullptr, FRAME_SECONDS);
        uint32_t water = 0, clear = 0;
        MapDraw(&s_drawn, nullptr, {FRAME_SECONDS, &water, &clear});
    }
    const size_t disc = s_drawn.size();
    UpdateDisc(s_target);
    if (drawn) {
        if (s_drawn.size() > disc)
            GrModelsBindView(uint32_t(s_drawn.size() - disc), s_drawn.data() + disc);
        PopView();
    }
    if (s_zones)
        TraceZones(camera);
    const CellRect & w = s_terrain->update.window;
    uint32_t present = 0;
    for (const ITerrain::Chunk * chunk : s_terrain->chunks.slots)
        present += chunk && (chunk->flags & TRN_CHUNK_PRESENT);
    LogPrintA(0, "trace terrain frame %u camera %.1f %.1f %.1f window %d %d %d %d present %u drawn %zu look %.1f %.1f %.1f",
              s_frame, double(camera.x), double(camera.y), double(camera.z), w.x0, w.y0, w.x1, w.y1, present,
              s_drawn.size(), double(s_target.x), double(s_target.y), double(s_target.z));
}

void Frame(const EvtDispatch *, const void *) {
    const RectF & e = s_terrain->extent;
    const Vec3 camera = s_top ? OverGround((e.minX + e.maxX) / 2, (e.minY + e.maxY) / 2) : FlightCamera(s_frame);
    const uint32_t width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
    s_drawn.clear();
    if (s_top)
        TopFrame(camera, width, height);
    else
        FlightFrame(camera, width, height);
    ++s_frame;
}

// The steps of the map's frame cycle, each frame's in order.
void TraceStep(const char step[]) {
    LogPrintA(0, "trace map step %s frame %u", step, s_frame);
}

// The terrain draws in the texture set's materials only, as in a shipping build.
void Start(ITerrain::CTerrain * terrain) {
    TrnDevSetSolidMaterials(false);
    const RectF & e = terrain->extent;
    LogPrintA(0, "trace terrain extent %.1f %.1f %.1f %.1f chunks %d %d radius %u", double(e.minX), double(e.minY),
              double(e.maxX), double(e.maxY), terrain->chunks.w, terrain->chunks.h, terrain->update.viewRadius);
    s_top = MainDevTerrainTop();
    if (s_top) {
        // The terrain alone: without the fog its environment sent.
        GrDeviceSetFog(nullptr, 0, 0.0f, 0.0f);
        GrDeviceSetFogRange(nullptr, 0.0f, 0.0f);
    }
    const Vec3 camera = FlightCamera(0);
    LogPrintA(1, "Terrain view: the camera stands at (%.1f, %.1f, %.1f), %.0f units above the ground", double(camera.x),
              double(camera.y), double(camera.z), double(CAMERA_HEIGHT));
    s_frame = 0;
    EvtRegisterHandler(EVT_FRAME, Frame, 0);
}

} // namespace IUiMapView

bool UiMapViewCreate(uint32_t fileId) {
    using namespace IUiMapView;
    if (!fileId)
        return false;
    // Stands in for the map's graphics preferences: the terrain starts at the quality read at start.
    if (const MainStartParams * params = MainGetStartRecord())
        TrnSetPref(params->terrainQuality, TRN_PREF_TEXTURE_QUALITY);
    wchar_t name[FILE_NAME_CHARS] = {};
    FileIdToName(fileId, name);
    MapDevSetTrace(TraceStep);
    s_open = MapOpenWithProgress(name, nullptr, nullptr);
    const MapObject * map = MapGetCurrent();
    // The control gallery's screens show the open map themselves.
    if (!s_open || !map->terrain || MainDevCtlGallery())
        return false;
    s_terrain = map->terrain;
    s_zones = map->zones;
    if (s_zones)
        LogPrintA(0, "trace zones definitions %u clusters %zu zones %zu", s_zones->definitions.created,
                  s_zones->models.clusters.size(), s_zones->zones.zones.size());
    Start(s_terrain);
    return true;
}

void UiMapViewDraw(HandleRec * device, uint32_t width, uint32_t height) {
    using namespace IUiMapView;
    if (s_drawn.empty())
        return;
    LogPrintA(0, "trace terrain draw eye %.3f %.3f %.3f look %.3f %.3f %.3f size %u %u", double(s_eye.x),
              double(s_eye.y), double(s_eye.z), double(s_target.x), double(s_target.y), double(s_target.z), width,
              height);
    GrDeviceRenderModels(device, uint32_t(s_drawn.size()), s_drawn.data(), 0);
}

bool UiMapViewActive() {
    return IUiMapView::s_terrain != nullptr;
}

void UiMapViewRelease() {
    using namespace IUiMapView;
    if (s_terrain)
        EvtUnregisterHandler(EVT_FRAME, Frame);
    s_drawn.clear();
    s_zones = nullptr;
    s_terrain = nullptr;
    HandleCloseClear(&s_disc.model);
    HandleCloseClear(&s_disc.geoset);
    HandleCloseClear(&s_disc.material);
    s_disc.key = 0;
    if (s_open)
        MapClose();
    s_open = false;
    MapDevSetTrace(nullptr);
}
#endif
