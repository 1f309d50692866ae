// The selection list: one selected item, kept by child id so that it survives sorting and
// moving; items ask for it (7) and give it up (6), and it moves off an item that goes away.
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"

namespace ICtlFrameListSel {
namespace {

// What an item notifies the list: give up my selection, select me.
constexpr uint32_t ITEM_UNSELECT_ME = 6;
constexpr uint32_t ITEM_SELECT_ME = 7;
// What the list tells an item: no longer selected, selected.
constexpr uint32_t ITEM_DESELECT = 70;
constexpr uint32_t ITEM_SELECT = 71;
// FrGetRelative's first and last in the child order.
constexpr uint32_t REL_FIRST = 1;
constexpr uint32_t REL_LAST = 3;

struct CState {
    bool    hasSelection = false;
    int32_t childId = 0;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

void Deselect(FrameId list, CState & state) {
    if (!state.hasSelection)
        return;
    state.hasSelection = false;
    // An item destroyed other than through commands 70 and 72 is missing here: a caller error.
    const FrameId item = FrGetChild(list, uint32_t(state.childId));
    ASSERT(item);
    FrSendMessage(item, ITEM_DESELECT, 0, 0);
    FrNotifyParent(list, CTL_FRAME_LIST_DESELECTED, uint32_t(state.childId), 0);
}

void Select(FrameId list, CState & state, int32_t childId) {
    if (state.hasSelection && state.childId == childId)
        return;
    const FrameId item = FrGetChild(list, uint32_t(childId));
    ASSERT(item);
    ASSERT(FrIsVisible(item));
    Deselect(list, state);
    state.hasSelection = true;
    state.childId = childId;
    FrSendMessage(item, ITEM_SELECT, 0, 0);
    FrNotifyParent(list, CTL_FRAME_LIST_SELECTED, uint32_t(childId), 0);
}

// The selected item is going away: the next shown item after it takes the selection, else the
// nearest shown one before it; without the style, or with none shown, the selection is cleared.
void MoveOff(const FrameMsg * msg, CState & state) {
    const FrameId list = msg->frame;
    if (msg->style & CTL_FRAME_LIST_SEL_MOVES) {
        for (const uint32_t mode : {CTL_FIND_NEXT, CTL_FIND_PREVIOUS}) {
            int32_t found = 0;
            FrameId item = 0;
            CtlFrameListFindShownItem(list, mode, state.childId, &item, &found);
            if (item) {
                Select(list, state, found);
                return;
            }
        }
    }
    Deselect(list, state);
}

bool IsSelected(const CState & state, int32_t childId) {
    return state.hasSelection && state.childId == childId;
}

// True when the notification was the list's own to consume.
bool ChildNotify(const FrameMsg * msg, const FrNotify & notify) {
    CState & state = StateOf(msg);
    if (notify.code == ITEM_UNSELECT_ME) {
        if (IsSelected(state, int32_t(notify.childId)))
            MoveOff(msg, state);
        return true;
    }
    if (notify.code == ITEM_SELECT_ME) {
        Select(msg->frame, state, int32_t(notify.childId));
        return true;
    }
    return false;
}

} // namespace
} // namespace ICtlFrameListSel

void CtlFrameListSelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlFrameListSel;
    const FrameId list = msg->frame;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlFrameListProc;
        return;
    case FR_MSG_CREATE:
        CtlStateCreate<CState>(msg);
        break;
    case FR_MSG_DESTROY:
        CtlStateDestroy<CState>(msg);
        break;
    case FR_MSG_CHILD_NOTIFY:
        if (ChildNotify(msg, *reinterpret_cast<const FrNotify *>(data)))
            return;
        break;
    case CTL_FRAME_LIST_CLEAR:
        Deselect(list, StateOf(msg));
        break;
    case CTL_FRAME_LIST_ADD: {
        FrDefaultProc(msg, data, result);
        const FrameId first = FrGetRelative(list, REL_FIRST, 0);
        if ((msg->style & CTL_FRAME_LIST_SEL_FIRST) && first && first == FrGetRelative(list, REL_LAST, 0))
            Select(list, StateOf(msg), reinterpret_cast<const CtlChildDesc *>(data)->childId);
        return;
    }
    case CTL_FRAME_LIST_REMOVE: {
        CState & state = StateOf(msg);
        if (IsSelected(state, int32_t(data)))
            MoveOff(msg, state);
        break;
    }
    case CTL_FRAME_LIST_SHOW: {
        CState &     state = StateOf(msg);
        const auto * show = reinterpret_cast<const CtlFrameListShow *>(data);
        ASSERT(show);
        if (!show->show && IsSelected(state, show->childId))
            MoveOff(msg, state);
        break;
    }
    case CTL_FRAME_LIST_CLEAR_SEL:
        Deselect(list, StateOf(msg));
        return;
    case CTL_FRAME_LIST_GET_SEL: {
        ASSERT(result);
        const CState & state = StateOf(msg);
        *reinterpret_cast<CtlFrameListSel *>(result) = {state.hasSelection ? 1 : 0, state.childId};
        return;
    }
    case CTL_FRAME_LIST_SET_SEL:
        Select(list, StateOf(msg), int32_t(data));
        return;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}

void CtlFrameListClearSelection(FrameId list) {
    FrSendMessage(list, CTL_FRAME_LIST_CLEAR_SEL, 0, 0);
}

int32_t CtlFrameListGetSelection(FrameId list, int32_t * childId) {
    ASSERT(childId);
    CtlFrameListSel selection{0, 0};
    FrSendMessage(list, CTL_FRAME_LIST_GET_SEL, 0, reinterpret_cast<uintptr_t>(&selection));
    *childId = selection.childId;
    return selection.hasSelection;
}

void CtlFrameListSetSelection(FrameId list, int32_t childId) {
    FrSendMessage(list, CTL_FRAME_LIST_SET_SEL, uintptr_t(uint32_t(childId)), 0);
}
