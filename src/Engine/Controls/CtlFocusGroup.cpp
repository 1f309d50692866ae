// Focus containers and the focus walk: Tab order is child order, children before their
// parent, wrapping at the nearest focus container.
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/EdError.h"

namespace ICtl {
namespace {

constexpr uint32_t FIRST_CHILD = 1, LAST_CHILD = 3, NEXT_CHILD = 5, PREVIOUS_CHILD = 6;

FrameId First(FrameId parent, bool backwards) {
    return FrGetRelative(parent, backwards ? LAST_CHILD : FIRST_CHILD, 0);
}

// 0 after the last sibling, and for the root, which has none.
FrameId Next(FrameId frame, bool backwards) {
    const FrameId parent = FrGetParent(frame);
    return parent ? FrGetRelative(parent, backwards ? PREVIOUS_CHILD : NEXT_CHILD, frame) : 0;
}

bool Focusable(FrameId frame) {
    return FrHasProc(frame, CtlDefProc) && FrIsEnabledInTree(frame) && FrIsVisibleInTree(frame) &&
           FrTestStyle(frame, CTL_STYLE_FOCUSABLE);
}

// True when the subtree gave the focus away, or when the walk came round to its start.
bool Search(FrameId root, FrameId start, bool backwards) {
    if (root == start)
        return true;
    for (FrameId child = First(root, backwards); child; child = Next(child, backwards)) {
        if (Search(child, start, backwards))
            return true;
    }
    if (!Focusable(root))
        return false;
    FrSetFocus(root);
    return true;
}

bool FocusInside(FrameId container) {
    const FrameId focus = FrGetFocus();
    return focus && FrIsAncestor(container, focus);
}

void WalkFromFirstChild(FrameId container) {
    if (const FrameId first = FrGetRelative(container, FIRST_CHILD, 0))
        CtlFocusWalk(first, 0);
}

// Depth first; popup children and what lies under them keep their state.
void EnableTree(FrameId frame, int enable) {
    for (FrameId child = First(frame, false); child; child = Next(child, false)) {
        if (FrTestStyle(child, CTL_STYLE_POPUP))
            continue;
        EnableTree(child, enable);
        FrEnable(child, enable);
    }
}

} // namespace
} // namespace ICtl

void CtlFocusWalk(FrameId start, uint32_t flags) {
    const bool backwards = flags & CTL_WALK_BACKWARDS;
    if (!(flags & CTL_WALK_SKIP_START) && ICtl::Search(start, 0, backwards))
        return;
    FrameId at = start;
    while (at) {
        FrameId sibling = ICtl::Next(at, backwards);
        while (!sibling) {
            const FrameId parent = FrGetParent(at);
            if (!parent)
                return;
            if (FrHasProc(parent, CtlDefFocusGroupProc)) {
                sibling = ICtl::First(parent, backwards);
            } else {
                at = parent;
                sibling = ICtl::Next(at, backwards);
            }
        }
        if (ICtl::Search(sibling, start, backwards))
            return;
        at = sibling;
    }
}

void CtlDefFocusGroupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CREATE:
        ASSERT(FrHasProc(msg->frame, CtlDefFocusGroupProc));
        break;
    case FR_MSG_ACTIVATE:
        if (data == 1 && !ICtl::FocusInside(msg->frame))
            ICtl::WalkFromFirstChild(msg->frame);
        break;
    case FR_MSG_FOCUS:
        if (data == 1) {
            ICtl::WalkFromFirstChild(msg->frame);
            // Nothing inside takes the focus: nobody has it.
            if (FrGetFocus() == msg->frame)
                FrSetFocus(0);
        }
        break;
    case FR_MSG_MOUSE_DOWN:
        if (!ICtl::FocusInside(msg->frame))
            ICtl::WalkFromFirstChild(msg->frame);
        break;
    case FR_MSG_ENABLE:
        ICtl::EnableTree(msg->frame, int(data));
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
