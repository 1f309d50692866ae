// The KeyBindings folder: the key bindings page.
// The key bindings page: the working key map the player edits, the map as it was when the page
// opened, and the pending key the capture field last caught.
#include "Ui/Shell/KeyBindings/DlgKey.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Edit/UiCtlIme.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Options/UiOptionsPage.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Const/Const.h"
#include "Const/ConstKey.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#endif

#include <algorithm>
#include <cstring>
#include <string>

namespace IDlgKey {
namespace {

constexpr char     TRACE[] = "DlgKey";
constexpr TextId   TEXT_HEADER = 38703, TEXT_ACTIONS = 167, TEXT_BINDINGS = 169, TEXT_CAPTURE = 168;
constexpr TextId   TEXT_NO_KEY = 1, TEXT_PENDING = 164, TEXT_UNBOUND = 165;
constexpr TextId   TEXT_BIND = 20, TEXT_REMOVE = 21, TEXT_DEFAULTS = 41930, TEXT_UNDO = 41982;
constexpr uint32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t STYLE = FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t STYLE_VIEW = CTL_VIEW_VBAR_RIGHT;
constexpr uint32_t STYLE_LIST = 0;
// The description and the pending key's text; 0x40000 is a bit the engine's text does not read.
constexpr uint32_t STYLE_WRAPPED = 0x40000 | FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t STYLE_ACTION = CTL_SEL_TEXT_ONE_LINE;
// Buttons at least 4.5 heights wide; Bind is the default button; Bind and Remove start disabled.
constexpr uint32_t STYLE_BUTTON = 0x200000 | CTL_BTN_SKINNED | FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t STYLE_BIND = STYLE_BUTTON | CTL_BTN_DEFAULT | FR_STYLE_DISABLED;
constexpr uint32_t STYLE_REMOVE = STYLE_BUTTON | FR_STYLE_DISABLED;
static_assert(STYLE_BIND == 0x224102 && STYLE_REMOVE == 0x220102 && STYLE_BUTTON == 0x220100);
constexpr int32_t  NO_KEY = -1;

// Placement flags: docked at the top across the width, at the bottom across the width, at the
// bottom in the middle, filling what is left.
constexpr uint32_t PLACE_TOP = FR_DOCK_TOP | FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_BOTTOM = FR_DOCK_BOTTOM | FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_BUTTON = FR_DOCK_BOTTOM | FR_DOCK_CENTER | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_FILL = FR_DOCK_FILL_WIDTH | FR_DOCK_FILL_HEIGHT;
constexpr uint32_t LIMIT_WIDTH_LEAST = 0x4, LIMIT_HEIGHT_LEAST = 0x20;
constexpr float    BUTTON_WIDTH = 130, RIGHT_COLUMN_LEAST = 162;
// In multiples of the text height: at a height of 16 the pending text gets at least 40 and the
// description at least 72.
constexpr float    PENDING_LINES = 2.5f, DESCRIPTION_LINES = 4.5f;

// The page's data, held once for the program. In a key map the index is the key and the entry its
// action; a key whose entry is its own index is unbound, so working[30] == 30 means that key 30
// has no action. Edits change working and Save stores it, while opening stays as Build read it so
// that Undo has something to return to.
struct CState {
    FrameId  page = 0;
    uint32_t instances = 0;
    uint32_t working[PREF_KEY_SLOTS] = {};
    int32_t  pending = NO_KEY;
    uint32_t opening[PREF_KEY_SLOTS] = {};
};
CState s_state;

FrameId Child(uint32_t id) {
    return FrGetChild(s_state.page, id);
}

FrameId ActionList() {
    return CtlViewGetContent(Child(DLG_KEY_ACTIONS));
}

// The text functions give 16-bit units and the controls take wchar_t; the cast relies on both
// having the same size, as on Windows.
const wchar_t * Encoded(const uint16_t * text) {
    return reinterpret_cast<const wchar_t *>(text);
}

// Entries come from the servers too: one that names neither a key nor an action is unbound.
bool Known(uint32_t entry) {
    return entry < CONST_KEY_SLOTS || (entry >= CONST_KEY_ACTION_FIRST && entry <= CONST_KEY_ACTION_LAST);
}

const uint16_t * EntryText(uint32_t key) {
    // An entry equal to its own index, or one that Known rejects, reads as unbound; the others
    // give their own text.
    const uint32_t entry = s_state.working[key];
    return entry == key || !Known(entry) ? TextEncodeId(TEXT_UNBOUND) : ConstGetKeyText(entry);
}

// The selected action, or -1.
int32_t Selected() {
    int32_t action = NO_KEY;
    return CtlFrameListGetSelection(ActionList(), &action) ? action : NO_KEY;
}

void Enable(uint32_t id, bool on) {
    FrEnable(Child(id), on ? 1 : 0);
}

void AddRow(uint32_t key) {
    CtlListCellDesc cell{};
    cell.mask = CTL_LIST_MASK_VALUE | CTL_LIST_MASK_TEXT;
    cell.row = -1;
    // The row carries the key as its value, which Remove reads back to find the slot to reset.
    cell.value = int32_t(key);
    cell.text = const_cast<wchar_t *>(Encoded(ConstGetKeyText(key)));
    FrSendMessage(Child(DLG_KEY_BINDINGS), CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(&cell), 0);
}

// Compares the entire map, so the button is disabled again once single edits have led back to the
// defaults.
void UpdateDefault() {
    Enable(DLG_KEY_DEFAULTS, std::memcmp(s_state.working, ConstGetDefaultKeyMap(), sizeof(s_state.working)) != 0);
}

void UpdateUndo() {
    Enable(DLG_KEY_UNDO, std::memcmp(s_state.working, s_state.opening, sizeof(s_state.working)) != 0);
}

// Runs at the end of each edit and stores the entire map; the page has no separate step for
// applying changes.
void Save() {
    PrefSetKeyMap(PREF_KEY_SLOTS, s_state.working);
#ifdef OV_DEV
    std::string entries;
    for (const uint32_t entry : s_state.working)
        entries += ' ' + std::to_string(entry);
    LogPrintA(0, "%s: saved%s", TRACE, entries.c_str());
#endif
}

// Rebuilds the list by scanning the map for the selected action, adding its keys in ascending
// order. Remove is disabled first, as clearing the list takes away the row it would act on.
// Without a selected action the list stays empty.
void ListBindings() {
    Enable(DLG_KEY_REMOVE, false);
    FrSendMessage(Child(DLG_KEY_BINDINGS), CTL_LIST_CLEAR, 0, 0);
    const int32_t action = Selected();
#ifdef OV_DEV
    std::string keys;
#endif
    for (uint32_t key = 0; key < PREF_KEY_SLOTS; ++key) {
        if (action < 0 || s_state.working[key] != uint32_t(action))
            continue;
        AddRow(key);
#ifdef OV_DEV
        keys += ' ' + std::to_string(key);
#endif
    }
#ifdef OV_DEV
    LogPrintA(0, "%s: action %d keys%s", TRACE, action, keys.c_str());
#endif
}

// Stores the key and brings the Bind button and the pending text in line with it. Callers also
// pass the unchanged key after the selection or the map has changed. They set refresh for a
// changed map, since the Defaults and Undo buttons depend on the map alone.
void SetPending(int32_t key, bool refresh) {
    if (key < NO_KEY || key >= int32_t(PREF_KEY_SLOTS))
        key = NO_KEY;
    s_state.pending = key;
    if (refresh) {
        UpdateDefault();
        UpdateUndo();
    }
    const int32_t action = Selected();
    // Bind is offered only for a real key that does not already do the selected action. The range
    // test above and the NO_KEY test here come before the array is indexed.
    const bool bindable = key != NO_KEY && key != int32_t(CONST_KEY_NONE) && action >= 0 &&
                          s_state.working[key] != uint32_t(action);
    Enable(DLG_KEY_BIND, bindable);
#ifdef OV_DEV
    LogPrintA(0, "%s: pending %d bindable %d", TRACE, key, bindable ? 1 : 0);
#endif
    // The text names what the key does at present, so callers must change the map before they call
    // this.
    const uint16_t * text = key == NO_KEY ? TextEncodeId(TEXT_NO_KEY)
                                          : TextEncodeIdParams(TEXT_PENDING, TEXT_PARAM_TEXT1, EntryText(uint32_t(key)),
                                                               TEXT_PARAM_END);
    CtlTextSetText(Child(DLG_KEY_PENDING), Encoded(text));
}

void SelectAction(int32_t action) {
    if (action < int32_t(CONST_KEY_ACTION_FIRST) || action > int32_t(CONST_KEY_ACTION_LAST))
        return;
    CtlTextSetText(Child(DLG_KEY_DESCRIPTION), Encoded(ConstGetKeyActionName(uint32_t(action))));
    ListBindings();
    // The same pending key may be bindable to this action though it was not to the last one.
    SetPending(s_state.pending, false);
}

void Bind() {
    const int32_t action = Selected();
    const int32_t key = s_state.pending;
    if (action < 0 || key == NO_KEY || key >= int32_t(CONST_KEY_NONE))
        return;
    // A key holds one action: whatever it did before, it does this now.
    s_state.working[key] = uint32_t(action);
    // Bind is enabled only for a key the action lacks, so one new row is enough and repeats none.
    AddRow(uint32_t(key));
    CtlEditSetText(Child(DLG_KEY_CAPTURE), L"");
    SetPending(NO_KEY, true);
    Save();
}

void Remove() {
    const FrameId list = Child(DLG_KEY_BINDINGS);
    int32_t row = -1;
    FrSendMessage(list, CTL_LIST_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&row));
    CtlListCellDesc cell{};
    cell.mask = CTL_LIST_MASK_VALUE;
    cell.row = row;
    // Preset so that a read that fills nothing in, or one skipped for want of a selected row, ends
    // at the range test below.
    cell.value = NO_KEY;
    if (row >= 0)
        FrSendMessage(list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&cell), 0);
    if (cell.value < 0 || cell.value >= int32_t(PREF_KEY_SLOTS))
        return;
    s_state.working[cell.value] = uint32_t(cell.value);
    FrSendMessage(list, CTL_LIST_REMOVE, uintptr_t(row), 0);
    // The removed key may be the pending one, whose text and Bind button then change.
    SetPending(s_state.pending, true);
    Save();
}

// Serves both Defaults and Undo: it overwrites working, lists the selected action anew and saves.
// The opening map is left alone, so going back to the defaults can itself be undone.
void Restore(const uint32_t map[PREF_KEY_SLOTS]) {
    std::memcpy(s_state.working, map, sizeof(s_state.working));
    ListBindings();
    SetPending(s_state.pending, true);
    Save();
}

FrameId Create(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
    return ActLoginDevCreate(TRACE, s_state.page, style, id, proc, param, name);
}

void Label(uint32_t style, uint32_t id, TextId text, const wchar_t name[]) {
    const FrameId label = Create(style, id, CtlTextProc, uintptr_t(Encoded(TextEncodeId(text))), name);
    FrSendMessage(label, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&UI_OPTIONS_LABEL_ARGB), 0);
}

void Button(uint32_t style, uint32_t id, TextId text, const wchar_t name[]) {
    CtlBtnSetText(Create(style, id, UiCtlBtnProc, 0, name), Encoded(TextEncodeId(text)));
}

void Build(FrameId page) {
    // Set first, because Create and Child both work on this page.
    s_state.page = page;
    FrSetTextStyle(Create(STYLE, DLG_KEY_HEADER, CtlTextProc, uintptr_t(Encoded(TextEncodeId(TEXT_HEADER))), L"TxtHeader"),
                   HEADER_TEXT_STYLE);
    Label(STYLE, DLG_KEY_ACTIONS_LABEL, TEXT_ACTIONS, L"TxtActions");
    const FrameId view = Create(STYLE_VIEW, DLG_KEY_ACTIONS, UiCtlViewProc, 0, L"Actions");
    FrAttachProc(view, UiCtlBorderProc, 0);
    CtlViewSetContent(view, 0, CtlFrameListSelProc, 0);
    const FrameId actions = CtlViewGetContent(view);
    // The sort procedure is in place before the items are added. A name may be decoded later, and
    // OnNotify then moves its item.
    CtlFrameListSetSortProc(actions, CtlTextSelectableCompare);
    for (uint32_t action = CONST_KEY_ACTION_FIRST; action <= CONST_KEY_ACTION_LAST; ++action)
        CtlFrameListAddItem(actions, STYLE_ACTION, int32_t(action), UiCtlImeCandEntryProc,
                            uintptr_t(ConstGetKeyText(action)));
    Create(STYLE_WRAPPED, DLG_KEY_DESCRIPTION, CtlTextProc, 0, L"TxtDescription");
    Label(STYLE, DLG_KEY_BINDINGS_LABEL, TEXT_BINDINGS, L"TxtBindings");
    FrAttachProc(Create(STYLE_LIST, DLG_KEY_BINDINGS, UiCtlListProc, 0, L"Bindings"), UiCtlBorderProc, 0);
    Label(STYLE, DLG_KEY_CAPTURE_LABEL, TEXT_CAPTURE, L"TxtCapture");
    Label(STYLE_WRAPPED, DLG_KEY_PENDING, TEXT_NO_KEY, L"TxtPending");
    Create(STYLE, DLG_KEY_CAPTURE, DlgKeyCaptureProc, 0, L"Capture");
    Button(STYLE_BIND, DLG_KEY_BIND, TEXT_BIND, L"BtnBind");
    Button(STYLE_REMOVE, DLG_KEY_REMOVE, TEXT_REMOVE, L"BtnRemove");
    Button(STYLE_BUTTON, DLG_KEY_DEFAULTS, TEXT_DEFAULTS, L"BtnDefaults");
    Button(STYLE_BUTTON, DLG_KEY_UNDO, TEXT_UNDO, L"BtnUndo");
    Enable(DLG_KEY_UNDO, false);

    s_state.pending = NO_KEY;
    // The maps are loaded before the first selection, because SelectAction lists the keys out of
    // working.
    std::memcpy(s_state.working, PrefGetKeyMap(), sizeof(s_state.working));
    std::memcpy(s_state.opening, s_state.working, sizeof(s_state.opening));
    CtlFrameListSetSelection(actions, int32_t(CONST_KEY_ACTION_FIRST));
    // Called after the selection is set, since ListBindings and SetPending ask the list for the
    // selected action. The direct call fills the page without relying on a notification.
    SelectAction(int32_t(CONST_KEY_ACTION_FIRST));
    UpdateDefault();
}

void OnNotify(const FrNotify & notify) {
    switch (notify.childId) {
    case DLG_KEY_ACTIONS:
        if (notify.code == CTL_FRAME_LIST_SELECTED) {
            SelectAction(int32_t(notify.value));
        } else if (notify.code == CTL_FRAME_LIST_ITEM_NOTIFY && notify.data) {
            // An action's name arrived: its item takes its place in the sorted list.
            const auto & item = *reinterpret_cast<const FrNotify *>(notify.data);
            // The notification wraps the item's own one, whose child id names the item to move.
            if (item.code == CTL_SEL_TEXT_DECODED)
                FrSendMessage(ActionList(), CTL_FRAME_LIST_REPOSITION, item.childId, 0);
        }
        break;
    case DLG_KEY_BINDINGS:
        if (notify.code == CTL_LIST_NOTIFY_SELECTED)
            Enable(DLG_KEY_REMOVE, int32_t(notify.value) != -1);
        break;
    case DLG_KEY_CAPTURE:
        if (notify.code == DLG_KEY_NOTIFY_CAPTURED)
            SetPending(int32_t(notify.value), false);
        break;
    default:
        if (notify.code != CTL_BTN_CLICKED)
            break;
        switch (notify.childId) {
        case DLG_KEY_BIND: Bind(); break;
        case DLG_KEY_REMOVE: Remove(); break;
        case DLG_KEY_DEFAULTS: Restore(ConstGetDefaultKeyMap()); break;
        case DLG_KEY_UNDO: Restore(s_state.opening); break;
        default: break;
        }
        break;
    }
}

// Docks a child in the rectangle and cuts its height off where the flags say so, so the order of
// calls decides the order on the page. Limits are passed only when a limit flag is given.
void Place(uint32_t id, uint32_t flags, FrRect * rect, uint32_t limitFlags = 0, float width = 0, float height = 0) {
    FrPlaceLimits limits{limitFlags, width, height, 0, 0, 0, 0};
    FrPlaceInRect(Child(id), flags, rect, limitFlags ? &limits : nullptr);
}

void Layout(FrameId page, const FrLayoutRecord & record) {
    const float t = FrGetTextHeight(page);
    FrRect rect{0, 0, record.clientWidth, record.clientHeight};
    Place(DLG_KEY_HEADER, PLACE_TOP, &rect);
    FrInsetRect(FR_DOCK_TOP, &rect, t);

    // The right column is as wide as the widest of these texts, but at least 162. In a page 600
    // wide with a widest text of 190 it starts at 410; in a page narrower than the column it
    // starts at the left edge.
    float column = RIGHT_COLUMN_LEAST;
    for (const uint32_t id : {DLG_KEY_BINDINGS_LABEL, DLG_KEY_PENDING, DLG_KEY_CAPTURE_LABEL})
        column = std::max(column, FrMeasureDefault(Child(id)).x);
    FrRect right = rect;
    right.x0 = std::max(rect.x0, rect.x1 - column);
    Place(DLG_KEY_BINDINGS_LABEL, PLACE_TOP, &right);
    // From here the column fills from the bottom up: Undo lowest, then Defaults, Remove, Bind, the
    // pending text, the capture field and its label. The list of bindings comes last and takes
    // what is left.
    Place(DLG_KEY_UNDO, PLACE_BUTTON, &right, LIMIT_WIDTH_LEAST, BUTTON_WIDTH);
    Place(DLG_KEY_DEFAULTS, PLACE_BUTTON, &right, LIMIT_WIDTH_LEAST, BUTTON_WIDTH);
    FrInsetRect(FR_DOCK_BOTTOM, &right, t / 2);
    Place(DLG_KEY_REMOVE, PLACE_BUTTON, &right, LIMIT_WIDTH_LEAST, BUTTON_WIDTH);
    Place(DLG_KEY_BIND, PLACE_BUTTON, &right, LIMIT_WIDTH_LEAST, BUTTON_WIDTH);
    FrInsetRect(FR_DOCK_BOTTOM, &right, t / 2);
    Place(DLG_KEY_PENDING, PLACE_BOTTOM, &right, LIMIT_HEIGHT_LEAST, 0, PENDING_LINES * t);
    FrInsetRect(FR_DOCK_BOTTOM, &right, t / 2);
    Place(DLG_KEY_CAPTURE, PLACE_BOTTOM, &right);
    Place(DLG_KEY_CAPTURE_LABEL, PLACE_BOTTOM, &right);
    FrInsetRect(FR_DOCK_BOTTOM, &right, t / 2);
    Place(DLG_KEY_BINDINGS, PLACE_FILL, &right);

    FrRect left = rect;
    // The left column ends where the right one starts, less one text height as a gap: at 394 for a
    // start of 410 and a height of 16.
    left.x1 = right.x0;
    FrInsetRect(FR_DOCK_RIGHT, &left, t);
    Place(DLG_KEY_ACTIONS_LABEL, PLACE_TOP, &left);
    Place(DLG_KEY_DESCRIPTION, PLACE_BOTTOM, &left, LIMIT_HEIGHT_LEAST, 0, DESCRIPTION_LINES * t);
    FrInsetRect(FR_DOCK_BOTTOM, &left, t);
    Place(DLG_KEY_ACTIONS, PLACE_FILL, &left);
}

} // namespace
} // namespace IDlgKey

void DlgKeyProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgKey;
    switch (msg->message) {
    case FR_MSG_CREATE:
        // The state is static, so two pages at once would overwrite each other's maps and child
        // lookups.
        ASSERT(!s_state.instances);
        ++s_state.instances;
        Build(msg->frame);
        break;
    case FR_MSG_DESTROY:
        --s_state.instances;
        // Nothing is saved here, since each edit has already been saved. The maps keep their old
        // contents until Build loads them again.
        s_state.page = 0;
        break;
    case FR_MSG_CHILD_NOTIFY: OnNotify(*reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
