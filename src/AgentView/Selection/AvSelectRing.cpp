// The ground rings under locked and targeted views: two ring textures and three ring kinds.
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexture.h"

namespace IAvSelectRing {

HGrTexture s_textures[2];

} // namespace IAvSelectRing

void AvSelectLoadRings() {
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT(!IAvSelectRing::s_textures[i]);
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(AV_SELECT_RING_FILES[i], name);
        IAvSelectRing::s_textures[i] = GrTextureLoad(name, AV_SELECT_RING_TEXTURE_FLAGS);
    }
}

void AvSelectReleaseRings() {
    for (HGrTexture & texture : IAvSelectRing::s_textures) {
        if (texture)
            HandleClose(texture);
        texture = nullptr;
    }
}

HMapOverlay AvSelectCreateRing(uint32_t kind, float radius) {
    // Kind 0's band turns; the other kinds' layers do not animate. Every kind's layers take the
    // alternative blend: a plain overlay layer draws its texture alone, without the ring's colour.
    static const MapOverlayParam TURN[] = {{0, 6, 1.0f}};
    struct Ring {
        uint32_t layers, texture, flags, paramCount;
    } const rings[] = {{1, 1, 18, 1}, {2, 0, 2, 0}, {1, 0, 2, 0}};
    const Ring & ring = rings[kind < 3 ? kind : 2];
    HGrTexture texture = IAvSelectRing::s_textures[ring.texture];
    HandleRec * const textures[2] = {texture, texture};
    const uint32_t flags[2] = {ring.flags, ring.flags};
    HMapOverlay overlay = MapOverlayCreate(ring.layers, textures, radius, flags);
    MapOverlaySetLayerParams(overlay, ring.paramCount, TURN);
    return overlay;
}
