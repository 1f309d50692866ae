// The drop-down menu: opens an empty list on the opener's request and lets the parent fill it,
// closes it on a second request, a choice or being disabled.
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Ui/Controls/Text/UiCtlTip.h"

namespace IUiCtlDropMenu {
namespace {

// Requests come up from the opener and the list as child notifications, and commands come down
// from the parent. Opening creates the list and then sends the parent UI_DROP_MENU_FILL, which it
// answers with the add commands. A clicked entry reaches Chosen wrapped in the list's own
// notification; its value is read, the list destroyed and the parent told. However the list ends,
// its destroyed notification leads to ListGone, which resets the opener. The state kept between
// messages is the list child's existence and the mark in the opener's user data.
constexpr uint32_t OPENER_STYLE = FR_STYLE_FILL;
constexpr uint32_t LIST_STYLE = 0x4028;  // widest item's width, popup, dismissable
constexpr uint32_t LIST_PLACEMENT = FR_PLACE_LEFT | FR_PLACE_TOP;

// Set on the opener from the list's end until the next UI update: the click that closed the list
// must not open it again.
constexpr uintptr_t JUST_CLOSED = 1;

FrameId Opener(FrameId menu) {
    return FrGetChild(menu, UI_DROP_MENU_OPENER);
}

FrameId List(FrameId menu) {
    return FrGetChild(menu, UI_DROP_MENU_LIST);
}

// Does nothing when no list is open. The opener is not reset here but in ListGone, when the
// destruction is reported.
void CloseList(FrameId menu) {
    if (const FrameId list = List(menu))
        FrDestroy(list);
}

void Open(FrameId menu) {
    const FrameId opener = Opener(menu);
    if (FrGetUserData(opener) == JUST_CLOSED) {
        // The refused opener hears the same command as on a close, so that it does not stay
        // pressed with no list open.
        FrSendMessage(opener, UI_DROP_MENU_OPENER_SET_PRESSED, 0, 0);
        return;
    }
    ASSERT(!List(menu));
    // The list has to exist before the parent is notified below, because the add commands find it
    // by its child id.
    const FrameId list = FrCreate(menu, LIST_STYLE, UI_DROP_MENU_LIST, CtlFrameListProc, 0, nullptr);
    FrAttachProc(list, UiCtlTipProc, 0);
    FrSetPlacement(list, {0, 0}, {0, 0}, LIST_PLACEMENT);
    FrNotifyParent(menu, UI_DROP_MENU_FILL, 0, 0);
}

void ListGone(FrameId menu) {
    const FrameId opener = Opener(menu);
    // While the menu itself is being destroyed there is no opener worth resetting, and it may
    // already be gone.
    if (FrIsDestroying(menu) || !opener)
        return;
    FrSetUserData(opener, JUST_CLOSED);
    // The update handler clears the mark; without this subscription the opener would go on being
    // refused.
    FrSubscribeMessage(menu, FR_MSG_UPDATE);
    FrSendMessage(opener, UI_DROP_MENU_OPENER_SET_PRESSED, 0, 0);
}

void Chosen(FrameId menu, const FrNotify & item) {
    if (item.code != UI_DROP_MENU_ENTRY_CLICKED)
        return;
    // Read before CloseList, because the entry belongs to the list that is about to be destroyed.
    const uint32_t value = uint32_t(FrGetUserData(item.frame));
    CloseList(menu);
    FrNotifyParent(menu, UI_DROP_MENU_CHOSEN, value, 0);
}

void ChildNotify(FrameId menu, const FrNotify & notify) {
    // The child id must be checked before the code, since the numbers overlap: 6 from the opener
    // asks to close, while 6 from an entry, nested in the list's notification, means clicked.
    if (notify.childId == UI_DROP_MENU_OPENER) {
        if (notify.code == UI_DROP_MENU_OPENER_OPEN)
            Open(menu);
        else if (notify.code == UI_DROP_MENU_OPENER_CLOSE)
            CloseList(menu);
    } else if (notify.childId == UI_DROP_MENU_LIST) {
        if (notify.code == FR_NOTIFY_DESTROYED)
            ListGone(menu);
        else if (notify.code == CTL_FRAME_LIST_ITEM_NOTIFY && notify.data)
            Chosen(menu, *reinterpret_cast<const FrNotify *>(notify.data));
    }
}

void AddEntry(FrameId menu, const UiDropMenuEntryDef * def, bool enabled) {
    const FrameId list = List(menu);
    ASSERT(list && def);
    if (!list || !def)
        return;
    // A custom procedure has to notify with UI_DROP_MENU_ENTRY_CLICKED and leave the frame's user
    // data alone, as Chosen relies on both.
    const FrameProc proc = def->look.proc ? def->look.proc : UiCtlDropMenuEntryProc;
    const FrameId entry = CtlFrameListAddItem(list, 0, UI_DROP_MENU_ITEM_ENTRY, proc,
                                              reinterpret_cast<uintptr_t>(&def->look));
    FrSetUserData(entry, def->value);
    // Disabled only after creation, when the entry's text and icon children exist to take the
    // disabled look.
    if (!enabled)
        FrEnable(entry, 0);
}

void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    const FrameId menu = msg->frame;
    switch (msg->message) {
    case UI_DROP_MENU_ADD:
    case UI_DROP_MENU_ADD_DISABLED:
        AddEntry(menu, reinterpret_cast<const UiDropMenuEntryDef *>(data), msg->message == UI_DROP_MENU_ADD);
        break;
    case UI_DROP_MENU_ADD_SEPARATOR: {
        const FrameId list = List(menu);
        ASSERT(list);
        const auto proc = reinterpret_cast<FrameProc>(data);
        if (list)
            CtlFrameListAddItem(list, 0, UI_DROP_MENU_ITEM_SEPARATOR, proc ? proc : UiCtlDividerProc, 0);
        break;
    }
    case UI_DROP_MENU_GET_OPENER:
        ASSERT(result);
        *reinterpret_cast<FrameId *>(result) = Opener(menu);
        break;
    case UI_DROP_MENU_REFILL:
        // Clearing keeps the list frame, so the opener stays as it is and no mark is set. A closed
        // menu ignores the command, as its next opening asks for entries anyway.
        if (const FrameId list = List(menu)) {
            FrSendMessage(list, CTL_FRAME_LIST_CLEAR, 0, 0);
            FrNotifyParent(menu, UI_DROP_MENU_FILL, 0, 0);
        }
        break;
    case UI_DROP_MENU_TO_OPENER: FrSendMessage(Opener(menu), UI_DROP_MENU_OPENER_SET, data, 0); break;
    default: break;
    }
}

} // namespace
} // namespace IUiCtlDropMenu

void UiCtlDropMenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDropMenu;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        // The data points to the creation parameter, which is itself a pointer, hence the double
        // indirection.
        const auto * opener = *reinterpret_cast<const UiDropMenuOpener * const *>(data);
        ASSERT(opener);
        if (opener)
            FrCreate(msg->frame, OPENER_STYLE, UI_DROP_MENU_OPENER, opener->proc, opener->param, nullptr);
        return;
    }
    case FR_MSG_ENABLE:
        // A disabled menu must not keep an open list; the opener then follows the menu's state
        // either way.
        if (!data)
            CloseList(msg->frame);
        FrEnable(Opener(msg->frame), data != 0);
        return;
    // The menu is as large as its opener; the list does not count.
    case FR_MSG_MEASURE: {
        const FrMeasureRecord & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = FrMeasure(Opener(msg->frame), {record.width, record.height});
        return;
    }
    // Runs once per closing: it lifts the mark, then unsubscribes until ListGone subscribes again.
    case FR_MSG_UPDATE:
        FrSetUserData(Opener(msg->frame), 0);
        FrUnsubscribeMessage(msg->frame, FR_MSG_UPDATE);
        return;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(msg->frame, *reinterpret_cast<const FrNotify *>(data)); return;
    default:
        // The range test relies on the commands being numbered without gaps from 70 to 75; one
        // added outside it would never reach Command.
        if (msg->message >= UI_DROP_MENU_ADD && msg->message <= UI_DROP_MENU_TO_OPENER)
            Command(msg, data, result);
        return;
    }
}
