// The auto-complete edit's procedure: the word table kept by id across updates, the list of
// matching words under (or above) the edit, the completion of typed text and the walk with Up
// and Down.
#include "Engine/Controls/Edit/CtlEditAutoComplete.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrCtlCalls.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace ICtlEditAutoComplete {
namespace {

constexpr uint32_t KEY_DOWN = 28, KEY_UP = 31;
constexpr uint32_t LIST_STYLE = CTL_VIEW_VBAR_RIGHT | FR_STYLE_SIZE_LAYOUT | FR_STYLE_POPUP | FR_STYLE_DISMISSABLE;
// Hidden until its word matches; one line, chosen on release, selected under the mouse.
constexpr uint32_t ROW_STYLE = CTL_SEL_TEXT_SELECT_ON_HOVER | CTL_SEL_TEXT_ONE_LINE | CTL_SEL_TEXT_CHOOSE_ON_RELEASE |
                               FR_STYLE_HIDDEN;
// Bucket count the word table starts with; the map still grows as words are added.
constexpr size_t   INITIAL_BUCKETS = 8;

// Only the hash folds case. Equality stays the exact comparison of std::wstring, so "Apple" and
// "apple" fall into the same bucket yet remain two entries.
struct CaseFoldHash {
    size_t operator()(const std::wstring & text) const { return StrHashIW(text.c_str()); }
};

// What the table knows of a word: the stamp of the last update that named it, and the id of its
// row, which stays the same for as long as the word is kept.
struct CWord {
    bool    generation;
    int32_t id;
};

// Kept per edit from FR_MSG_CREATE to FR_MSG_DESTROY and so longer than the list, which comes and
// goes: CreateList can rebuild every row from the words and the typed text held here.
struct CState {
    // The edit's text at its last change notification: the prefix that rows are matched against,
    // and the text Walk puts back when it runs past either end.
    std::wstring typed;
    // Counts up only when a word is added and is not wound back when one is removed, so a word
    // that returns later gets a new id.
    int32_t      nextId = 0;
    // Keyed by the exact text: words that differ only in case are rows of their own.
    std::unordered_map<std::wstring, CWord, CaseFoldHash> words{INITIAL_BUCKETS};
    // Stamp of the latest SetWords, flipped by each update.
    bool         generation = false;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

// A list already being destroyed counts as none, so callers neither fill it nor destroy it a
// second time.
FrameId List(FrameId edit) {
    const FrameId list = FrGetChild(edit, CTL_EDIT_AC_CHILD_LIST);
    return list && !FrIsDestroying(list) ? list : 0;
}

// Starts from the defaults (no offsets, 100 units as the greatest height) and lets the edit's own
// chain overwrite them. The chain is asked afresh on every call.
CtlEditAcListDesc ListDesc(FrameId edit) {
    CtlEditAcListDesc desc{CtlTextSelectableProc, CtlViewProc, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f};
    FrSendMessage(edit, CTL_EDIT_AC_MSG_QUERY_LIST, 0, reinterpret_cast<uintptr_t>(&desc));
    return desc;
}

// The extra unit holds the terminator, since CtlEditGetText writes at most size - 1 units of text;
// it also keeps the buffer non-empty for an empty edit.
std::wstring EditText(FrameId edit) {
    std::vector<wchar_t> buffer(size_t(CtlEditGetLength(edit)) + 1);
    CtlEditGetText(edit, buffer.size(), buffer.data());
    return buffer.data();
}

std::wstring RowText(FrameId row) {
    std::wstring text;
    CtlTextSelectableGetText(row, &text);
    return text;
}

// Compares only as many units as were typed, ignoring case: "ap" matches "Apple", while "apple"
// does not match the shorter word "app".
bool Matches(const std::wstring & text, const std::wstring & typed) {
    return StrCmpIW(text.c_str(), typed.c_str(), typed.size()) == 0;
}

// Both shows and hides: a row that no longer matches disappears but stays in the list, so deleting
// a letter can bring it back.
void ShowRowIfMatching(FrameId list, int32_t id, const std::wstring & typed) {
    const FrameId row = CtlFrameListGetItem(list, id);
    if (!row)
        return;
    const std::wstring text = RowText(row);
    if (!text.empty())
        CtlFrameListShowItem(list, id, Matches(text, typed));
}

// The row shows its word as given: names from the servers are never read as encoded texts.
void AddRow(FrameId list, FrameProc rowProc, const std::wstring & word, int32_t id, const std::wstring & typed) {
    const FrameId row = CtlFrameListAddItem(list, ROW_STYLE, id, rowProc, 0);
    CtlSendMsg79(row, word.c_str());
    // The item was added before it had its text, so it is placed again now that the sort procedure
    // has a word to compare.
    FrSendMessage(list, CTL_FRAME_LIST_REPOSITION, uintptr_t(id), 0);
    ShowRowIfMatching(list, id, typed);
}

// Every word gets a row, matching or not; later typing then only switches rows between shown and
// hidden.
void CreateList(FrameId edit, CState & state) {
    ASSERT(!FrGetChild(edit, CTL_EDIT_AC_CHILD_LIST));
    const CtlEditAcListDesc desc = ListDesc(edit);
    const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
    const FrameId list = FrCreate(edit, LIST_STYLE, CTL_EDIT_AC_CHILD_LIST, desc.listProc,
                                  reinterpret_cast<uintptr_t>(&content), nullptr);
    FrSetOrderKey(list, -1);
    // Set before the first row is added, because AddRow relies on it for each row's place.
    CtlFrameListSetSortProc(list, CtlTextSelectableCompare);
    for (const auto & [word, entry] : state.words)
        AddRow(list, desc.rowProc, word, entry.id, state.typed);
}

void DestroyList(FrameId edit) {
    if (const FrameId list = List(edit))
        FrDestroy(list);
}

// Message 82: names still given keep their entries and ids; names gone lose their rows.
void SetWords(FrameId edit, CState & state, const CtlEditAcWords * words) {
    // Flipping the stamp finds dropped words without a second table. If the stored stamp is false,
    // this update uses true: words it names are restamped to true, and those still false at the
    // end are removed.
    const bool generation = !state.generation;
    const FrameId list = List(edit);
    const FrameProc rowProc = list ? ListDesc(edit).rowProc : nullptr;
    // A null record or null strings names no words, so the sweep below empties the table.
    if (words && words->strings) {
        const wchar_t * const end = words->strings + words->length;
        for (const wchar_t * at = words->strings; at < end;) {
            // The search stops at end, so the last word needs no terminator. With "ab", 0, "cd", 0
            // and length 6, the words are found at 0 and 3 and the loop ends at 6. Each word is
            // copied, so the table keeps no pointer into the caller's buffer.
            const wchar_t * stop = std::find(at, end, L'\0');
            std::wstring word(at, stop);
            at = stop + 1;
            if (word.empty())
                continue;
            // A word already present keeps its entry and id, and only its stamp is renewed. This
            // also covers a word given twice in one update: the second finds the first's entry and
            // adds no row.
            auto [found, added] = state.words.try_emplace(std::move(word), CWord{generation, state.nextId});
            found->second.generation = generation;
            if (!added)
                continue;
            ++state.nextId;
            if (list)
                AddRow(list, rowProc, found->first, found->second.id, state.typed);
        }
    }
    for (auto it = state.words.begin(); it != state.words.end();) {
        if (it->second.generation == generation) {
            ++it;
            continue;
        }
        // The row goes first, as its id is read from the entry about to be erased.
        if (list)
            FrSendCmd72(list, uintptr_t(it->second.id));
        it = state.words.erase(it);
    }
    state.generation = generation;
}

// The edit's own change notification: the typed text, the matching rows and the completion.
void TextChanged(const FrameMsg * msg, CState & state) {
    const FrameId edit = msg->frame;
    const std::wstring previous = state.typed;
    state.typed = EditText(edit);
    const std::wstring & typed = state.typed;
    if (typed.empty() && !(msg->style & CTL_EDIT_AC_SHOW_ALWAYS)) {
        DestroyList(edit);
        return;
    }
    // Without the focus the typed text is still recorded, but no list opens and nothing is
    // completed.
    if (!FrHasFocus(edit))
        return;
    if (const FrameId list = List(edit)) {
        for (const auto & entry : state.words)
            ShowRowIfMatching(list, entry.second.id, typed);
    } else {
        CreateList(edit, state);
    }
    // Looked up again, since the branch above may just have created it.
    const FrameId list = List(edit);
    // Completion runs only when the text grew. Going from "app" to "ap" filters the rows but
    // leaves the text alone; otherwise each deletion would at once be filled in again.
    if (!list || typed.size() <= previous.size())
        return;
    FrameId first = 0;
    CtlFrameListFindShownItem(list, CTL_FIND_FIRST, 0, &first, nullptr);
    const std::wstring completion = first ? RowText(first) : std::wstring();
    if (!first || completion.size() < typed.size()) {
        CtlFrameListClearSelection(list);
        return;
    }
    // Through the edit's own rules: a word longer than the field is cut to its maximum length.
    CtlEditSetText(edit, completion.c_str());
    const uint32_t length = CtlEditGetLength(edit);
    // The caret goes to the end and the anchor behind the typed part: for "ap" completed to
    // "Apple" they are 5 and 2, so typing on replaces "ple". The minimum keeps the anchor inside a
    // text the edit has cut short.
    CtlEditSetSelection(edit, length, std::min(length, uint32_t(typed.size())));
}

// Down and Up: the next or previous shown row, past the end back to the typed text.
void Walk(FrameId edit, CState & state, bool forward) {
    const FrameId list = List(edit);
    if (!list)
        return;
    int32_t selected = -1;
    FrameId row = 0;
    int32_t found = -1;
    // With a row selected the walk moves on from it; without one it enters at the first row for
    // Down and at the last for Up. Leaving the list clears the selection, so the next key enters
    // it again.
    if (CtlFrameListGetSelection(list, &selected)) {
        CtlFrameListFindShownItem(list, forward ? CTL_FIND_NEXT : CTL_FIND_PREVIOUS, selected, &row, &found);
        if (!row) {
            CtlFrameListClearSelection(list);
            CtlEditSetText(edit, state.typed.c_str());
            return;
        }
    } else {
        CtlFrameListFindShownItem(list, forward ? CTL_FIND_FIRST : CTL_FIND_LAST, 0, &row, &found);
        if (!row)
            return;
    }
    CtlFrameListSetSelection(list, found);
    CtlEditSetText(edit, RowText(row).c_str());
    FrRect rect{};
    CtlFrameListGetItemRect(list, found, &rect);
    // The item's corners are put in ascending order before the view is asked to scroll to them.
    const FrRect visible{std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
                         std::max(rect.y0, rect.y1)};
    CtlViewEnsureVisible(list, &visible);
}

// A row chosen with the mouse: its word becomes the text, all of it selected.
void RowNotify(FrameId edit, const FrNotify & notify) {
    if (notify.childId != CTL_EDIT_AC_CHILD_LIST || notify.code != CTL_FRAME_LIST_ITEM_NOTIFY || !notify.data)
        return;
    // The list wraps the row's own notification in its data, so the code and frame that matter are
    // those of the inner record.
    const auto & row = *reinterpret_cast<const FrNotify *>(notify.data);
    if (row.code != CTL_SEL_TEXT_CHOSEN)
        return;
    CtlEditSetText(edit, RowText(row.frame).c_str());
    CtlEditSetSelection(edit, CtlEditGetLength(edit), 0);
    // Comes last, because the chosen word is read from one of this list's rows.
    DestroyList(edit);
}

// Under the edit (y grows upwards); above it when that runs off the bottom of the screen.
void PlaceList(FrameId edit, const FrLayoutRecord & record) {
    const FrameId list = List(edit);
    if (!list)
        return;
    const CtlEditAcListDesc desc = ListDesc(edit);
    const FrRect & r = record.frame;
    // The offset is taken off the width, so with no extra width the right edges line up: an edit
    // 200 wide with an offset of 10 gives a list 190 wide. The result is never negative.
    const float width = std::max(r.x1 - r.x0 - desc.xOffset + desc.extraWidth, 0.0f);
    const float height = FrMeasure(list, {width, desc.maxHeight}).y;
    // A position is the lower left corner, hence the height is subtracted to bring the list's top
    // to the edit's lower edge. When placed above, the list's lower edge rests on the edit's upper
    // edge and no height is needed.
    Vec2 position{r.x0 + desc.xOffset, r.y0 + desc.offsetBelow - height};
    if (FrMapPoint(edit, position, 0).y < 0)
        position.y = r.y1 + desc.offsetAbove;
    FrSetPosition(list, position, {width, height});
}

} // namespace
} // namespace ICtlEditAutoComplete

void CtlEditAutoCompleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlEditAutoComplete;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlEditProc; return;
    case FR_MSG_CREATE: CtlStateCreate<CState>(msg); return;
    case FR_MSG_DESTROY: CtlStateDestroy<CState>(msg); return;
    case FR_MSG_KEY_ACTION: {
        const uint32_t key = reinterpret_cast<const FrKeyRecord *>(data)->action;
        if (key == KEY_DOWN || key == KEY_UP) {
            // Up and Down end here even when no list is open, so the base never sees them.
            Walk(msg->frame, StateOf(msg), key == KEY_DOWN);
            return;
        }
        break;
    }
    // Data is zero when the focus is lost, which closes the list whatever the style.
    case FR_MSG_FOCUS:
        if (!data)
            DestroyList(msg->frame);
        else if ((msg->style & CTL_EDIT_AC_SHOW_ALWAYS) && !List(msg->frame))
            CreateList(msg->frame, StateOf(msg));
        break;
    case FR_MSG_CHILD_NOTIFY: RowNotify(msg->frame, *reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_NOTIFY_SELF: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code == CTL_EDIT_NOTIFY_CHANGED)
            TextChanged(msg, StateOf(msg));
        if (result)
            *reinterpret_cast<uint32_t *>(result) = 0;
        break;
    }
    case FR_MSG_LAYOUT: PlaceList(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case CTL_EDIT_AC_MSG_SET_WORDS:
        SetWords(msg->frame, StateOf(msg), reinterpret_cast<const CtlEditAcWords *>(data));
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void CtlEditAutoCompleteSetSource(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, CTL_EDIT_AC_MSG_SET_WORDS, value, 0);
}
