// The in-game view's shared state and the hide mask of its children: a child is enabled exactly
// while none of its four hide reasons is set.
#include "Ui/Game/View/GmViewState.h"
#include "Base/rtl/EdError.h"

namespace IGmViewState {
namespace {

GmViewState s_state;

constexpr uint32_t CHILD_FIRST = 1, CHILD_NEXT = 5;  // in child order
constexpr uint32_t HUD_HELD_FIRST = 10, WORLD_MAP_FIRST = 11, WORLD_MAP_LAST = 131;

} // namespace
} // namespace IGmViewState

GmViewState & GmViewGetState() {
    return IGmViewState::s_state;
}

// An all-zero state also clears every hide mask, so each masked child counts as shown until a
// reason is set again.
void GmViewClearState() {
    IGmViewState::s_state = {};
}

// Each reason owns one bit, so callers can set and clear theirs without knowing the others. With
// reasons 1 and 2 set the mask is 0x06; clearing reason 1 leaves 0x04 and the child stays
// disabled. The mask is updated even when the child does not exist.
void GmViewSetChildHidden(FrameId frame, uint32_t childId, bool show, uint32_t reason) {
    ASSERT(childId <= GM_CHILD_MASKED_LAST);
    ASSERT(reason <= GM_HIDE_CUSTOMISED);
    uint8_t & mask = IGmViewState::s_state.hideMask[childId];
    const uint8_t bit = uint8_t(1u << reason);
    mask = show ? uint8_t(mask & ~bit) : uint8_t(mask | bit);
    if (const FrameId child = FrGetChild(frame, childId))
        FrEnable(child, mask == 0);
}

bool GmViewIsChildShown(uint32_t childId) {
    ASSERT(childId <= GM_CHILD_MASKED_LAST);
    return IGmViewState::s_state.hideMask[childId] == 0;
}

// Tests one reason alone, so it can be true for a child that another reason keeps hidden.
bool GmViewHideReasonClear(uint32_t childId, uint32_t reason) {
    ASSERT(childId <= GM_CHILD_MASKED_LAST);
    ASSERT(reason <= GM_HIDE_CUSTOMISED);
    return !(IGmViewState::s_state.hideMask[childId] & (1u << reason));
}

void GmViewSetHudHidden(FrameId frame, uint32_t reason, bool show) {
    using namespace IGmViewState;
    ASSERT(reason == GM_HIDE_HUD || reason == GM_HIDE_WORLD_MAP);
    // The world map's range stops at 131, so the overlay, child 133, is not disabled by its own
    // reason.
    const uint32_t first = reason == GM_HIDE_HUD ? HUD_HELD_FIRST : WORLD_MAP_FIRST;
    const uint32_t last = reason == GM_HIDE_HUD ? GM_CHILD_MASKED_LAST : WORLD_MAP_LAST;
    for (uint32_t id = first; id <= last; ++id)
        GmViewSetChildHidden(frame, id, show, reason);
    if (!s_state.observer)
        return;
    // The observed parties' windows follow the party window.
    const bool party = GmViewIsChildShown(GM_CHILD_PARTY);
    // These windows have id 134, past the end of the mask, so they are enabled directly. They
    // share that id, which is why all children are walked instead of looking one up.
    for (FrameId child = FrGetRelative(frame, CHILD_FIRST, 0); child; child = FrGetRelative(frame, CHILD_NEXT, child))
        if (FrGetChildId(child) == GM_CHILD_OBSERVED_PARTY)
            FrEnable(child, party);
}

void GmViewGetScreenSize(Vec2 * size) {
    ASSERT(size);
    *size = {IGmViewState::s_state.screenWidth, IGmViewState::s_state.screenHeight};
}
