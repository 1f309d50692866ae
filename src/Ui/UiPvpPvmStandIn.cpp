// The play-mode page until it is built: a Back and a Next button; Back notifies 6, Next 7
// without a character record.
#include "Engine/Controls/CtlBtn.h"
#include "Ui/Pregame/UiPregameFrame.h"

namespace IUiPvpPvmStandIn {
namespace {

// These ids tell the two buttons apart when their clicks come back through FR_MSG_CHILD_NOTIFY.
enum : uint32_t {
    CHILD_BACK = 1,
    CHILD_NEXT = 2,
};
constexpr uint32_t NOTIFY_BACK = 6, NOTIFY_NEXT = 7;

// Both buttons share one size and bottom offset; only x differs, 280 for Back and 140 for Next,
// measured from the right.
void AddButton(FrameId page, uint32_t id, const wchar_t caption[], float x) {
    const FrameId button = FrCreate(page, 0, id, CtlBtnProc, 0, nullptr);
    CtlBtnSetHotkeyText(button, caption);
    FrSetPlacementRecord(button, {FR_PLACE_RIGHT | FR_PLACE_BOTTOM, {x, 20, 120, 28}});
}

} // namespace
} // namespace IUiPvpPvmStandIn

void UiPvpPvmPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiPvpPvmStandIn;
    switch (msg->message) {
    case FR_MSG_CREATE:
        AddButton(msg->frame, CHILD_BACK, L"Back", 280);
        AddButton(msg->frame, CHILD_NEXT, L"Next", 140);
        break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // The id check matters because the choice below treats whatever is not Back as Next.
        if (n.code == CTL_BTN_CLICKED && (n.childId == CHILD_BACK || n.childId == CHILD_NEXT))
            FrNotifyParent(msg->frame, n.childId == CHILD_BACK ? NOTIFY_BACK : NOTIFY_NEXT, 0, 0);
        break;
    }
    default: break;
    }
    // Creation and child notifications are passed on too, after the page has acted on them.
    FrDefaultProc(msg, data, result);
}
