// Window placements and the frame framework's layout records.
#include "App/PrApiState.h"
#include "Base/rtl/EdError.h"
#include "Engine/Frame/Frame.h"

#include <algorithm>
#include <cmath>

namespace IPrApi {

struct FlagPair {
    uint32_t record;
    uint32_t layout;
};

// Both conversions use this table, so a flag without a row here does not pass between the two
// forms.
const FlagPair LAYOUT_FLAGS[] = {
    {PREF_WINDOW_DEFAULT, 0x01},   {PREF_WINDOW_ANCHOR_H1, 0x02}, {PREF_WINDOW_ANCHOR_V2, 0x04},
    {PREF_WINDOW_ANCHOR_H2, 0x08}, {PREF_WINDOW_ANCHOR_V1, 0x10},
};

// One axis: 0 when centred, else the near-start or near-end bit.
uint32_t AnchorAxis(float position, float extent, float screen, bool noCentring, uint32_t startBit, uint32_t endBit) {
    // `d` is the gap to the far edge and `e` the gap to the near one. On a screen of 1000 with
    // extent 200, position 50 gives the start bit, 390 gives 0 because its centre is 10 off, and
    // 700 gives the end bit. Equal gaps choose the start, as for a window that fills the screen.
    const float d = std::fabs(position + extent - screen);
    const float e = std::fabs(position);
    if (!noCentring && std::fabs(position + extent / 2 - screen / 2) < std::min(d, e))
        return 0;
    return d >= e ? startBit : endBit;
}

} // namespace IPrApi

void PrefWindowToPlacement(const PrefWindowPlacement & placement, FrPlacement * layout) {
    ASSERT(layout);
    layout->flags = 0;
    for (const IPrApi::FlagPair & pair : IPrApi::LAYOUT_FLAGS)
        if (placement.flags & pair.record)
            layout->flags |= pair.layout;
    // The vertical pair is crossed: v2 goes to index 1 and v1 to index 3.
    layout->values[0] = placement.h1;
    layout->values[1] = placement.v2;
    layout->values[2] = placement.h2;
    layout->values[3] = placement.v1;
}

void PrefWindowFromPlacement(PrefWindowId id, const FrPlacement & layout, PrefWindowPlacement * out) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_WINDOW_COUNT && out);
    if (id >= PREF_WINDOW_COUNT || !out)
        return;
    // The layout flags have no visible bit, so it is carried over from the stored window.
    uint32_t flags = state.windows[id].flags & PREF_WINDOW_VISIBLE;
    for (const IPrApi::FlagPair & pair : IPrApi::LAYOUT_FLAGS)
        if (layout.flags & pair.layout)
            flags |= pair.record;
    *out = PrefWindowPlacement{flags, layout.values[0], layout.values[3], layout.values[2], layout.values[1]};
}

// Returns layout bits, not record flags, with the two axes combined; 0 means centred on both.
uint32_t PrefComputeWindowAnchor(const float position[2], const float extent[2], const float screen[2],
                                 bool noCentring) {
    ASSERT(position && extent && screen);
    return IPrApi::AnchorAxis(position[0], extent[0], screen[0], noCentring, 0x02, 0x08) |
           IPrApi::AnchorAxis(position[1], extent[1], screen[1], noCentring, 0x04, 0x10);
}
