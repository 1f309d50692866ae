// The Ground folder: what the views leave on the ground: footprints, decals, shadows and weapon
// streaks.
// Ground decals age on the agent view's frame: their overlays' size and opacity follow their
// kind's times, and a decal past its destroy time closes its overlay.
#include "AgentView/Ground/AvDecal.h"
#include "Base/rtl/EdError.h"

#include <cmath>
#include <vector>

namespace IAvDecal {
namespace {

enum : uint8_t { SHOW_PENDING = 1, FADING_IN = 2, FADING_OUT = 4, RESIZING = 8 };

struct Decal {
    uint32_t    kind;
    HMapOverlay overlay;
    float       age;
    uint8_t     flags;
};

struct Kind {
    float    showAt, destroyAt;
    float    sizeFrom, sizeTo;
    float    fadeInFrom, fadeInTo;
    float    fadeOutFrom, fadeOutTo;
    float    startSize, endSize;
    uint32_t colour;  // blue, green, red, alpha bytes; the alpha is the full opacity
};

constexpr Kind KINDS[AV_DECAL_KINDS] = {
    {0.0f, 180.0f, 0.0f, 0.0f, 0.0f, 1.0f, 160.0f, 180.0f, 1.0f, 1.0f, 0xFFFFFFFF},
    {0.0f, 30.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 30.0f, 1.0f, 1.0f, 0x80000000},
};

std::vector<Decal> s_decals;

uint8_t Opacity(float fraction, const Kind & k) {
    return uint8_t(std::lround(fraction * float(k.colour >> 24)));
}

} // namespace
} // namespace IAvDecal

using namespace IAvDecal;

void AvDecalInitialize() {
    // Neither kind names a texture of its own: nothing to load.
    s_decals.clear();
}

void AvDecalShutdown() {
    for (const Decal & decal : s_decals)
        MapOverlayDestroy(decal.overlay);
    std::vector<Decal>().swap(s_decals);
}

void AvDecalAdd(uint32_t kind, HMapOverlay overlay) {
    ASSERT(kind < AV_DECAL_KINDS && overlay);
    MapOverlaySetColor(overlay, KINDS[kind].colour);
    MapOverlayHide(overlay);
    s_decals.push_back({kind, overlay, 0.0f, SHOW_PENDING | FADING_IN | FADING_OUT | RESIZING});
}

size_t AvDecalCount() {
    return s_decals.size();
}

void AvDecalUpdate(float elapsed) {
    for (size_t i = 0; i < s_decals.size();) {
        Decal & d = s_decals[i];
        ASSERT(d.kind < AV_DECAL_KINDS);
        const Kind & k = KINDS[d.kind];
        d.age += elapsed;
        const float age = d.age;
        if (d.flags & RESIZING) {
            if (age > k.sizeTo) {
                MapOverlaySetTextureScale(d.overlay, k.endSize);
                d.flags &= ~RESIZING;
            } else if (age > k.sizeFrom) {
                const float f = (age - k.sizeFrom) / (k.sizeTo - k.sizeFrom);
                MapOverlaySetTextureScale(d.overlay, k.startSize + f * (k.endSize - k.startSize));
            }
        }
        if (d.flags & FADING_IN) {
            if (age > k.fadeInTo) {
                MapOverlaySetOpacity(d.overlay, Opacity(1.0f, k));
                d.flags &= ~FADING_IN;
            } else if (age > k.fadeInFrom) {
                MapOverlaySetOpacity(d.overlay, Opacity((age - k.fadeInFrom) / (k.fadeInTo - k.fadeInFrom), k));
            }
        }
        if (d.flags & FADING_OUT) {
            if (age > k.fadeOutTo) {
                MapOverlayHide(d.overlay);
                d.flags &= ~FADING_OUT;
            } else if (age > k.fadeOutFrom) {
                MapOverlaySetOpacity(d.overlay, Opacity(1.0f - (age - k.fadeOutFrom) / (k.fadeOutTo - k.fadeOutFrom), k));
            }
        }
        if ((d.flags & SHOW_PENDING) && age > k.showAt) {
            MapOverlayShow(d.overlay);
            d.flags &= ~SHOW_PENDING;
        }
        if (age > k.destroyAt) {
            MapOverlayDestroy(d.overlay);
            s_decals[i] = s_decals.back();
            s_decals.pop_back();
            continue;
        }
        ++i;
    }
}
