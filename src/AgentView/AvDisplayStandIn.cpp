// Stands in for selection's ground rings until they are built: the rings have no textures yet.
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"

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
