// The overhead health bar: its geometry by fraction and mode, the shared material and marker, and
// drawing both turned toward the camera.
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvCharBar.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace IAvCharBarDraw {

// Position and two coordinate sets, matching the 28 bytes of AvCharBarVertex.
constexpr GrFvfCode FORMAT = GR_FVF_POSITION | GR_FVF_TEX0 | (GR_FVF_TEX0 << 1);
// Two triangles sharing the diagonal 1-2. Corner numbers are bits: 1 is right, 2 is low.
constexpr uint16_t  QUAD[6] = {0, 2, 1, 1, 2, 3};
constexpr float     LENGTH = 27.0f, HALF_LENGTH = 13.5f, HALF_HEIGHT = 1.5f;
// The texture has four rows of 32 texels. A margin of 2 on each side leaves 252 of 256 across and
// 28 of 32 down, so neighbouring rows don't bleed in.
constexpr float     TEXTURE_WIDTH = 256.0f, TEXTURE_HEIGHT = 128.0f, TEXEL_SPAN = 252.0f, EDGE = 2.0f;
constexpr float     ROW_HEIGHT = 32.0f, ROW_SPAN = 28.0f;
constexpr uint32_t  ROW_FILL = 2, ROW_EMPTY = 3;
// An end piece is 1/63 of the bar, which is 4 of the 252 texels.
constexpr float     END = 1.0f / 63.0f, REBUILD_STEP = 0.005f;
// The raises are subtracted from z, where smaller values are higher up.
constexpr float     RAISE = 16.0f, MARKER_RAISE = 29.0f, MARKER_BOB = 2.5f;
constexpr float     WIDE_SCALE = 2.25f, MARKER_SCALE = 1.5f, MARKER_RATE = 8.0f, MARKER_HALF = 4.0f;
constexpr uint32_t  WIDE_FLAGS = AV_VIEW_LOCKED | AV_VIEW_TARGETED | AV_VIEW_SECONDARY;
// Both stages of both materials.
constexpr uint32_t  OPS[2] = {7, 7}, STAGE_FLAGS[2] = {394, 384};
constexpr int32_t   COORD_SETS[2] = {0, 1};

// Shared by all bars. A null bar material means the module is not started, and the constructor of
// CCharHealthBar relies on that.
struct Module {
    HGrMaterial bar = nullptr;
    HGrModel    marker = nullptr;
    HGrDynaset  markerGeometry = nullptr;
    float       angle = 0.0f;
};
Module s;

HGrMaterial Material(uint32_t file) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    HGrTexture texture = GrTextureLoad(name, 0);
    HandleRec * const textures[2] = {texture, texture};
    // The camera-facing turn leaves the quads wound the other way round on screen: never culled.
    HGrMaterial material =
        GrMaterialCreate(2, textures, OPS, STAGE_FLAGS, COORD_SETS, nullptr, GR_MATERIAL_DISABLE_CULLING, 0);
    // The local handle is closed once the material is made; a texture that failed to load leaves
    // nothing to close.
    if (texture)
        HandleClose(texture);
    return material;
}

// One quad of the bar from fraction a over c, its picture from b in texture row r, the mode's
// row in the second coordinates.
void Quad(AvCharBarVertex * v, float a, float b, float c, uint32_t row, uint32_t mode) {
    // Fractions run along y about the centre: 0 is at -13.5 and 1 at 13.5.
    const float y0 = a * LENGTH - HALF_LENGTH, y1 = (a + c) * LENGTH - HALF_LENGTH;
    // The picture starts at b, not at a, so the right end piece can show the right edge of its row
    // wherever the fill stops.
    const float u0 = (b * TEXEL_SPAN + EDGE) / TEXTURE_WIDTH, du = c * TEXEL_SPAN / TEXTURE_WIDTH;
    const float v0 = (ROW_HEIGHT * float(row) + EDGE) / TEXTURE_HEIGHT, dv = ROW_SPAN / TEXTURE_HEIGHT;
    // The mode's row follows the place on the bar instead, so its picture stays put while the fill
    // changes.
    const float s0 = (a * TEXEL_SPAN + EDGE) / TEXTURE_WIDTH;
    const float t0 = (ROW_HEIGHT * float(mode) + EDGE) / TEXTURE_HEIGHT;
    for (uint32_t i = 0; i < 4; ++i) {
        const bool right = i & 1, low = i & 2;
        v[i] = {{0.0f, right ? y1 : y0, low ? -HALF_HEIGHT : HALF_HEIGHT},
                {u0 + (right ? du : 0.0f), v0 + (low ? dv : 0.0f)},
                {s0 + (right ? du : 0.0f), t0 + (low ? dv : 0.0f)}};
    }
}

// Holds at most 4 quads. Each one moves the pattern on by 4 vertices: quad 1 gets 4, 6, 5, 5, 6,
// 7.
void Indices(HGrDynaset geometry, uint32_t quads) {
    uint16_t indices[4 * 6];
    for (uint32_t q = 0; q < quads; ++q)
        for (uint32_t i = 0; i < 6; ++i)
            indices[q * 6 + i] = uint16_t(QUAD[i] + 4 * q);
    GrDynasetSetIndices(geometry, quads * 6, indices);
}

// The world transform facing the camera at p, scaled about the bar's own centre.
GrMatrix4x3 Facing(const Vec3 & p, float scale) {
    // Uses the camera's heading alone, so the bar stays upright when the camera tilts. Local x
    // turns against the view direction and local z is flipped; the position is not scaled, so the
    // bar grows about p.
    const Vec2 c = AvGetCameraDir2D();
    GrMatrix4x3 m = {{{-c.x * scale, c.y * scale, 0.0f, p.x},
                      {-c.y * scale, -c.x * scale, 0.0f, p.y},
                      {0.0f, 0.0f, -scale, p.z}},
                     GR_MATRIX_ROTATION | (scale != 1.0f ? uint32_t(GR_MATRIX_SCALE) : 0u)};
    return m;
}

// The world transform has to be loaded while the model takes it over, and is popped at once so
// that nothing else sees it. The list gets a handle of its own, apart from the one the bar keeps.
void Submit(HGrModel model, const GrMatrix4x3 & transform, ModelRenderList * models) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoad(GR_TRANSFORM_WORLD, transform);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    models->push_back(HandleDuplicate(model));
}

} // namespace IAvCharBarDraw

using namespace IAvCharBarDraw;

void AvCharBarInitialize() {
    ASSERT(!s.bar && !s.marker);
    s.bar = Material(AV_CHAR_BAR_TEXTURE);
    HGrMaterial markerMaterial = Material(AV_CHAR_MARKER_TEXTURE);
    s.markerGeometry = GrDynasetCreate(FORMAT, 0);
    auto * v = static_cast<AvCharBarVertex *>(GrDynasetLockVertices(s.markerGeometry, 4));
    for (uint32_t i = 0; i < 4; ++i) {
        const bool right = i & 1, low = i & 2;
        // The two coordinate sets take the right and the left half of the same texture, which the
        // material binds to both stages.
        v[i] = {{0.0f, right ? MARKER_HALF : -MARKER_HALF, low ? -MARKER_HALF : MARKER_HALF},
                {right ? 1.0f : 0.5f, low ? 1.0f : 0.0f},
                {right ? 0.5f : 0.0f, low ? 1.0f : 0.0f}};
    }
    // Bounds come before GrModelCreate, which takes them from the geometry.
    GrDynasetSetBounds(s.markerGeometry, {0.0f, -MARKER_HALF, -MARKER_HALF}, {0.0f, MARKER_HALF, MARKER_HALF});
    Indices(s.markerGeometry, 1);
    HandleRec * const geometry[1] = {s.markerGeometry};
    HandleRec * const materials[1] = {markerMaterial};
    s.marker = GrModelCreate(1, geometry, materials, nullptr, nullptr);
    if (markerMaterial)
        HandleClose(markerMaterial);
    s.angle = 0.0f;
}

// Clearing the module at the end lets it be initialized again and makes bars constructed later
// stay empty.
void AvCharBarShutdown() {
    ASSERT(s.bar && s.marker);
    HandleClose(s.marker);
    HandleClose(s.markerGeometry);
    HandleClose(s.bar);
    s = {};
}

void AvCharAdvanceMarker(float elapsed) {
    // A value that is not a number would stay in the angle for good.
    if (!std::isfinite(elapsed))
        return;
    // Kept within one turn so that precision doesn't fade over time; a full bob takes 2π / 8,
    // about 0.79 seconds.
    s.angle = std::fmod(s.angle + MARKER_RATE * elapsed, 2.0f * std::numbers::pi_v<float>);
}

float AvCharMarkerAngle() {
    return s.angle;
}

CCharHealthBar::CCharHealthBar() {
    // Without the module (the agent view not started) the bar draws nothing.
    if (!s.bar)
        return;
    m_geometry = GrDynasetCreate(FORMAT, 0);
    Indices(m_geometry, 4);
    // The model takes the geometry's bounds when it is made: the vertices come first.
    Build();
    HandleRec * const geometry[1] = {m_geometry};
    HandleRec * const materials[1] = {s.bar};
    m_bar = GrModelCreate(1, geometry, materials, nullptr, nullptr);
    // Each bar has its own clone, so SetColour tints one marker without the others.
    m_marker = GrModelClone(s.marker);
}

CCharHealthBar::~CCharHealthBar() {
    for (HandleRec * handle : {m_marker, m_bar, m_geometry})
        if (handle)
            HandleClose(handle);
}

void CCharHealthBar::SetFraction(float fraction) {
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    // Compares with the fraction last built, not last asked for, so small steps add up: from
    // 0.500, 0.497 is skipped and 0.494 rebuilds. Zero is let through so that no sliver of fill
    // remains.
    if (std::fabs(f - m_fraction) < REBUILD_STEP && !(f == 0.0f && m_fraction != 0.0f))
        return;
    m_fraction = f;
    Build();
}

void CCharHealthBar::SetMode(uint32_t mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    Build();
}

// The colour goes straight into the models and is not stored in the bar.
void CCharHealthBar::SetColour(uint32_t argb) {
    for (HGrModel model : {m_bar, m_marker})
        if (model)
            GrModelSetPartColor(model, 0, argb);
}

void CCharHealthBar::Build() {
    ++m_builds;
    if (!m_geometry)
        return;
    // The ends are 1/63 each from a fraction of 2/63 up; below that they share what there is and
    // the middle vanishes. At 0.5 the middle is about 0.468, at 0.02 the ends are 0.01 each. At 0
    // the filled quads have no width and the empty one covers the bar.
    const float f = m_fraction, e = f >= 2.0f * END ? END : f / 2.0f;
    auto * v = static_cast<AvCharBarVertex *>(GrDynasetLockVertices(m_geometry, AV_CHAR_BAR_VERTICES));
    Quad(v, 0.0f, 0.0f, e, ROW_FILL, m_mode);
    Quad(v + 4, e, e, f - 2.0f * e, ROW_FILL, m_mode);
    Quad(v + 8, f - e, 1.0f - e, e, ROW_FILL, m_mode);
    Quad(v + 12, f, f, 1.0f - f, ROW_EMPTY, m_mode);
    // The bounds cover the full bar at any fraction, so the ones the model took when it was made
    // still hold.
    GrDynasetSetBounds(m_geometry, {0.0f, -HALF_LENGTH, -HALF_HEIGHT}, {0.0f, HALF_LENGTH, HALF_HEIGHT});
}

void CCharHealthBar::Draw(const Vec3 & position, uint32_t viewFlags, ModelRenderList * models) {
    ASSERT(models);
    if (!m_bar)
        return;
    // Comes before Submit, because a change of mode rebuilds the vertices.
    SetMode((viewFlags & WIDE_FLAGS) ? 1 : 0);
    Submit(m_bar, Facing({position.x, position.y, position.z - RAISE}, m_mode ? WIDE_SCALE : 1.0f), models);
    if ((viewFlags & AV_VIEW_TARGETED) && m_marker) {
        // The marker hovers between 26.5 and 31.5 above the position. The angle is shared, so all
        // markers bob in step.
        const float z = position.z - MARKER_RAISE + MARKER_BOB * std::sin(s.angle);
        Submit(m_marker, Facing({position.x, position.y, z}, MARKER_SCALE), models);
    }
}
