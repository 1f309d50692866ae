// The character action button and its menu: opened and closed by presses, chosen from by a drag
// and release or a click on an entry.
#include "Ui/Game/Hud/GmCharAction.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Text/UiCtlTip.h"

#include <algorithm>

namespace IGmCharAction {
namespace {

constexpr uint32_t STYLE_EXTRA = CTL_BTN_CHECK_BOX | CTL_BTN_CLICK_ON_PRESS | CTL_BTN_SKINNED;
constexpr uint32_t MENU_CHILD = 0, MENU_STYLE = CTL_FRAME_LIST_WIDEST | FR_STYLE_POPUP | FR_STYLE_DISMISSABLE;
// One past the last action, 5, so it can never be mistaken for an entry.
constexpr uint32_t NONE = GM_CHAR_ACTIONS;
// Six actions give 64 - 1 = 63, that is bits 0 to 5.
constexpr uint32_t ALL_ACTIONS = (1u << GM_CHAR_ACTIONS) - 1;
// Compared with a squared distance, which saves the root: a move of (3, 2) gives 13 and is still a
// click, while (4, 0) gives 16 and starts a drag.
constexpr float    DRAG_SQUARED = 4 * 4;
constexpr uint32_t ITEM_CHOSEN = 6;
constexpr uint32_t LEFT_HELD = 1;

// The button's state, owned through the procedure's param from create to destroy. Whether the menu
// is open is not stored here: Menu finds the child or returns 0.
struct CButton {
    FrameId  frame = 0;
    uint32_t highlighted = NONE;
    uint32_t mask = 0;
    Vec2     press{};
    bool     dragging = false;
    wchar_t  name[GM_CHAR_ACTION_NAME_UNITS + 1]{};
};

CButton & Get(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CButton *>(*msg->param);
}

// The data points to a word that holds the GmCharActionData pointer, which may be null; the mask
// then stays 0 and no menu opens. The name is copied into the zeroed array, whose extra unit keeps
// a cut name terminated.
void Create(const FrameMsg * msg, uintptr_t data) {
    auto * button = new CButton;
    button->frame = msg->frame;
    if (const auto * given = reinterpret_cast<const GmCharActionData *>(*reinterpret_cast<const uintptr_t *>(data))) {
        button->mask = given->mask & ALL_ACTIONS;
        // A longer name is cut.
        if (given->name)
            for (uint32_t i = 0; i < GM_CHAR_ACTION_NAME_UNITS && given->name[i]; ++i)
                button->name[i] = given->name[i];
    }
    *msg->param = reinterpret_cast<uintptr_t>(button);
}

FrameId Menu(const CButton & button) {
    return FrGetChild(button.frame, MENU_CHILD);
}

void Open(CButton & button) {
    if (!button.mask)
        return;
    const FrameId menu = FrCreate(button.frame, MENU_STYLE, MENU_CHILD, CtlFrameListProc, 0, nullptr);
    FrAttachProc(menu, UiCtlTipProc, 0);
    for (uint32_t action = 0; action < GM_CHAR_ACTIONS; ++action) {
        // A mask of 5, bits 0 and 2, adds the entries 0 and 2 and skips the rest.
        if (!(button.mask & 1u << action))
            continue;
        const GmCharActionItemData item = {action, button.name};
        // The action is passed as the item's number because EntryAt returns an item's child id as
        // the action, and Highlight looks entries up by it.
        CtlFrameListAddItem(menu, 0, int32_t(action), GmCharActionItemProc, reinterpret_cast<uintptr_t>(&item));
    }
    // A new menu has no lit entry. An old value left here would make Highlight return early for
    // that same entry.
    button.highlighted = NONE;
    FrInvalidateLayout(button.frame);
}

// The entry under a point of the button's client space, NONE for none.
uint32_t EntryAt(const CButton & button, Vec2 point) {
    const FrameId menu = Menu(button);
    if (!menu)
        return NONE;
    // The entries' rectangles are compared in the menu's space, so the point has to be carried
    // over from the button's.
    const Vec2 p = FrMapPoint(button.frame, point, menu);
    for (FrameId item = FrGetRelative(menu, 1, 0); item; item = FrGetRelative(menu, 5, item)) {
        Vec2 at{}, size{};
        FrGetRect(item, &at, &size, nullptr, nullptr);
        // The near edges count and the far ones do not: an entry from 0 to 20 holds 19.9 but not
        // 20, so two entries that touch never both match.
        if (p.x >= at.x && p.x < at.x + size.x && p.y >= at.y && p.y < at.y + size.y)
            return FrGetChildId(item);
    }
    return NONE;
}

// Messages go out only when the entry changes, not on every mouse move. NONE just puts out the old
// entry, which is looked up first in case it no longer exists.
void Highlight(CButton & button, uint32_t entry) {
    if (entry == button.highlighted)
        return;
    const FrameId menu = Menu(button);
    if (button.highlighted != NONE)
        if (const FrameId old = FrGetChild(menu, button.highlighted))
            FrSendMessage(old, GM_CHAR_ACTION_HIGHLIGHT, 0, 0);
    if (entry != NONE)
        FrSendMessage(FrGetChild(menu, entry), GM_CHAR_ACTION_HIGHLIGHT, 1, 0);
    button.highlighted = entry;
}

void Choose(CButton & button, uint32_t entry) {
    FrNotifyParent(button.frame, GM_CHAR_ACTION_CHOSEN, entry, 0);
}

void MouseDown(CButton & button, const FrMouseRecord & mouse) {
    if (mouse.button != 0)
        return;
    // A press with the menu open closes it. Its destruction comes back through ChildNotify, which
    // clears the check.
    if (const FrameId menu = Menu(button))
        FrDestroy(menu);
    else
        Open(button);
    // Each left press starts a new gesture from its own point; without the reset, a drag left
    // unfinished would carry over into it.
    button.press = {mouse.x, mouse.y};
    button.dragging = false;
}

void MouseMove(CButton & button, const FrMouseRecord & mouse) {
    if (!(mouse.pressed & LEFT_HELD) || !Menu(button))
        return;
    // Once the pointer has gone 4 units from the press, the gesture stays a drag until release,
    // even if it comes back.
    if (!button.dragging) {
        const float dx = mouse.x - button.press.x, dy = mouse.y - button.press.y;
        if (dx * dx + dy * dy < DRAG_SQUARED)
            return;
        button.dragging = true;
    }
    Highlight(button, EntryAt(button, {mouse.x, mouse.y}));
}

// A release without a drag does nothing, which leaves the menu open for a click on an entry. A
// drag released outside the entries chooses nothing either.
void MouseUp(CButton & button, const FrMouseRecord & mouse) {
    if (mouse.button != 0 || !button.dragging)
        return;
    button.dragging = false;
    const uint32_t entry = EntryAt(button, {mouse.x, mouse.y});
    if (entry != NONE)
        Choose(button, entry);
}

void ChildNotify(CButton & button, const FrNotify & notify) {
    if (notify.childId != MENU_CHILD)
        return;
    // Clears the check however the menu came to be destroyed, by a press, by a choice or by being
    // dismissed.
    if (notify.code == FR_NOTIFY_DESTROYED) {
        FrSendMessage(button.frame, CTL_BTN_SET_CHECK, 0, 0);
        return;
    }
    const auto * item = reinterpret_cast<const FrNotify *>(notify.data);
    if (notify.code == CTL_FRAME_LIST_ITEM_NOTIFY && item && item->code == ITEM_CHOSEN) {
        // Copied out before the menu is destroyed, as the notification comes from one of its
        // entries and may not outlive it.
        const uint32_t entry = item->childId;
        FrDestroy(Menu(button));
        Choose(button, entry);
    }
}

void Layout(const CButton & button) {
    if (const FrameId menu = Menu(button)) {
        const Vec2 size = FrMeasure(menu, {0, 0});
        // Offset by the menu's whole height: one 120 high is put at y = -120 and ends at the
        // button's edge at 0.
        FrSetPosition(menu, {0, -size.y}, size);
    }
}

} // namespace
} // namespace IGmCharAction

void GmCharActionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmCharAction;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        precreate.baseProc = UiCtlBtnProc;
        // A button without a caption: the creation data is the menu's.
        precreate.baseParam = 0;
        *precreate.style |= STYLE_EXTRA | (precreate.param ? 0 : FR_STYLE_DISABLED);
        return;
    }
    case FR_MSG_CREATE: Create(msg, data); break;
    case FR_MSG_DESTROY:
        delete &Get(msg);
        *msg->param = 0;
        break;
    case FR_MSG_MOUSE_DOWN:
        // The check box's own press first: it is checked exactly while the menu is open.
        FrDefaultProc(msg, data, result);
        MouseDown(Get(msg), *reinterpret_cast<const FrMouseRecord *>(data));
        return;
    case FR_MSG_MOUSE_MOVE: MouseMove(Get(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MOUSE_UP: MouseUp(Get(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(Get(msg), *reinterpret_cast<const FrNotify *>(data)); return;
    case FR_MSG_LAYOUT: Layout(Get(msg)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
