// Map overlays at the map's draw: geometry from the terrain under each overlay when it moved or
// the camera did, the layers' texture transforms and the models added to the draw list.
#include "Engine/Map/MapOverlayInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Terrain/TrnQueryGeo.h"

#include <cmath>
#include <numbers>

namespace IMapOverlay {
namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float LIFT = -0.5f;  // half a unit towards the viewer (heights grow downwards)

// Overlays on a prop's plane take the prop's surface; the map has no props yet, so they have no
// geometry.
void Rebuild(COverlay * overlay, ITerrain::CTerrain * terrain) {
    // Says whether the geometry differs from what the present model was built with.
    bool changed = false;
    const MapPosition & p = overlay->position;
    if (p.plane != 0 || !terrain) {
        if (overlay->geometry)
            HandleClose(overlay->geometry);
        overlay->geometry = nullptr;
        overlay->geometryKey = 0;
        // Forces the old model out below, as its geometry has just been closed.
        changed = true;
    } else if (overlay->flags & FLAG_DISC) {
        TrnQueryGeometry(terrain, {p.x, p.y, overlay->radius}, &overlay->geometry, &overlay->geometryKey, &changed);
    } else {
        // Turns the corners about the overlay's position. The default direction (0, 1) leaves them
        // as they are; with (1, 0) the corner (10, 0) lands at (0, 10) from the position, a
        // quarter turn.
        const float c = overlay->direction.x, s = overlay->direction.y;
        const float * r = overlay->rect;
        const Vec2 corners[4] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[3]}, {r[2], r[1]}};
        Vec2 quad[4];
        for (uint32_t i = 0; i < 4; ++i) {
            const Vec2 & k = corners[i];
            quad[i] = {p.x + s * k.x - c * k.y, p.y + c * k.x + s * k.y};
        }
        TrnQueryGeometryRect(terrain, quad, &overlay->geometry, &overlay->geometryKey, &changed);
    }
    // With the same geometry the model is kept. A missing model is still built, for instance when
    // a layer has got its texture back.
    if (!changed && overlay->model)
        return;
    if (overlay->model)
        HandleClose(overlay->model);
    overlay->model = nullptr;
    // No model is a valid result: the draw passes over such an overlay.
    if (!overlay->geometry || !overlay->material)
        return;
    HandleRec * const geometry[1] = {overlay->geometry};
    HandleRec * const materials[1] = {overlay->material};
    const uint32_t colours[1] = {overlay->color};
    overlay->model = GrModelCreate(1, geometry, materials, nullptr, colours);
    // The lift is built on a pushed world transform, so the caller's own is back in place after
    // the pop.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0.0f, 0.0f, LIFT});
    GrModelSetTransform(overlay->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

// cos((phase + t) frequency 2 pi) + 1, from 0 to 2.
float Wave(double time, float phase, float frequency) {
    // Computed in double because the clock keeps growing. With phase 0 and frequency 0.5, time 0
    // gives 2, time 1 gives 0 and time 2 gives 2 again.
    return float(std::cos((double(phase) + time) * double(frequency) * double(TWO_PI))) + 1.0f;
}

} // namespace

// Steps are multiplied on in reverse of how a coordinate passes through them: inverse view first,
// then the shift to the overlay's middle, the turn, and last the scale with its offset.
uint8_t LayerTransform(const COverlay & overlay, const Layer & layer, double time) {
    const float * f = layer.fields;
    uint8_t opacity = uint8_t(overlay.color >> 24);
    if (layer.flags & MAP_OVERLAY_ALPHA_PULSE) {
        // Depth 0.5 moves the share between 0.5 and 1, so an opacity of 200 swings from 100 to
        // 200. A depth of at most 1 keeps the share from going negative, which the cast to a byte
        // relies on.
        const float share = 1.0f - Wave(time, f[FIELD_ALPHA_PHASE], f[FIELD_ALPHA_FREQUENCY]) * f[FIELD_ALPHA_DEPTH] * 0.5f;
        opacity = uint8_t(std::lround(share * float(opacity)));
    }
    Vec2 cs = overlay.direction;
    if (layer.flags & MAP_OVERLAY_ROTATION) {
        // A rotating layer takes its angle from the clock alone and ignores the overlay's
        // direction. The default speed of 0.7853982 radians makes a full turn in 8 units of time.
        const double angle = double(f[FIELD_ROTATION_SPEED]) * time;
        cs = {float(std::cos(angle)), float(std::sin(angle))};
    }
    float su = overlay.textureFactors.x * overlay.scaleDivisor, sv = overlay.textureFactors.y * overlay.scaleDivisor;
    if (layer.flags & MAP_OVERLAY_SCALE_PULSE) {
        // Depth 0.1 moves k between 1 and 2 / 1.8, about 1.11. Larger coordinates shrink the
        // picture, here to 90 percent of its size at the peak.
        const float k = 2.0f / (2.0f - Wave(time, f[FIELD_SCALE_PHASE], f[FIELD_SCALE_FREQUENCY]) * f[FIELD_SCALE_DEPTH]);
        su *= k;
        sv *= k;
    }
    const float c = cs.x, s = cs.y;
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    // The offset of 0.5 puts the overlay's middle at the middle of the texture.
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {su, sv, 1.0f}, {0.5f, 0.5f, 0.0f});
    const GrMatrixRow rows[3] = {{s, -c, 0.0f, 0.0f}, {c, s, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    GrTransformMultMatrix(GR_TRANSFORM_TEXTURE, rows[0], rows[1], rows[2]);
    const float * r = overlay.rect;
    // A disc's rect is symmetric, so its middle is the position itself; a rectangle may lie off to
    // one side.
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-(overlay.position.x + 0.5f * (r[0] + r[2])),
                                                -(overlay.position.y + 0.5f * (r[1] + r[3])), 0.0f});
    // Multiplied last, so it acts first and takes view positions back to the map before the shift
    // above.
    GrTransformMultInverseView(GR_TRANSFORM_TEXTURE);
    return opacity;
}

} // namespace IMapOverlay

using namespace IMapOverlay;

void MapOverlaysDraw(ITerrain::CTerrain * terrain, float elapsed, std::vector<HandleRec *> * list) {
    ASSERT(list);
    OverlayList & overlays = List();
    overlays.time += double(elapsed);
    // The clock stands at zero while there are no overlays, so the animations of the next one
    // start from the beginning.
    if (!overlays.first)
        overlays.time = 0.0;
    for (COverlay * o = overlays.first; o; o = o->next) {
        // Skipped before the rebuild test, so a pending FLAG_REBUILD is kept until the overlay can
        // be seen.
        if ((o->flags & FLAG_HIDDEN) || (o->color >> 24) == 0)
            continue;
        if ((o->flags & FLAG_REBUILD) || overlays.rebuildAll) {
            // Cleared even if no model results, so an overlay without geometry is not tried again
            // at every draw, only after a change or a camera move.
            o->flags &= ~FLAG_REBUILD;
            Rebuild(o, terrain);
        }
        if (!o->model)
            continue;
        // One push serves all layers, because LayerTransform starts each from the identity.
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        uint8_t opacity = uint8_t(o->color >> 24);
        for (uint32_t i = 0; i < o->layers.size(); ++i) {
            // The pulsing layers share one pulse.
            const uint8_t pulsed = LayerTransform(*o, o->layers[i], overlays.time);
            if (o->layers[i].flags & MAP_OVERLAY_ALPHA_PULSE)
                opacity = pulsed;
            GrModelSetTextureTransform(o->model, i);
        }
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
        // Set at every draw since the pulse changes with the clock. The stored colour keeps its
        // own alpha, from which the next pulse is worked out.
        GrModelSetPartColor(o->model, 0, (o->color & 0x00FFFFFF) | uint32_t(opacity) << 24);
        // The overlay still owns the model; the list gets the bare handle without a duplicate.
        list->push_back(o->model);
    }
    overlays.rebuildAll = false;
}

// Only raises a flag, so several camera changes between two draws cost one rebuild.
void MapOverlaysCameraChanged() {
    List().rebuildAll = true;
}

void MapOverlaysMapClosed() {
    OverlayList & overlays = List();
    uint32_t left = 0;
    // The overlays stay in the list and their handles stay open: their owners still have to
    // destroy them.
    for (COverlay * o = overlays.first; o; o = o->next, ++left)
        o->ReleaseGeometry();
    if (left)
        LogPrintA(LOG_LEVEL_ERROR, "%u map overlays are still open as their map closes", left);
    overlays.time = 0.0;
    overlays.rebuildAll = false;
}
