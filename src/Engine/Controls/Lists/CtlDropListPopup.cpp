// The drop list's pop-up: opening, closing and placing it, the hover that follows the pointer,
// the mouse on the field, the navigation keys and the typed search.
#include "Engine/Controls/Lists/CtlDropListInt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

#include <algorithm>

namespace ICtlDropList {
namespace {

// Creates the pop-up as child 0 of the drop list, fills it with one row per item, and turns mouse
// and key input into selection changes. Row numbers equal item indexes, which the hit tests and
// select messages rely on. Input on the field arrives through Key and the mouse functions, input
// on the pop-up through PopupInputProc. A user's choice ends in Choose, which notifies the parent
// and may thereby lose the list, so it comes last or is followed by a validity check.
constexpr uint32_t POPUP_STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_POPUP | FR_STYLE_DISMISSABLE;
constexpr uint32_t POPUP_ARGB = 0xff000000;
constexpr uint32_t KEY_ESCAPE = 9, KEY_ENTER = 20, KEY_SPACE = 21, KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30,
                   KEY_UP = 31, KEY_PAD_ENTER = 105;
constexpr uint32_t TYPED_TIMER = 0;
constexpr float    TYPED_SECONDS = 1.0f;

// With no answer the record stays zeroed: a null procedure selects PopupProc, and zero offsets put
// the pop-up flush with the field.
CtlDropListPopupSpec Spec(FrameId list) {
    CtlDropListPopupSpec spec{};
    FrSendMessage(list, CTL_DROP_LIST_GET_POPUP, 0, reinterpret_cast<uintptr_t>(&spec));
    return spec;
}

// The engine's pop-up: a list control on black.
void PopupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlListProc; return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == 0) {
            CtlDrawSolid(msg->frame, record.rect, POPUP_ARGB, record.layer, record.model);
            return;
        }
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

int32_t RowAt(FrameId popup, Vec2 point) {
    // The row starts at -1, so a test that finds nothing, or is not answered, reads as no row.
    CtlListHit hit{point.x, point.y, -1, -1};
    FrSendMessage(popup, CTL_LIST_HIT_TEST, reinterpret_cast<uintptr_t>(&hit), 0);
    return hit.row;
}

// Attached to the pop-up: the row under the pointer is selected while no button is held, and
// Enter, which the pop-up claims ahead of a default button, closes it as the drop list's own key.
void PopupInputProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_KEY_ACTION) {
        const uint32_t key = reinterpret_cast<const FrKeyRecord *>(data)->action;
        if (key == KEY_ENTER || key == KEY_PAD_ENTER) {
            // The pop-up's parent is the drop list. Closing keeps the selection already made.
            Close(FrGetParent(msg->frame));
            return;
        }
    }
    if (msg->message == FR_MSG_MOUSE_MOVE) {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        // With a button held, the drop list's own MouseMove does the following instead.
        if (mouse.pressed == 0) {
            const int32_t row = RowAt(msg->frame, {mouse.x, mouse.y});
            if (row >= 0)
                FrSendMessage(msg->frame, CTL_LIST_SELECT, uintptr_t(row), 0);
        }
    }
    FrDefaultProc(msg, data, result);
}

void OpenNotifying(FrameId list, CtlDropListState & state) {
    Open(list, state);
    // Sent last, because the parent may do anything to the list in answer; callers must not use
    // the state afterwards.
    FrNotifyParent(list, CTL_DROP_LIST_NOTIFY_OPENED, 0, 0);
}

// Letters gather in the buffer and the first item whose text starts with them is chosen. After "b"
// then "e", two units are compared, so "Bear" can match where "Bird" cannot. Letters past the 32nd
// are dropped.
void TypedSearch(FrameId list, CtlDropListState & state, uint32_t key) {
    if (state.typedLength < CtlDropListState::TYPED_MAX)
        state.typed[state.typedLength++] = key == KEY_SPACE ? L' ' : wchar_t(key);
    // Without a match the present selection is chosen again, which Choose ignores.
    int32_t found = state.selected;
    for (int32_t i = 0; i < state.Count(); ++i) {
        wchar_t text[CtlDropListState::TYPED_MAX + 1];
        CtlDropListGetItemText(list, i, CtlDropListState::TYPED_MAX + 1, text);
        if (StrCmpIW(text, state.typed, state.typedLength) == 0) {
            found = i;
            break;
        }
    }
    // Each key restarts the second of waiting. The timer is set before Choose, whose notification
    // may destroy the list.
    FrKillTimer(list, TYPED_TIMER);
    FrSetTimer(list, TYPED_TIMER, TYPED_SECONDS);
    Choose(list, state, found);
}

} // namespace

void Open(FrameId list, CtlDropListState & state) {
    ASSERT(!Popup(list));
    const CtlDropListPopupSpec spec = Spec(list);
    const FrameId popup = FrCreate(list, POPUP_STYLE, 0, spec.proc ? spec.proc : PopupProc, 0, nullptr);
    FrAttachProc(popup, PopupInputProc, 0);
    // While it is open, Enter closes the list and does not reach the page's default button.
    for (uint32_t key : {KEY_ENTER, KEY_PAD_ENTER})
        FrRegisterKeyAction(popup, key, FR_KEY_FIRST);
    const uint32_t textFlag = FrTestStyle(list, CTL_DROP_LIST_TEXT_FLAG) ? CTL_LIST_CELL_TEXT_FLAG : 0;
    // Rows go in by item order, undecoded and disabled items included, so that row n is item n.
    for (const std::unique_ptr<CtlDropListItem> & item : state.items) {
        CtlListCellDesc cell{};
        cell.mask = CTL_LIST_MASK_FLAGS | CTL_LIST_MASK_TEXT;
        cell.text = item->text.data();
        cell.flags = textFlag | (item->enabled ? 0 : CTL_LIST_CELL_DISABLED);
        FrSendMessage(popup, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(&cell), 0);
    }
    if (state.IsItem(state.selected))
        FrSendMessage(popup, CTL_LIST_SELECT, uintptr_t(state.selected), 0);
}

void Close(FrameId list) {
    // The key filter goes with the pop-up's destruction.
    if (const FrameId popup = Popup(list))
        FrDestroy(popup);
}

// Runs in the layout pass and asks for the spec again each time. y grows upwards, so the place
// below the field is its lower edge minus the pop-up's height.
void PlacePopup(FrameId list, const CtlDropListState & state, const FrLayoutRecord & record) {
    const FrameId popup = Popup(list);
    if (!popup)
        return;
    const CtlDropListPopupSpec spec = Spec(list);
    const FrRect & r = record.frame;
    const float height = FrMeasure(popup, {r.x1 - r.x0, state.popupHeight}).y;
    Vec2 position{r.x0 + spec.leftInset, r.y0 - height + spec.offsetBelow};
    // Off the bottom of the screen the pop-up goes above the field.
    if (FrMapPoint(list, position, 0).y < 0)
        position.y = r.y1 + spec.offsetAbove;
    // The right edge ends up rightExtension beyond the field's: for a width of 200, an inset of 4
    // and an extension of 10, the pop-up is 206 wide.
    FrSetPosition(popup, position, {r.x1 - r.x0 - spec.leftInset + spec.rightExtension, height});
}

int32_t PopupRowAt(FrameId list, Vec2 point) {
    const FrameId popup = Popup(list);
    return popup ? RowAt(popup, FrMapPoint(list, point, popup)) : -1;
}

// Returns false for keys it leaves to others. The arrows that reach the end move the selection
// even though the pop-up shows it, since Choose updates both.
bool Key(const FrameMsg * msg, CtlDropListState & state, uint32_t key) {
    const FrameId list = msg->frame;
    const bool open = Popup(list) != 0;
    int32_t index = state.selected;
    switch (key) {
    case KEY_ESCAPE:
    case KEY_ENTER:
    case KEY_PAD_ENTER:
        if (!open)
            return false;
        Close(list);
        return true;
    case KEY_DOWN:
    case KEY_RIGHT:
        if (!open) {
            OpenNotifying(list, state);
            return true;
        }
        if (state.Count() > 0)
            index = std::min(state.selected + 1, state.Count() - 1);
        break;
    case KEY_LEFT:
    case KEY_UP:
        if (!open)
            return false;
        if (state.Count() > 0)
            index = state.selected == -1 ? state.Count() - 1 : std::max(state.selected - 1, 0);
        break;
    default:
        // Without the keyboard style, or with the pop-up closed, letters are not used.
        if (!open || !(msg->style & CTL_DROP_LIST_KEYBOARD))
            return false;
        TypedSearch(list, state, key);
        return true;
    }
    Choose(list, state, index);
    return true;
}

void MouseDown(const FrameMsg * msg, CtlDropListState & state, const FrMouseRecord & mouse) {
    if (mouse.button != 0)
        return;
    if (Popup(msg->frame))
        Close(msg->frame);
    else
        OpenNotifying(msg->frame, state);
}

// Follows a drag that began on the field: the points are in the field's space, and PopupRowAt maps
// them to the pop-up's.
void MouseMove(FrameId list, const FrMouseRecord & mouse) {
    if (!(mouse.pressed & 1))
        return;
    const int32_t row = PopupRowAt(list, {mouse.x, mouse.y});
    if (row >= 0)
        FrSendMessage(Popup(list), CTL_LIST_SELECT, uintptr_t(row), 0);
}

void MouseUp(FrameId list, CtlDropListState & state, const FrMouseRecord & mouse) {
    if (mouse.button != 0 || !Popup(list))
        return;
    // The release of the click that opened the pop-up hits no row: it stays open.
    const int32_t row = PopupRowAt(list, {mouse.x, mouse.y});
    if (row < 0)
        return;
    // Choose may cost the list its life through the parent, hence the check before closing.
    Choose(list, state, row);
    if (FrIsValid(list))
        Close(list);
}

} // namespace ICtlDropList
