// The options window's rectangle as a window preference: anchored to the parent's left and upper
// edges, in the form the program's placement records take, so a stored rectangle comes back
// where it was and the place handle's records read the same.
#include "Ui/Shell/Options/UiOptions.h"

namespace IUiOptionsPlacement {
namespace {
constexpr uint32_t STORED_FLAGS = PREF_WINDOW_ANCHOR_H1 | PREF_WINDOW_ANCHOR_V1;
} // namespace
} // namespace IUiOptionsPlacement

void UiOptionsSavePlacement(FrameId window, PrefWindowId slot) {
    Vec2 position, size, parent;
    FrGetRect(window, &position, &size, &parent, nullptr);
    // Left edge, then the lower and upper edges measured down from the parent's top.
    const FrPlacement layout{FR_PLACE_LEFT | FR_PLACE_TOP,
                             {position.x, parent.y - position.y, position.x + size.x, parent.y - position.y - size.y}};
    PrefWindowPlacement placement;
    PrefWindowFromPlacement(slot, layout, &placement);
    PrefSetWindow(slot, placement);
}

void UiOptionsRestorePlacement(FrameId window, PrefWindowId slot) {
    PrefWindowPlacement placement;
    PrefGetWindow(slot, &placement);
    if ((placement.flags & ~PREF_WINDOW_VISIBLE) != IUiOptionsPlacement::STORED_FLAGS)
        return;
    FrPlacement layout;
    PrefWindowToPlacement(placement, &layout);
    FrSetPlacementRecord(window, layout);
}
