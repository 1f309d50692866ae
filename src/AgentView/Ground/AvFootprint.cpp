// Footprints: the drawing path and material chosen at the start, and each footstep laid into its
// cell when it is far enough from the last one, on open ground of a kind that takes prints.
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/Ground/AvFootprintCell.h"
#include "AgentView/Ground/AvFootprintPieces.h"
#include "AgentView/Ground/AvFootprintTrail.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Map.h"

#include <cmath>
#include <limits>

// Turns footsteps into textured prints on the terrain. Initialisation chooses a lit or a plain
// path and makes the one material that the cells' models are created with; it has to come first,
// because a footstep without a material is dropped. Each footstep is filtered by validity, spacing
// and ground, turned to the ground normal and the facing, built as pieces in the scratch lists and
// written into the cell under the foot. Drawing only turns the camera position into a cell number
// and leaves the rest to the cells.
extern const uint8_t  g_avMatFootprint[];
extern const uint32_t g_avMatFootprintSize;

namespace IAvFootprint {
namespace {

// Capability bits of option 19 the lit material needs set, and the one it needs clear.
constexpr uint32_t LIT_CAPS = GR_CAP_LIT_FOOTPRINTS | 0x800000, LIT_CAPS_CLEAR = 0x200;
constexpr uint32_t TEXTURE_LIT = 0x0102EEBE, TEXTURE_PLAIN = 0x010157FB;
constexpr uint32_t TEXTURE_FLAGS = 16;
constexpr uint32_t PLAIN_OP = 14, PLAIN_STAGE = 0x180, PLAIN_FLAGS = 64, PLAIN_SORT = 4;
constexpr float    SPACING_SQUARED = 9.0f;  // footprints closer to the last one are not laid
// Half extents at scale 1: a print is 14 units long and 7 wide, measured along the slope of the
// ground.
constexpr float    HALF_LENGTH = 7.0f, HALF_WIDTH = 3.5f;
// One image's share of the atlas: four columns by two rows. The kind picks the pair of columns,
// the ground type the row.
constexpr float    COLUMN = 0.25f, ROW = 0.5f;
constexpr uint32_t KINDS = 4;
// Ground types that take no footprint; relief and atlas row of the lit path by type / 4.
constexpr uint32_t NO_PRINT[] = {8, 12, 28, 40};
constexpr float    RELIEF[] = {0.0f, 1.0f, 1.0f, 4.0f, 4.0f, 1.0f, 0.1f, 4.0f, 1.0f, 1.0f, 2.0f, 0.15f, 4.0f};
// Four times the 13 entries of RELIEF, so that type / 4 ends at 12; the two must change together.
constexpr uint32_t LIT_TYPES = 52;
constexpr uint32_t LIT_ROW_TYPE = 48;
constexpr uint32_t PLAIN_ROW_0[] = {24, 44, 48};

// Fixed at initialisation. The material, the cells' vertex format and the passing of axes all
// follow it, so it must not change while cells exist.
bool        s_lit;
// Null before initialisation and after shutdown, which makes AvFootprintLay do nothing then.
HandleRec * s_material;
Vec3        s_last;  // the last footprint laid, by any agent
bool        s_noTerrainLogged, s_tooLargeLogged;
std::vector<AvFootprintVertex> s_vertices;
std::vector<uint16_t>          s_indices;

template <size_t N>
bool Among(uint32_t value, const uint32_t (&list)[N]) {
    for (uint32_t item : list) {
        if (item == value)
            return true;
    }
    return false;
}

bool Finite(const Vec3 & v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 Cross(const Vec3 & a, const Vec3 & b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Scaled(const Vec3 & v, float f) {
    return {v.x * f, v.y * f, v.z * f};
}

HandleRec * LoadTexture(uint32_t id) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    return GrTextureLoad(name, TEXTURE_FLAGS);
}

// Relief factor and atlas row of a ground type.
void Surface(uint32_t type, float * relief, uint32_t * row) {
    // The plain path passes no axes to its cells, so its relief stays 1. In the lit path only
    // multiples of 4 below 52 use the table: type 44 gives relief 0.15 and row 0, type 48 gives 4
    // and row 1, type 50 falls back to 1 and row 0.
    if (!s_lit) {
        *relief = 1.0f;
        *row = Among(type, PLAIN_ROW_0) ? 0 : 1;
    } else if (type < LIT_TYPES && type % 4 == 0) {
        *relief = RELIEF[type / 4];
        *row = type == LIT_ROW_TYPE ? 1 : 0;
    } else {
        *relief = 1.0f;
        *row = 0;
    }
}

// The margin is kept from all four edges, limits included: at scale 1 the foot must be at least 7
// units inside.
bool InsideMap(const Vec3 & foot, float margin) {
    const MapRect rect = MapGetRect();
    return foot.x - margin >= rect.minX && foot.x + margin <= rect.maxX && foot.y - margin >= rect.minY &&
           foot.y + margin <= rect.maxY;
}

void Refused(AvFootprintBuild why) {
    // Each reason has its own flag, so it is logged once until the next initialisation; footsteps
    // come too often to log each refusal.
    bool & logged = why == AvFootprintBuild::NO_TERRAIN ? s_noTerrainLogged : s_tooLargeLogged;
    if (logged)
        return;
    logged = true;
    AvLogPrintf(2, why == AvFootprintBuild::NO_TERRAIN ? L"Footprint: no terrain height under it, not laid"
                                                       : L"Footprint: more vertices than a cell holds, dropped");
}

} // namespace
} // namespace IAvFootprint

using namespace IAvFootprint;

void AvFootprintInitialize() {
    // Without a device the capabilities are 0, which lacks the required bits and so selects the
    // plain path.
    const uint32_t caps = GrDeviceExists() ? GrDeviceGetOption(nullptr, GR_OPT_CAPS) : 0;
    s_lit = (caps & LIT_CAPS) == LIT_CAPS && !(caps & LIT_CAPS_CLEAR);
    LogPrintA(0, "trace footprints %s", s_lit ? "lit" : "plain");
    HandleRec * texture = LoadTexture(s_lit ? TEXTURE_LIT : TEXTURE_PLAIN);
    if (s_lit) {
        s_material = GrMaterialCreateFromData(g_avMatFootprintSize, g_avMatFootprint, 1, &texture, 0, nullptr, 0);
    } else {
        s_material = GrMaterialCreate(1, &texture, &PLAIN_OP, &PLAIN_STAGE, nullptr, nullptr, PLAIN_FLAGS, PLAIN_SORT);
    }
    if (texture)
        HandleClose(texture);
    constexpr float FAR = std::numeric_limits<float>::infinity();
    s_last = {FAR, FAR, FAR};
    s_noTerrainLogged = s_tooLargeLogged = false;
    AvFootprintPiecesReserve();
    AvFootprintTrailInitialize();
}

void AvFootprintShutdown() {
    AvFootprintTrailShutdown();
    AvFootprintPiecesRelease();
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<AvFootprintVertex>().swap(s_vertices);
    std::vector<uint16_t>().swap(s_indices);
    // The cells' models were made with the material, so they go before its handle is closed.
    AvFootprintDestroyCells();
    if (s_material)
        HandleClose(s_material);
    s_material = nullptr;
}

void AvFootprintLay(const MapPosition & ground, const Vec3 & foot, const Vec2 & facing, float size, uint32_t kind) {
    ASSERT(kind < KINDS);
    // Positions and scales come from the server and the model files: anything not finite lays nothing.
    if (!s_material || !Finite(foot) || !std::isfinite(facing.x) || !std::isfinite(facing.y) || !(size > 0.0f) ||
        !std::isfinite(size * HALF_LENGTH) || !InsideMap(foot, size * HALF_LENGTH))
        return;
    // Squared distances save the root: a step exactly 3 units away gives 9 and is laid, one 2.9
    // away gives 8.41 and is not. The infinite s_last set at initialisation lets the first
    // footstep through.
    const float dx = foot.x - s_last.x, dy = foot.y - s_last.y, dz = foot.z - s_last.z;
    if (dx * dx + dy * dy + dz * dz < SPACING_SQUARED)
        return;
    // Moved before the ground tests, so a step on another plane or on a type without prints still
    // counts for the spacing of the next.
    s_last = foot;
    if (ground.plane != 0)
        return;
    const uint32_t type = MapGetGroundType(ground);
    if (Among(type, NO_PRINT))
        return;
    float relief = 1.0f;
    uint32_t row = 0;
    Surface(type, &relief, &row);
    // Rounding down keeps negative coordinates in their own cell: x = -10 belongs to cell -1,
    // where plain truncation would give 0.
    CFootprintCell * cell = AvFootprintTouchCell(int32_t(std::floor(foot.x / AV_FOOTPRINT_CELL)),
                                                 int32_t(std::floor(foot.y / AV_FOOTPRINT_CELL)), s_material, s_lit);
    Vec3 n = {0.0f, 0.0f, -1.0f};
    MapGetGroundNormal(ground, &n, 0);
    if (!Finite(n))
        n = {0.0f, 0.0f, -1.0f};
    // The double cross product takes out the part of the facing that points along the normal,
    // leaving the walking direction within the slope. A zero facing, or one parallel to the
    // normal, leaves no length and lays nothing.
    Vec3 along = Cross(n, Cross({facing.x, facing.y, 0.0f}, n));
    const float span = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    if (!(span > 0.0f) || !std::isfinite(span))
        return;
    along = Scaled(along, 1.0f / span);
    // Only `along` was normalised; the width also carries the length of n, so it relies on a unit
    // normal.
    const Vec3 halfWidth = Scaled(Cross(n, along), HALF_WIDTH * size), halfLength = Scaled(along, HALF_LENGTH * size);
    const bool mirrored = kind == 1 || kind == 3;
    // The random bit varies the print between two neighbouring columns. Kind 1 with the bit set
    // starts at 0.5 + 0.25 = 0.75 and, being mirrored, runs from 1.0 back to 0.75.
    const float u0 = (kind < 2 ? 2 * COLUMN : 0.0f) + COLUMN * float(RandUnsigned() & 1);
    const float vNear = ROW * float(row), vFar = vNear + ROW;
    const AvFootprintQuad quad = {{foot.x, foot.y},
                                  {halfWidth.x, halfWidth.y},
                                  {halfLength.x, halfLength.y},
                                  mirrored ? u0 + COLUMN : u0,
                                  mirrored ? u0 : u0 + COLUMN,
                                  vNear,
                                  vFar};
    // The new vertices are numbered from the cell's present count; AvFootprintWriteCell expects
    // exactly this base, so nothing may be written to the cell in between.
    const uint32_t base = AvFootprintCellVertexCount(cell);
    const AvFootprintBuild built =
        AvFootprintBuildPieces(quad, base, AV_FOOTPRINT_RING, &s_vertices, &s_indices);
    if (built != AvFootprintBuild::BUILT)
        return Refused(built);
    if (s_vertices.empty())
        return;
    // A mirrored print has its u edges swapped, so its side axis is turned round as well to keep
    // pointing the same way across the image.
    const AvFootprintAxes axes = {n, Scaled(mirrored ? Scaled(halfWidth, -1.0f) : halfWidth, relief),
                                  Scaled(halfLength, -relief)};
    if (!AvFootprintWriteCell(cell, s_vertices, s_indices, s_lit ? &axes : nullptr, foot.z))
        return Refused(AvFootprintBuild::TOO_LARGE);
#ifdef OV_DEV
    LogPrintA(0, "trace footprint %.1f %.1f kind %u", double(foot.x), double(foot.y), kind);
#endif
}

void AvFootprintDraw(ModelRenderList * list) {
    ASSERT(list);
    const Vec3 eye = AvGetCameraEye();
    constexpr float LIMIT = 1.0e9f;  // keeps the cell numbers inside 32 bits
    // At the limit the cell number is about 325,521, well within range even with the neighbours
    // added.
    if (!Finite(eye) || std::fabs(eye.x) > LIMIT || std::fabs(eye.y) > LIMIT)
        return;
    AvFootprintDrawCells(int32_t(std::floor(eye.x / AV_FOOTPRINT_CELL)), int32_t(std::floor(eye.y / AV_FOOTPRINT_CELL)),
                         list);
}

#ifdef OV_DEV
uint32_t AvFootprintDevCellCount() {
    return AvFootprintCellCount();
}

HandleRec * AvFootprintDevCellVertices(int32_t cx, int32_t cy) {
    return AvFootprintCellVertices(cx, cy);
}

bool AvFootprintDevLit() {
    return s_lit;
}
#endif
