// The drop list's procedure: items and their texts, the commands, sorting, the field's drawing
// and measure.
#include "Engine/Controls/Lists/CtlDropListInt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace ICtlDropList {
namespace {

// Runs the drop list as a message procedure: CtlDropListProc answers the framework's messages and
// hands the control's own commands to Command, while the functions at the end wrap those commands
// in FrSendMessage. The items live in a CtlDropListState made at FR_MSG_CREATE and gone after
// FR_MSG_DESTROY. Each item's encoded text is submitted under a fresh id and comes back later, or
// inside the same call, as FR_MSG_TEXT_CHANGED; until then the item is left out of sorting,
// measuring and drawing. The selection is an index into the items, so whatever reorders or removes
// them must also put it right.
constexpr uint32_t LAYER_FIELD = 0, LAYER_TEXT = 6;
constexpr uint32_t BUTTON_OPEN_ARGB = 0xff8080ff, BUTTON_ARGB = 0xff404040, FIELD_ARGB = 0xff202020;
constexpr float    BUTTON_MARGIN = 16;

// Id and decoded mark are both set before FrSetText, because the answer may come inside that call:
// TextArrived finds the item by this id and asserts that it is not decoded yet.
void Submit(FrameId list, CtlDropListItem & item) {
    item.textId = CtlListNextTextId();
    item.decodedStart = -1;
    FrSetText(list, reinterpret_cast<const uint16_t *>(item.text.c_str()), item.textId);
}

void Append(FrameId list, CtlDropListState & state, const wchar_t text[], int32_t value, uint32_t enabled) {
    ASSERT(text);
    auto item = std::make_unique<CtlDropListItem>();
    item->text = text;
    item->value = value;
    item->enabled = enabled;
    // The reference outlives the move: the table holds pointers, so neither its growth nor a sort
    // changes the item's own address.
    CtlDropListItem & added = *item;
    state.items.push_back(std::move(item));
    // A cached text arrives inside the call: the item is in the table first.
    Submit(list, added);
}

// Measure depends on the decoded texts, so a change to them needs a new size as well as a redraw.
void Changed(FrameId list) {
    FrInvalidate(list);
    FrContentSizeChanged(list);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    CtlDropListState & state = CtlStateCreate<CtlDropListState>(msg);
    // Steps over each text and its terminator until an empty text. For "A", "BC" and the empty
    // end, the pointer advances by 2, then by 3, and two items are made. A null parameter makes
    // none.
    for (auto * text = reinterpret_cast<const wchar_t *>(param); text && *text; text += std::wcslen(text) + 1)
        Append(msg->frame, state, text, 0, 1);
    // Items given at creation select the first one silently. Items added later by command leave
    // the selection alone, so a list filled that way stays at -1 until something is chosen.
    if (!state.items.empty())
        state.selected = 0;
    // The subscription brings the message on which DisplayChanged has the texts decoded again.
    FrSubscribeMessage(msg->frame, FR_MSG_DISPLAY_CHANGED);
}

// The sort procedure tells when its first item must not come before its second, so the pair goes
// in swapped. With a procedure returning valueA > valueB, items of value 1 and 2 ask whether 2 >
// 1, and the first goes before. Equal items give false with such a strict procedure.
bool Before(CtlDropListSortProc sort, const CtlDropListItem & a, const CtlDropListItem & b) {
    return sort(b.DecodedText(), b.value, a.DecodedText(), a.value) != 0;
}

// Quicksort of the decoded items among their own places (the middle element as the pivot, the
// larger part kept on a stack); items still waiting for their text stay where they are.
void Sort(CtlDropListState & state) {
    ASSERT(state.sort);
    // For items c, waiting, a the places are 0 and 2 and v holds c, a; after sorting, the table
    // reads a, waiting, c. While v owns the items their places in the table are null, so the sort
    // procedure must not reach back into this list.
    std::vector<size_t> places;
    std::vector<std::unique_ptr<CtlDropListItem>> v;
    for (size_t i = 0; i < state.items.size(); ++i) {
        if (state.items[i]->Decoded()) {
            places.push_back(i);
            v.push_back(std::move(state.items[i]));
        }
    }
    // Bounds are inclusive. With no decoded items the first part is 0 to -1, which the inner loop
    // rejects at once.
    std::vector<std::pair<int32_t, int32_t>> stack{{0, int32_t(v.size()) - 1}};
    while (!stack.empty()) {
        auto [lo, hi] = stack.back();
        stack.pop_back();
        while (lo < hi) {
            // The pivot is kept as the item's address, not its place, since the swaps below may
            // move it.
            const CtlDropListItem * pivot = v[size_t((lo + hi) / 2)].get();
            int32_t i = lo, j = hi;
            while (i <= j) {
                // A procedure that is no order cannot run past the part.
                while (i < hi && Before(state.sort, *v[size_t(i)], *pivot))
                    ++i;
                while (j > lo && Before(state.sort, *pivot, *v[size_t(j)]))
                    --j;
                // When i equals j the item is swapped with itself; the two steps are still needed
                // to carry i past j and end the loop.
                if (i <= j)
                    std::swap(v[size_t(i++)], v[size_t(j--)]);
            }
            // Going on with the smaller part keeps the stack logarithmic in the item count. With
            // lo 0, j 6, i 7 and hi 9, the part 0 to 6 is stacked and 7 to 9 is sorted next.
            if (j - lo > hi - i) {
                stack.emplace_back(lo, j);
                lo = i;
            } else {
                stack.emplace_back(i, hi);
                hi = j;
            }
        }
    }
    for (size_t k = 0; k < places.size(); ++k)
        state.items[places[k]] = std::move(v[k]);
}

// The selection stays on its item: found again after the sort, without a notification.
void SortKeepingSelection(CtlDropListState & state) {
    // Remembers the item by address, since its index may change. With no selection this is null
    // and the loop below does not run.
    const CtlDropListItem * selected = state.IsItem(state.selected) ? state.items[size_t(state.selected)].get() : nullptr;
    Sort(state);
    for (int32_t i = 0; selected && i < state.Count(); ++i) {
        if (state.items[size_t(i)].get() == selected)
            state.selected = i;
    }
}

// An id that matches no item, such as one belonging to a cleared item, is ignored.
void TextArrived(FrameId list, CtlDropListState & state, uint32_t textId, const wchar_t text[]) {
    for (const std::unique_ptr<CtlDropListItem> & item : state.items) {
        if (item->textId != textId)
            continue;
        ASSERT(!item->Decoded());
        // The decoded text is put behind the given one in the same string, which keeps the encoded
        // text available for another decoding.
        item->decodedStart = CtlListAppendDecoded(item->text, text);
        if (state.sort)
            SortKeepingSelection(state);
        Changed(list);
        // The walk must end here: after a sort the reference names a place that may hold a
        // different item.
        return;
    }
}

// Items still waiting are passed over because their request is already out. The others go back to
// undecoded with a new id, and TextArrived redraws and remeasures as each text returns.
void DisplayChanged(FrameId list, CtlDropListState & state) {
    for (const std::unique_ptr<CtlDropListItem> & item : state.items) {
        if (!item->Decoded())
            continue;
        // Cuts at the first terminator, dropping the old decoded text: "ab", terminator, "Hello"
        // shrinks from 8 units to 2. Without this the new text would be appended behind the old
        // one.
        item->text.resize(std::wcslen(item->text.c_str()));
        Submit(list, *item);
    }
}

// With three items, -1 becomes 2. In an empty list it stays -1 and the assertion fails, so callers
// need at least one item.
int32_t IndexOf(const CtlDropListState & state, int32_t index) {
    if (index == -1)
        index = state.Count() - 1;
    ASSERT(state.IsItem(index));
    return index;
}

// The program's way to select, which unlike Choose tells the parent nothing. As -1 means the last
// item, this cannot clear the selection; Clear does that.
void Select(FrameId list, CtlDropListState & state, int32_t index) {
    index = IndexOf(state, index);
    if (index == state.selected)
        return;
    state.selected = index;
    FrInvalidate(list);
    if (const FrameId popup = Popup(list))
        FrSendMessage(popup, CTL_LIST_SELECT, uintptr_t(index), 0);
}

void Clear(FrameId list, CtlDropListState & state) {
    // The pop-up goes first because its rows were made from the items about to be freed.
    Close(list);
    state.items.clear();
    state.selected = -1;
    Changed(list);
}

// The type named must be the one the sender's variable has, as the answer is written straight
// through the pointer.
template <class T> T & Out(uintptr_t result) {
    ASSERT(result);
    return *reinterpret_cast<T *>(result);
}

// Runs inside CtlDropListProc, which afterwards passes the message on to the base procedure as
// well. CTL_DROP_LIST_GET_POPUP has no case here, so the zeroed record sent by Spec is left as it
// is.
void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    const FrameId list = msg->frame;
    CtlDropListState & state = StateOf(msg);
    switch (msg->message) {
    case CTL_DROP_LIST_ADD:
    case CTL_DROP_LIST_ADD_DISABLED: {
        ASSERT(data);
        const auto & item = *reinterpret_cast<const CtlDropListNewItem *>(data);
        Append(list, state, item.text, item.value, msg->message == CTL_DROP_LIST_ADD ? 1 : 0);
        break;
    }
    case CTL_DROP_LIST_CLEAR: Clear(list, state); break;
    case CTL_DROP_LIST_CLOSE: Close(list); break;
    case CTL_DROP_LIST_GET_COUNT: Out<uint32_t>(result) = uint32_t(state.Count()); break;
    case CTL_DROP_LIST_GET_SELECTION: Out<int32_t>(result) = state.selected; break;
    case CTL_DROP_LIST_GET_TEXT: {
        ASSERT(data);
        const auto & request = *reinterpret_cast<const CtlDropListTextRequest *>(data);
        ASSERT(state.IsItem(request.index) && request.buffer);
        const CtlDropListItem & item = *state.items[size_t(request.index)];
        // An undecoded item answers with an empty text, because DecodedText would point one unit
        // before the string while decodedStart is -1.
        StrCopyW(request.buffer, item.Decoded() ? item.DecodedText() : L"", request.size);
        break;
    }
    case CTL_DROP_LIST_GET_VALUE: {
        ASSERT(data);
        auto & request = *reinterpret_cast<CtlDropListValue *>(data);
        // Here -1 does not stand for the last item, unlike in the command that sets a value.
        ASSERT(state.IsItem(request.index));
        request.value = state.items[size_t(request.index)]->value;
        break;
    }
    case CTL_DROP_LIST_OPEN:
        // Open asserts that there is no pop-up, so a repeated command must stop here. Opening by
        // command does not send CTL_DROP_LIST_NOTIFY_OPENED; a click or a key does.
        if (!Popup(list)) {
            Open(list, state);
            if (msg->style & CTL_DROP_LIST_KEYBOARD) {
                FrPushKeyFilter(list, FR_KEY_FIRST);
                FrSetFocus(list);
            }
        }
        break;
    case CTL_DROP_LIST_SET_HEIGHT:
        ASSERT(data);
        state.popupHeight = *reinterpret_cast<const float *>(data);
        // The height is used when PlacePopup runs, so a closed list just keeps it for the next
        // opening.
        if (Popup(list))
            FrInvalidateLayout(list);
        break;
    case CTL_DROP_LIST_SELECT: Select(list, state, int32_t(data)); break;
    case CTL_DROP_LIST_SET_SORT: {
        const auto sort = reinterpret_cast<CtlDropListSortProc>(data);
        const bool changed = sort != state.sort;
        state.sort = sort;
        // Setting the same procedure again does not sort, and setting null leaves the present
        // order and stops later sorting.
        if (changed && sort) {
            SortKeepingSelection(state);
            FrInvalidate(list);
        }
        break;
    }
    case CTL_DROP_LIST_SET_VALUE: {
        ASSERT(data);
        const auto & request = *reinterpret_cast<const CtlDropListValue *>(data);
        // A new value does not sort the list again, even when the sort procedure looks at values.
        state.items[size_t(IndexOf(state, request.index))]->value = request.value;
        break;
    }
    case CTL_DROP_LIST_DRAW_TEXT:
        ASSERT(data);
        FrDrawTextRecord(list, *reinterpret_cast<const FrTextDraw *>(data), LAYER_TEXT);
        break;
    default: break;
    }
}

// The button is a square at the right end, as wide as the field is high. A field 200 by 20 gets
// its button from 180 to 200; one narrower than its height is all button.
void DrawField(FrameId list, const FrBackgroundRecord & record) {
    const FrRect & r = record.rect;
    const float side = r.y1 - r.y0;
    const FrRect button{std::max(r.x0, r.x1 - side), r.y0, r.x1, r.y1};
    CtlDrawSolid(list, {r.x0, r.y0, button.x0, r.y1}, FIELD_ARGB, record.layer, record.model);
    CtlDrawSolid(list, button, Popup(list) ? BUTTON_OPEN_ARGB : BUTTON_ARGB, record.layer, nullptr);
}

void DrawContent(FrameId list, const CtlDropListState & state, const FrContentRecord & record) {
    // Layer 6 is bit 64 of the mask. An empty selection leaves the field without text, as does an
    // undecoded item below.
    if (!(record.layers & (1u << LAYER_TEXT)) || !state.IsItem(state.selected))
        return;
    const CtlDropListItem & item = *state.items[size_t(state.selected)];
    if (!item.Decoded())
        return;
    const FrTextDraw text{item.DecodedText(), uint32_t(-1), {0, 0, record.width, record.height},
                          FR_TEXT_MIDDLE | FR_TEXT_SINGLE_LINE, -1, 0, 0, nullptr};
    // Sent as a command and not drawn directly, so that a skin can take it over; otherwise it
    // comes back to Command, which draws it.
    FrSendDraw(list, CTL_DROP_LIST_DRAW_TEXT, text);
}

// The width is that of the widest decoded text, not just the selected one, so choosing another
// item does not resize the field. With a line height of 16 and texts 40 and 75 wide the size is 75
// by 16; with nothing decoded it is 16 by 16.
Vec2 Measure(FrameId list, const CtlDropListState & state, const FrMeasureRecord & record) {
    const float line = FrGetTextHeight(list);
    Vec2 size{line, line};
    for (const std::unique_ptr<CtlDropListItem> & item : state.items) {
        if (!item->Decoded())
            continue;
        const FrRect bounds =
            FrMeasureText(list, item->DecodedText(), uint32_t(-1), {0, 0, record.width, record.height}, 0, -1, 0);
        size.x = std::max(size.x, bounds.x1 - bounds.x0);
    }
    return size;
}

} // namespace

CtlDropListState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CtlDropListState>(msg);
}

// A pop-up being destroyed counts as closed, which keeps Close from destroying it twice and lets
// the field draw as closed.
FrameId Popup(FrameId list) {
    const FrameId popup = FrGetChild(list, 0);
    return popup && !FrIsDestroying(popup) ? popup : 0;
}

// The user's way to select. Choosing the present item again does nothing, so the parent hears of
// real changes alone. The index is taken as it is, without the -1 rule of Select.
void Choose(FrameId list, CtlDropListState & state, int32_t index) {
    if (index == state.selected)
        return;
    state.selected = index;
    FrInvalidate(list);
    FrNotifyParent(list, CTL_DROP_LIST_NOTIFY_CHANGED, uint32_t(index), 0);
    // The parent may destroy the list while handling the notification; from then on neither the
    // list nor its state may be touched.
    if (!FrIsValid(list))
        return;
    if (const FrameId popup = Popup(list))
        FrSendMessage(popup, CTL_LIST_SELECT, uintptr_t(index), 0);
}

} // namespace ICtlDropList

// A case that breaks goes on to FrDefaultProc, while one that returns keeps the message from the
// base. What data and result point to depends on the message.
void CtlDropListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlDropList;
    const FrameId list = msg->frame;
    switch (msg->message) {
    case FR_MSG_PRECREATE: CtlSetBaseDefProc(data); return;
    case FR_MSG_CREATE: Create(msg, *reinterpret_cast<const uintptr_t *>(data)); break;
    case FR_MSG_DESTROY: CtlStateDestroy<CtlDropListState>(msg); break;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == 0) {
            DrawField(list, record);
            return;
        }
        break;
    }
    case FR_MSG_DRAW_CONTENT: DrawContent(list, StateOf(msg), *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = {0, 0, BUTTON_MARGIN, 0}; return;
    // Keys that Key does not use, such as Escape with the pop-up closed, go on to the base.
    case FR_MSG_KEY_ACTION:
        if (Key(msg, StateOf(msg), reinterpret_cast<const FrKeyRecord *>(data)->action))
            return;
        break;
    case FR_MSG_FOCUS:
        if (!data)
            Close(list);
        FrInvalidate(list);
        break;
    case FR_MSG_MOUSE_DOWN: MouseDown(msg, StateOf(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MOUSE_MOVE: MouseMove(list, *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MOUSE_UP: MouseUp(list, StateOf(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Notifications from children other than the pop-up get no handling here.
        if (notify.frame != FrGetChild(list, 0))
            break;
        if (notify.code == FR_NOTIFY_DESTROYED) {
            // However the pop-up went (Escape and a press elsewhere end it in the framework), the
            // drop list stops filtering keys with it.
            if (msg->style & CTL_DROP_LIST_KEYBOARD)
                FrPopKeyFilter(list);
            FrNotifyParent(list, CTL_DROP_LIST_NOTIFY_CLOSED, 0, 0);
            if (!FrIsValid(list))
                return;
        }
        // The button's colour depends on the pop-up's existence, and the layout pass is what
        // places a new pop-up.
        if (notify.code == FR_NOTIFY_DESTROYED || notify.code == FR_NOTIFY_CREATED) {
            FrInvalidate(list);
            FrInvalidateLayout(list);
        } else if (notify.code == CTL_LIST_NOTIFY_RELEASE || notify.code == CTL_LIST_NOTIFY_RIGHT_RELEASE) {
            // Choosing comes before closing, and the list is checked between them because Choose
            // notifies the parent.
            Choose(list, StateOf(msg), reinterpret_cast<const CtlListRowPoint *>(notify.data)->row);
            if (FrIsValid(list))
                Close(list);
        }
        break;
    }
    case FR_MSG_SHOW:
        if (!data)
            Close(list);
        break;
    case FR_MSG_LAYOUT: PlacePopup(list, StateOf(msg), *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE: {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = Measure(list, StateOf(msg), record);
        // Returns so that the base cannot replace the measured size.
        return;
    }
    case FR_MSG_TEXT_STYLE_CHANGED: Changed(list); break;
    case FR_MSG_TEXT_CHANGED:
        TextArrived(list, StateOf(msg), uint32_t(data), reinterpret_cast<const wchar_t *>(result));
        break;
    // The pause after the last typed letter is over, so the next letter starts a new search.
    case FR_MSG_TIMER: StateOf(msg).typedLength = 0; break;
    case FR_MSG_DISPLAY_CHANGED: DisplayChanged(list, StateOf(msg)); break;
    default:
        if (msg->message >= CTL_DROP_LIST_ADD && msg->message <= CTL_DROP_LIST_DRAW_TEXT)
            Command(msg, data, result);
        break;
    }
    FrDefaultProc(msg, data, result);
}

// The record and the text need to live just for the call, since Append copies the text into the
// item.
void CtlDropListAddItem(FrameId list, const wchar_t text[], int32_t value) {
    ASSERT(text);
    const CtlDropListNewItem item{text, value};
    FrSendMessage(list, CTL_DROP_LIST_ADD, reinterpret_cast<uintptr_t>(&item), 0);
}

void CtlDropListAddDisabledItem(FrameId list, const wchar_t text[], int32_t value) {
    ASSERT(text);
    const CtlDropListNewItem item{text, value};
    FrSendMessage(list, CTL_DROP_LIST_ADD_DISABLED, reinterpret_cast<uintptr_t>(&item), 0);
}

void CtlDropListClose(FrameId list) {
    FrSendMessage(list, CTL_DROP_LIST_CLOSE, 0, 0);
}

// Starts at -1, so a frame that does not answer reads as having no selection.
int32_t CtlDropListGetSelection(FrameId list) {
    int32_t selected = -1;
    FrSendMessage(list, CTL_DROP_LIST_GET_SELECTION, 0, reinterpret_cast<uintptr_t>(&selected));
    return selected;
}

void CtlDropListGetItemText(FrameId list, int32_t index, uint32_t size, wchar_t buffer[]) {
    const CtlDropListTextRequest request{index, size, buffer};
    FrSendMessage(list, CTL_DROP_LIST_GET_TEXT, reinterpret_cast<uintptr_t>(&request), 0);
}

int32_t CtlDropListGetItemValue(FrameId list, int32_t index) {
    CtlDropListValue request{index, 0};
    FrSendMessage(list, CTL_DROP_LIST_GET_VALUE, reinterpret_cast<uintptr_t>(&request), 0);
    return request.value;
}

void CtlDropListOpen(FrameId list) {
    FrSendMessage(list, CTL_DROP_LIST_OPEN, 0, 0);
}

void CtlDropListSetListHeight(FrameId list, float height) {
    FrSendMessage(list, CTL_DROP_LIST_SET_HEIGHT, reinterpret_cast<uintptr_t>(&height), 0);
}

// An index of -1 survives the widening cast, because Command narrows it back to int32_t.
void CtlDropListSelect(FrameId list, int32_t index) {
    FrSendMessage(list, CTL_DROP_LIST_SELECT, uintptr_t(index), 0);
}

void CtlDropListSetItemValue(FrameId list, int32_t index, int32_t value) {
    const CtlDropListValue request{index, value};
    FrSendMessage(list, CTL_DROP_LIST_SET_VALUE, reinterpret_cast<uintptr_t>(&request), 0);
}

void CtlDropListSetSortProc(FrameId list, CtlDropListSortProc proc) {
    FrSendMessage(list, CTL_DROP_LIST_SET_SORT, reinterpret_cast<uintptr_t>(proc), 0);
}

// Looks at the frame directly instead of sending a command, and turns 0 as soon as the pop-up's
// destruction has begun.
int CtlDropListIsOpen(FrameId list) {
    ASSERT(list);
    return ICtlDropList::Popup(list) ? 1 : 0;
}
