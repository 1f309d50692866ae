#ifdef OV_DEV
#include "Ui/UiTerrainView.h"

#include "App/Main.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/Texture/TrnPrefs.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnSection.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace IUiTerrainView {

constexpr uint32_t SECTION_TERRAIN = 2;
constexpr uint32_t CHUNK_DEPENDENCIES = 0x01000000;
constexpr uint32_t NAMES_SIGNATURE = 0x29939830;
constexpr uint32_t NAMES_SIGNATURE_OLD = 0x76981124;
constexpr size_t   NAMES_HEADER = 5;
constexpr size_t   PACKED_HEADER = 8 + 1;  // signature and version, then tag 0

constexpr float FLIGHT_STEP = TRN_CELL_SIZE;  // a cell a frame
constexpr float CAMERA_HEIGHT = 500.0f;       // above the ground; smaller z is higher
constexpr float FIELD_OF_VIEW = 0.9f;         // vertical, radians
constexpr float FAR_PLANE = 40000.0f;
constexpr float LOOK_AHEAD = 6000.0f;         // the eye looks at the ground this far towards the map's centre

ITerrain::CTerrain * s_terrain;
uint32_t             s_frame;
Vec3                 s_eye;
Vec3                 s_target;
std::vector<HandleRec *> s_drawn;  // the models of the last update, as the map's draw list holds them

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

// As the map's update and draw will: the window follows the camera, tasks run within the budget
// and the seen chunks join the draw list.
void Frame(const EvtDispatch *, const void *) {
    const Vec3 camera = FlightCamera(s_frame);
    const uint32_t view[3] = {};
    TrnUpdateView(s_terrain, camera, view, true);
    // A fixed white light of the section's intensities stands in for the environment's.
    const TrnTexSet & set = s_terrain->texSet;
    const uint8_t white[3] = {255, 255, 255};
    const Vec3 light{set.lightDir[0], set.lightDir[1], set.lightDir[2]};
    TrnTexSetLightConstants(white, set.ambient, white, set.diffuse, light);
    s_drawn.clear();
    TrnDraw(s_terrain, 0, &s_drawn);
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
    s_target = OverGround(camera.x + cx * along, camera.y + cy * along);
    s_target.z += CAMERA_HEIGHT;
    const CellRect & w = s_terrain->update.window;
    uint32_t present = 0;
    for (const ITerrain::Chunk * chunk : s_terrain->chunks.slots)
        present += chunk && (chunk->flags & TRN_CHUNK_PRESENT);
    LogPrintA(0, "trace terrain frame %u camera %.1f %.1f %.1f window %d %d %d %d present %u drawn %zu look %.1f %.1f %.1f",
              s_frame, double(camera.x), double(camera.y), double(camera.z), w.x0, w.y0, w.x1, w.y1, present,
              s_drawn.size(), double(s_target.x), double(s_target.y), double(s_target.z));
    ++s_frame;
}

// The map's resume: budget mode 0, streaming on, everything seen on the first frame.
void Start(ITerrain::CTerrain * terrain) {
    TrnSetBudgetMode(terrain, 0);
    TrnSetStreaming(terrain, true);
    MapVisMarkAllVisible();
    const RectF & e = terrain->extent;
    LogPrintA(0, "trace terrain extent %.1f %.1f %.1f %.1f chunks %d %d radius %u", double(e.minX), double(e.minY),
              double(e.maxX), double(e.maxY), terrain->chunks.w, terrain->chunks.h, terrain->update.viewRadius);
    const Vec3 camera = FlightCamera(0);
    LogPrintA(1, "Terrain view: the camera stands at (%.1f, %.1f, %.1f), %.0f units above the ground", double(camera.x),
              double(camera.y), double(camera.z), double(CAMERA_HEIGHT));
    s_frame = 0;
    EvtRegisterHandler(EVT_FRAME, Frame, 0);
}

// The names of a dependency-list chunk, each with its terminator, then an empty name.
bool ReadNames(const uint8_t * body, size_t size, std::vector<wchar_t> * names) {
    uint32_t signature = 0;
    if (size < NAMES_HEADER)
        return false;
    std::memcpy(&signature, body, 4);
    if ((signature != NAMES_SIGNATURE && signature != NAMES_SIGNATURE_OLD) || body[4] != 1)
        return false;
    // Unterminated trailing characters are ignored.
    std::vector<wchar_t> name;
    for (size_t at = NAMES_HEADER; at + 2 <= size; at += 2) {
        const wchar_t c = wchar_t(body[at] | body[at + 1] << 8);
        name.push_back(c);
        if (c)
            continue;
        if (name.size() == 1)
            return false;
        names->insert(names->end(), name.begin(), name.end());
        name.clear();
    }
    names->push_back(0);
    return true;
}

// The map rectangle stands in for the map parameters: the stored size from the origin.
bool StoredRect(const uint8_t * body, size_t size, RectF * rect) {
    uint32_t bits = 0;
    if (size < PACKED_HEADER + 4)
        return false;
    std::memcpy(&bits, body + PACKED_HEADER, 4);
    *rect = {0, 0, float(((bits >> 24) + 1) * 32) * TRN_CELL_SIZE, float(((bits >> 16 & 0xFF) + 1) * 32) * TRN_CELL_SIZE};
    return true;
}

bool Load(const uint8_t * image, size_t size, uint32_t fileId) {
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW, size, image);
    if (!riff)
        return false;
    const uint32_t chunk = SECTION_TERRAIN | MAP_VARIANT_STRIPPED << 28;
    size_t bodySize = 0, namesSize = 0;
    const auto * body = static_cast<const uint8_t *>(RiffFindChunk(riff, chunk, &bodySize));
    const auto * namesBody = static_cast<const uint8_t *>(RiffFindChunk(riff, chunk | CHUNK_DEPENDENCIES, &namesSize));
    std::vector<wchar_t> names;
    RectF rect{};
    bool ok = body && StoredRect(body, bodySize, &rect) && (!namesBody || ReadNames(namesBody, namesSize, &names));
    if (names.empty())
        names.push_back(0);
    if (ok) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        TArray<uint8_t> bloated;
        MsProgressPush(&progress, 0.5f);
        ok = TrnBloatSection(rect, bodySize, body, &progress, &bloated) && !bloated.Empty();
        if (ok) {
            MsProgressPop(&progress);
            s_terrain = TrnLoadSection(rect, 0, bloated.Data(), bloated.Count(), names.data(), &progress);
        } else {
            LogPrintA(2, "Map %#08x: its terrain does not bloat", fileId);
        }
    }
    if (body)
        RiffReleaseChunk(riff, chunk);
    if (namesBody)
        RiffReleaseChunk(riff, chunk | CHUNK_DEPENDENCIES);
    HandleClose(riff);
    return s_terrain != nullptr;
}

} // namespace IUiTerrainView

bool UiTerrainViewCreate(uint32_t fileId) {
    using namespace IUiTerrainView;
    if (!fileId)
        return false;
    // Stands in for the map's graphics preferences: the terrain starts at the quality read at start.
    if (const MainStartParams * params = MainGetStartRecord())
        TrnSetPref(params->terrainQuality, TRN_PREF_TEXTURE_QUALITY);
    uint32_t error = 0;
    HFile file = FileOpenId(fileId, FILE_OPEN_READ, &error);
    if (!file) {
        LogPrintA(2, "Map %#08x cannot be opened (error %u)", fileId, error);
        return false;
    }
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    const bool loaded = data && Load(data, size, fileId);
    if (data)
        FileFreeData(file, data);
    HandleClose(file);
    if (loaded)
        Start(s_terrain);
    return loaded;
}

void UiTerrainViewDraw(HandleRec * device, uint32_t width, uint32_t height) {
    using namespace IUiTerrainView;
    if (s_drawn.empty())
        return;
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, FIELD_OF_VIEW, FAR_PLANE,
                           float(width) / float(height));
    GrTransformLookAt(GR_TRANSFORM_VIEW, s_eye, s_target, {0, 0, -1});
    GrModelsBindView(uint32_t(s_drawn.size()), s_drawn.data());
    LogPrintA(0, "trace terrain draw eye %.3f %.3f %.3f look %.3f %.3f %.3f size %u %u", double(s_eye.x),
              double(s_eye.y), double(s_eye.z), double(s_target.x), double(s_target.y), double(s_target.z), width,
              height);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrDeviceRenderModels(device, uint32_t(s_drawn.size()), s_drawn.data(), 0);
}

bool UiTerrainViewActive() {
    return IUiTerrainView::s_terrain != nullptr;
}

void UiTerrainViewRelease() {
    using namespace IUiTerrainView;
    if (!s_terrain)
        return;
    EvtUnregisterHandler(EVT_FRAME, Frame);
    s_drawn.clear();
    TrnDestroyTerrain(s_terrain);
    s_terrain = nullptr;
}
#endif
