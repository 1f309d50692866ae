// Stands in for the agent views' shadow module and selection's ground rings until they are built:
// the shadow quality preference and the active shadow mode are kept (and logged for the tests),
// no shadow texture exists.
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IAvShadow {

uint32_t s_quality;  // the preference, 0-4
uint32_t s_mode;     // the active mode: 0 or 1 off, 2-4 the shadow kinds

} // namespace IAvShadow

void AvShadowSetLevel(int32_t level) {
    LogPrintA(0, "AvShadowSetLevel(%d)", level);
    // The level comes from the stored preferences.
    if (level < 0 || level > 4) {
        AvLogPrintf(2, L"Shadow quality %d refused", level);
        return;
    }
    IAvShadow::s_quality = IAvShadow::s_mode = uint32_t(level);
}

uint32_t AvShadowGetQuality() {
    return IAvShadow::s_quality;
}

uint32_t AvShadowGetMode() {
    return IAvShadow::s_mode;
}

void AvShadowSetMode(uint32_t mode) {
    ASSERT(mode <= 4);
    LogPrintA(0, "AvShadowSetMode(%u)", mode);
    IAvShadow::s_mode = mode;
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
