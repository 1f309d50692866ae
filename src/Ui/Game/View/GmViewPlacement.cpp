// The movable HUD elements' placements: each one's window preference gives its position, size
// and visible bit; the customisation page asks for the same table.
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmWindow.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IGmViewPlacement {
namespace {

// Each row holds the child id, its window preference slot and the always-shown flag. A row's index
// is the number callers pass around, so both tables keep their own numbering. A child in both
// tables has a separate slot in each: child 12 uses slot 4 in play and slot 5 for an observer.
constexpr GmHudPlacement PLAY[] = {
    {11, 3, true},   {12, 4, false},  {13, 7, false},   {14, 8, false},  {15, 6, false},  {76, 10, false},
    {77, 11, false}, {75, 12, false}, {79, 29, false},  {84, 14, false}, {85, 15, true},  {92, 0, false},
    {93, 1, false},  {94, 2, false},  {95, 13, false},  {96, 17, false}, {101, 20, false}, {102, 21, false},
    {103, 23, false}, {104, 24, false}, {110, 26, true}, {108, 28, false}, {109, 30, false}, {111, 31, false},
    {112, 33, false}, {113, 34, false},
};
constexpr GmHudPlacement OBSERVER[] = {
    {12, 5, false},  {14, 9, false},  {85, 16, false}, {86, 18, false}, {88, 19, false},
    {102, 22, false}, {104, 25, false}, {110, 27, true}, {111, 32, false},
};
static_assert(std::size(PLAY) == 26 && std::size(OBSERVER) == 9);

constexpr uint32_t VISIBLE = 0x1;

} // namespace
} // namespace IGmViewPlacement

const GmHudPlacement * GmViewPlacements(uint32_t * count) {
    using namespace IGmViewPlacement;
    // The observer flag is fixed for the life of a view, so a row number stays valid until the
    // state is cleared.
    const bool observer = GmViewGetState().observer;
    *count = observer ? uint32_t(std::size(OBSERVER)) : uint32_t(std::size(PLAY));
    return observer ? OBSERVER : PLAY;
}

void GmViewRestoreHudPlacement(FrameId frame, uint32_t row) {
    uint32_t count = 0;
    const GmHudPlacement * table = GmViewPlacements(&count);
    ASSERT(row < count);
    const GmHudPlacement & entry = table[row];
    const FrameId child = FrGetChild(frame, entry.childId);
    // A child that does not exist yet keeps its hide mask as it was; the row has to be restored
    // again once the child is created.
    if (!child)
        return;
    PrefWindowPlacement preference{};
    PrefGetWindow(entry.windowSlot, &preference);
    // Without a usable stored placement the child stays where it is, but the visible bit below
    // still applies.
    if (GmWindowPlacementUsable(entry.windowSlot)) {
        FrPlacement placement{};
        PrefWindowToPlacement(preference, &placement);
        FrSetPlacementRecord(child, placement);
    }
    const bool shown = entry.alwaysShown || (preference.flags & IGmViewPlacement::VISIBLE);
    GmViewSetChildHidden(frame, entry.childId, shown, GM_HIDE_CUSTOMISED);
}

void GmViewRestoreHudPlacements(FrameId frame) {
    uint32_t count = 0;
    GmViewPlacements(&count);
    for (uint32_t row = 0; row < count; ++row)
        GmViewRestoreHudPlacement(frame, row);
}

// A slot that belongs only to the other table gives false and leaves the row untouched: slot 4 is
// found in play, not as an observer.
bool GmViewPlacementRowOfSlot(uint32_t slot, uint32_t * row) {
    uint32_t count = 0;
    const GmHudPlacement * table = GmViewPlacements(&count);
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].windowSlot == slot) {
            *row = i;
            return true;
        }
    return false;
}
