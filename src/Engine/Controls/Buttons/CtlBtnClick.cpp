// A button's click: the check box toggles, a radio button checks itself and unchecks the rest of
// its group, and the parent hears of it.
#include "Engine/Controls/Buttons/CtlBtnInt.h"

namespace ICtlBtn {
namespace {

constexpr uint32_t NEXT_CHILD = 5, PREVIOUS_CHILD = 6;

bool IsRadio(FrameId frame) {
    return FrTestStyle(frame, CTL_BTN_RADIO) != 0;
}

// A group is a run of adjacent buttons from a first-of-group button up to the next one; the
// walks stop at anything that is not a button.
void UncheckGroup(FrameId frame, uint32_t style) {
    const FrameId parent = FrGetParent(frame);
    if (!(style & CTL_BTN_GROUP_FIRST)) {
        for (FrameId at = FrGetRelative(parent, PREVIOUS_CHILD, frame); at && FrHasProc(at, CtlBtnProc);
             at = FrGetRelative(parent, PREVIOUS_CHILD, at)) {
            if (IsRadio(at))
                CtlBtnSetCheck(at, 0);
            if (FrTestStyle(at, CTL_BTN_GROUP_FIRST))
                break;
        }
    }
    for (FrameId at = FrGetRelative(parent, NEXT_CHILD, frame);
         at && FrHasProc(at, CtlBtnProc) && !FrTestStyle(at, CTL_BTN_GROUP_FIRST);
         at = FrGetRelative(parent, NEXT_CHILD, at)) {
        if (IsRadio(at))
            CtlBtnSetCheck(at, 0);
    }
}

void SetChecked(const FrameMsg * msg, bool checked) {
    CState & state = StateOf(msg);
    state.state = checked ? state.state | STATE_CHECKED : state.state & ~STATE_CHECKED;
    FrInvalidate(msg->frame);
    FrInvalidateLayout(msg->frame);
}

} // namespace

void Click(const FrameMsg * msg) {
    const FrameId frame = msg->frame;
    if (!FrIsEnabled(frame))
        return;
    const bool checked = StateOf(msg).state & STATE_CHECKED;
    if (msg->style & CTL_BTN_CHECK_BOX) {
        SetChecked(msg, !checked);
        FrNotifyParent(frame, checked ? CTL_BTN_UNCHECKED : CTL_BTN_CHECKED, 0, 0);
    } else if (msg->style & CTL_BTN_RADIO) {
        if (!checked) {
            SetChecked(msg, true);
            FrNotifyParent(frame, CTL_BTN_CHECKED, 0, 0);
        }
        // The parent may have destroyed the button meanwhile.
        if (FrIsValid(frame))
            UncheckGroup(frame, msg->style);
    }
    if (FrIsValid(frame))
        FrNotifyParent(frame, CTL_BTN_CLICKED, 0, 0);
}

} // namespace ICtlBtn
