// Stands in for the agent views' shadow level, interface markers, the manager's focus point and
// selection's ground rings until they are built: the calls are logged for the tests.
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "Base/rtl/Log.h"

namespace {

int32_t s_suspension;
Vec3    s_focus;

} // namespace

void AvShadowSetLevel(int32_t level) {
    LogPrintA(0, "AvShadowSetLevel(%d)", level);
}

void AvResumeViews() {
    LogPrintA(0, "AvResumeViews()");
    ++s_suspension;
}

void AvSuspendViews() {
    LogPrintA(0, "AvSuspendViews()");
    --s_suspension;
}

bool AvManagerViewsActive() {
    return s_suspension >= 0;
}

Vec3 AvManagerGetFocusPoint() {
    return s_focus;
}

void AvManagerSetFocusPoint(const Vec3 & point) {
    s_focus = point;
}

HMapOverlay AvSelectCreateRing(uint32_t kind, float radius) {
    // Ring kinds: layers, layer value, layer setting (the ring textures come with selection).
    struct Ring {
        uint32_t layers, value, settings;
    } const rings[] = {{1, 18, 1}, {2, 0, 5}, {1, 2, 0}};
    const Ring & ring = rings[kind < 3 ? kind : 2];
    HandleRec * const textures[2] = {};
    const uint32_t values[2] = {ring.value, ring.value};
    HMapOverlay overlay = MapOverlayCreate(ring.layers, textures, radius, values);
    MapOverlaySetLayerParams(overlay, ring.value, ring.settings);
    return overlay;
}
