// The list control's input: hit tests over the drawn rows, presses, releases, hover reports,
// the wheel, navigation keys, drags and the scroll bar's requests.
#include "Engine/Controls/Lists/CtlListInt.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <string>

namespace ICtlList {
namespace {

// Compared with the whole `pressed` mask, so a press made while another button is held does not
// match.
constexpr uint32_t LEFT_ALONE = 1;
constexpr uint32_t KEY_RIGHT = 30, KEY_DOWN = 28, KEY_LEFT = 29, KEY_UP = 31;

// Asked again after a notification, because the parent may destroy the list while handling it. A
// list whose destruction has begun already counts as gone.
bool Alive(FrameId list) {
    return FrIsValid(list) && !FrIsDestroying(list);
}

// The child ids from the list up to the root, "3.0.1".
std::string ChildIds(FrameId list) {
    std::string ids;
    // The loop ends at the frame without a parent, so the root's own id is left out and the list's
    // id comes first.
    for (FrameId frame = list; frame && FrGetParent(frame); frame = FrGetParent(frame)) {
        if (!ids.empty())
            ids += '.';
        ids += std::to_string(FrGetChildId(frame));
    }
    return ids;
}

// Both ranges are half open, so a point on the edge shared by two columns belongs to the right one
// only. Positions come from the last draw, and the height tested is `hitHeight`, not the measured
// height.
int32_t HitColumn(const CState & state, int32_t row, Vec2 p) {
    for (int32_t column = 0; column < state.Columns(); ++column) {
        const CCell & cell = state.Cell(row, column);
        if (cell.position.x <= p.x && p.x < cell.position.x + state.ColumnWidth(column) && cell.position.y <= p.y &&
            p.y < cell.position.y + cell.hitHeight)
            return column;
    }
    return -1;
}

Vec2 Relative(const CState & state, CtlListCellRef cell, Vec2 point) {
    // Row -1 means no cell was hit, and indexing the rows with it would read outside the vector.
    if (cell.row < 0)
        return {0, 0};
    const Vec2 corner = state.Cell(cell.row, cell.column).position;
    return {point.x - corner.x, point.y - corner.y};
}

// Looks the cell up without a check, so the caller must have tested the row first. The record
// lives on this stack frame and its address is good only during the call.
void NotifyHover(CState & state, uint32_t code, CtlListCellRef cell, Vec2 point) {
    CtlListHover record{cell.row, cell.column, state.Cell(cell.row, cell.column).value, ToParent(state.frame, point),
                        Relative(state, cell, point)};
    FrNotifyParent(state.frame, code, 0, reinterpret_cast<uintptr_t>(&record));
}

// Selection comes first and the press report second, so the parent hears of a press on a row that
// is already selected. A miss or a disabled cell does neither.
void Press(CState & state, const FrMouseRecord & mouse) {
    const Vec2 point{mouse.x, mouse.y};
    const CtlListCellRef cell = HitTest(state, point);
    if (cell.row < 0 || (state.Cell(cell.row, cell.column).flags & CTL_LIST_CELL_DISABLED))
        return;
    Select(state, cell.row, true);
    // The parent may have changed the rows, or destroyed the list, while it heard of the selection.
    if (!Alive(state.frame) || !state.IsRow(cell.row))
        return;
    // A double click sends its own code in place of the press report, and does so even with other
    // buttons held.
    if (mouse.button == 0 && mouse.doubleClick) {
        CtlListCellPoint record{cell.row, cell.column, ToParent(state.frame, point)};
        FrNotifyParent(state.frame, CTL_LIST_NOTIFY_DOUBLE_CLICK, 0, reinterpret_cast<uintptr_t>(&record));
    } else if (mouse.pressed == LEFT_ALONE) {
        // The cell is looked up again here, not kept from before `Select`, since the parent may
        // have replaced the rows in between and left an old reference dangling.
        const CCell & c = state.Cell(cell.row, cell.column);
        CtlListPress record{cell.row, cell.column, c.value, ToParent(state.frame, point), Relative(state, cell, point),
                            state.ColumnWidth(cell.column), c.hitHeight, mouse.pressed, mouse.modifiers};
        FrNotifyParent(state.frame, CTL_LIST_NOTIFY_PRESS, 0, reinterpret_cast<uintptr_t>(&record));
    }
}

// The release goes to the list itself as a message, without a hit test: the record carries row -1
// and the point in the list's own space. With nothing selected, no message goes out.
void Release(CState & state, const FrMouseRecord & mouse) {
    if (state.selected == -1 || (mouse.button != 0 && mouse.button != 2))
        return;
    const CtlListRowPoint record{-1, 0, {mouse.x, mouse.y}};
    FrSendMessage(state.frame, mouse.button == 0 ? CTL_LIST_RELEASED : CTL_LIST_RIGHT_RELEASED,
                  reinterpret_cast<uintptr_t>(&record), 0);
}

void Key(CState & state, uint32_t key) {
    // Starting from the current selection means that a search that finds nothing, or a key that is
    // no arrow, passes the same row to `Select` again.
    int32_t row = state.selected;
    if (key == KEY_DOWN || key == KEY_RIGHT) {
        // Disabled rows are skipped: with row 2 selected and row 3 disabled, down lands on row 4.
        // With no selection (-1) the search starts at row 0.
        for (int32_t r = state.selected + 1; r < state.Rows(); ++r) {
            if (state.RowSelectable(r)) {
                row = r;
                break;
            }
        }
    } else if (key == KEY_UP || key == KEY_LEFT) {
        // With no selection the search starts at the last row, `Rows() - 1`; from row 0 it starts
        // at -1 and ends at once.
        for (int32_t r = (state.selected == -1 ? state.Rows() : state.selected) - 1; r >= 0; --r) {
            if (state.RowSelectable(r)) {
                row = r;
                break;
            }
        }
    }
    Select(state, row, true);
}

// A drag is reported even when it is over no cell, with row -1 and value 0. The value is that of
// the row's column 0, whichever column was hit, and the framework's own drag record is passed
// along.
void Drag(CState & state, uint32_t code, float x, float y, const void * drag) {
    const Vec2 point{x, y};
    const CtlListCellRef cell = HitTest(state, point);
    CtlListDrag record{cell.row, cell.row >= 0 ? state.Cell(cell.row, 0).value : 0, ToParent(state.frame, point),
                       Relative(state, cell, point), drag};
    FrNotifyParent(state.frame, code, 0, reinterpret_cast<uintptr_t>(&record));
}

void BarRequest(CState & state, const FrNotify & notify) {
    // On a bottom-up list the bar's forward direction lowers the top row. `SetTop` clamps, so the
    // sums below may run past either end.
    const int32_t d = (state.style & CTL_LIST_BOTTOM_UP) ? -1 : 1;
    const int32_t top = state.top, drawn = state.drawnRows;
    switch (notify.code) {
    case CTL_SCROLL_NOTIFY_LINE_FORWARD: SetTop(state, top + d); break;
    case CTL_SCROLL_NOTIFY_LINE_BACK: SetTop(state, top - d); break;
    // A page forward keeps the last drawn row in view; a page back goes one row further.
    case CTL_SCROLL_NOTIFY_PAGE_FORWARD: SetTop(state, top + d * (drawn - 1)); break;
    // With top 20 and 10 drawn rows, a page back asks for 9 and a page forward for 29; a bottom-up
    // list gets 31 and 11.
    case CTL_SCROLL_NOTIFY_PAGE_BACK: SetTop(state, top - d * (drawn + 1)); break;
    case CTL_SCROLL_NOTIFY_POS: {
        const int32_t value = int32_t(notify.value);
        // A bottom-up list mirrors the bar's value: with 100 rows and 10 drawn, value 0 gives top
        // 90 and value 90 gives top 0.
        SetTop(state, (state.style & CTL_LIST_BOTTOM_UP) ? state.Rows() - drawn - value : value);
        break;
    }
    default: break;
    }
}

} // namespace

// A list without a parent gets its point back unchanged.
Vec2 ToParent(FrameId list, Vec2 point) {
    const FrameId parent = FrGetParent(list);
    return parent ? FrMapPoint(list, point, parent) : point;
}

CtlListCellRef HitTest(const CState & state, Vec2 point) {
    // Before a draw, or after `SetTop` has reset the count, the stored cell positions do not
    // describe the screen, so nothing can be hit.
    if (state.drawnRows == 0)
        return {-1, -1};
    const int32_t header = state.Header();
    const int32_t data = state.drawnRows - header;
    // The loop below indexes rows up to this sum, so code that removes rows must also bring `top`
    // and `drawnRows` into line before the next hit test; otherwise this stops the program.
    if (state.FirstShown() + data > state.Rows()) {
        LogPrintA(LOG_LEVEL_ERROR, "Field out of bounds %s", ChildIds(state.frame).c_str());
        FATAL("Field out of bounds");
    }
    // The header is row 0 and stays in view whatever `top` is, so it is tested apart. With a
    // header, top 5 and 11 drawn rows, the loop covers rows 6 to 15.
    if (header) {
        if (const int32_t column = HitColumn(state, 0, point); column >= 0)
            return {0, column};
    }
    for (int32_t row = state.FirstShown(); row < state.FirstShown() + data; ++row) {
        if (const int32_t column = HitColumn(state, row, point); column >= 0)
            return {row, column};
    }
    return {-1, -1};
}

void Hover(CState & state, CtlListCellRef cell, Vec2 point) {
    // Moves inside one cell end here, so the parent hears only of changes.
    if (cell.row == state.hover.row && cell.column == state.hover.column)
        return;
    const CtlListCellRef old = state.hover;
    // Stored before the parent is told, so a nested call made from the notification compares
    // against the new cell. The old row is checked first because it may have been removed since it
    // was entered.
    state.hover = cell;
    if (old.row >= 0 && state.IsRow(old.row))
        NotifyHover(state, CTL_LIST_NOTIFY_LEAVE, old, point);
    // The row is tested after the leave report, as the parent may have changed the rows while
    // handling it.
    if (cell.row >= 0 && Alive(state.frame) && state.IsRow(cell.row))
        NotifyHover(state, CTL_LIST_NOTIFY_ENTER, cell, point);
}

bool Input(const FrameMsg * msg, uintptr_t data) {
    switch (msg->message) {
    case FR_MSG_MOUSE_DOWN: {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        CState & state = StateOf(msg);
        // Kept because the hover message that clears the cell brings no coordinates of its own.
        state.lastPoint = {mouse.x, mouse.y};
        Press(state, mouse);
        return true;
    }
    case FR_MSG_MOUSE_UP: Release(StateOf(msg), *reinterpret_cast<const FrMouseRecord *>(data)); return true;
    case FR_MSG_MOUSE_MOVE: {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        CState & state = StateOf(msg);
        state.lastPoint = {mouse.x, mouse.y};
        // While a button is held the hover cell stays as it was; the first move after the release
        // brings it up to date.
        if (mouse.pressed == 0)
            Hover(state, HitTest(state, state.lastPoint), state.lastPoint);
        return true;
    }
    case FR_MSG_HOVER:
        // Zero data clears the hover cell, which sends the leave report with the last known point.
        // Other hover messages are taken without action.
        if (!data) {
            CState & state = StateOf(msg);
            Hover(state, {-1, -1}, state.lastPoint);
        }
        return true;
    case FR_MSG_MOUSE_WHEEL: {
        CState & state = StateOf(msg);
        const bool back = reinterpret_cast<const FrMouseRecord *>(data)->button > 0;
        // For the wheel, `button` carries the direction. A positive value lowers `top` by one row,
        // or raises it on a bottom-up list.
        const bool up = back != bool(state.style & CTL_LIST_BOTTOM_UP);
        SetTop(state, state.top + (up ? -1 : 1));
        return true;
    }
    case FR_MSG_KEY_ACTION: Key(StateOf(msg), reinterpret_cast<const FrKeyRecord *>(data)->action); return true;
    case FR_MSG_DRAG_END:
    case FR_MSG_DRAG_MOVE: {
        const auto & drag = *reinterpret_cast<const FrDragSourceRecord *>(data);
        const uint32_t code = msg->message == FR_MSG_DRAG_END ? CTL_LIST_NOTIFY_DRAG_END : CTL_LIST_NOTIFY_DRAG_MOVE;
        Drag(StateOf(msg), code, drag.x, drag.y, &drag);
        return true;
    }
    case FR_MSG_DROP:
    case FR_MSG_DRAG_OVER: {
        const auto & drag = *reinterpret_cast<const FrDragTargetRecord *>(data);
        const uint32_t code = msg->message == FR_MSG_DROP ? CTL_LIST_NOTIFY_DROP : CTL_LIST_NOTIFY_DRAG_OVER;
        Drag(StateOf(msg), code, drag.x, drag.y, &drag);
        return true;
    }
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Only the list's own bar is obeyed; notifications from other children are still reported
        // as handled.
        if (notify.frame == Bar(msg->frame))
            BarRequest(StateOf(msg), notify);
        return true;
    }
    default: return false;
    }
}

} // namespace ICtlList
