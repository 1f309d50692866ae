// The default control procedure: the base every engine control names.
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/EdError.h"

namespace ICtl {
namespace {

bool InFocusGroup(FrameId frame) {
    for (FrameId up = FrGetParent(frame); up; up = FrGetParent(up)) {
        if (FrHasProc(up, CtlDefFocusGroupProc))
            return true;
    }
    return false;
}

void OnKey(FrameId frame, const FrKeyRecord & key) {
    if (key.action != CTL_KEY_TAB || !InFocusGroup(frame))
        return;
    // Only plain Tab and Shift+Tab: Ctrl and Alt combinations belong to others.
    if (key.modifiers == CTL_MOD_SHIFT)
        CtlFocusWalk(frame, CTL_WALK_BACKWARDS | CTL_WALK_SKIP_START);
    else if (key.modifiers == 0)
        CtlFocusWalk(frame, CTL_WALK_SKIP_START);
}

} // namespace
} // namespace ICtl

void CtlSetBaseDefProc(uintptr_t precreate) {
    reinterpret_cast<FrPrecreate *>(precreate)->baseProc = CtlDefProc;
}

void CtlDefProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = FrLayerColorProc;
        break;
    case FR_MSG_DRAW_BACKGROUND:
        // The framework's own redraw of layer 0 draws nothing; a control's explicit request
        // reaches the layer colours.
        if (reinterpret_cast<const FrBackgroundRecord *>(data)->kind == 0)
            return;
        break;
    case FR_MSG_CREATE:
        ASSERT(FrHasProc(msg->frame, CtlDefProc));
        break;
    case FR_MSG_KEY_ACTION:
        ICtl::OnKey(msg->frame, *reinterpret_cast<const FrKeyRecord *>(data));
        break;
    case FR_MSG_MOUSE_DOWN:
        if (reinterpret_cast<const FrMouseRecord *>(data)->button == 0 && (msg->style & CTL_STYLE_FOCUSABLE))
            FrSetFocus(msg->frame);
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
