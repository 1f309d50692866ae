// The character selection screen: its children, the list of slots, the selection and the buttons
// that follow it, and the procedure.
#include "Ui/Pregame/Characters/UiChSelectPanel.h"

#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Characters/UiChSelectDev.h"
#include "Ui/Pregame/Characters/UiChInfo.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/Characters/UiChSelector.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameSlots.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace IUiChSelect {
namespace {

// Runs the character selection screen as one frame whose children are the buttons, the slot
// selector, the info panel and the status list. OnCreate makes the children, and BuildList then
// collects and sorts the characters and hands each slot to both the parent and the selector.
// Selection changes in this code pass through SetSelection, which updates the info panel, the
// buttons, the parent and the selector in that order. UpdateButtons works from m_selected, m_count
// and m_slotCount, so those must be current before it runs. Server events and account changes come
// back in through OnSystemEvent and Message, which rebuild or extend the list.
constexpr char     TRACE[] = "UiChSelect";
// Applied at the end of OnCreate and again whenever a child is made later, as the title and the
// info panel are.
constexpr wchar_t  FORM[] = L"UiCharSelect";
constexpr float    FADE_SECONDS = 0.25f;
constexpr uint32_t FADE_FROM_START = 4;
constexpr uint32_t LAYER = 0, BLEND = 7;
constexpr float    INFO_RAISE = 36;
constexpr float    INFO_TEXTURE[2] = {128, 128};

constexpr uint32_t TITLE_STYLE = 0x24000, SLOT_COUNT_STYLE = 0x4000, SORT_STYLE = 0x300;
constexpr TextId   TEXT_TITLE = 452;
constexpr uint32_t SLOT_COUNT_FLAGS = 8;
constexpr int32_t  SELECTOR_ORDER = -1, SORT_ORDER = 2, INFO_ORDER = 1;
// The account's data changed: application messages with no name of the connection layer.
constexpr uint32_t GC_APP_ACCOUNT_DATA_20 = 20, GC_APP_ACCOUNT_DATA_26 = 26;

struct Button {
    uint32_t        id, style;
    TextId          text;
    const wchar_t * name;
};
// In the order they are made.
constexpr Button BUTTONS[] = {
    {UI_CH_SELECT_CHILD_PLAY, 0x620000, 451, L"Play"},
    {UI_CH_SELECT_CHILD_CREATE, 0x220000, 447, L"CharCreate"},
    {UI_CH_SELECT_CHILD_PLAY_NO_CHAR, 0x220000, 451, L"PlayNoChar"},
    {UI_CH_SELECT_CHILD_CREATE_NO_CHAR, 0x620000, 447, L"CharCreateNoChar"},
    {UI_CH_SELECT_CHILD_DELETE, 0x220002, 448, L"CharDelete"},
    {UI_CH_SELECT_CHILD_LOGOUT, 0x222000, 450, L"Logout"},
    {UI_CH_SELECT_CHILD_EDIT_ACCOUNT, 0x220000, 449, L"EditAcct"},
    {UI_CH_SELECT_CHILD_RENAME, 0x220002, 87533, L"CharRename"},
};

// The value travels with the entry and is not its position: the first one listed carries 1 and the
// last carries 0.
struct StatusItem {
    TextId  text;
    int32_t value;
};
constexpr StatusItem STATUS_ITEMS[] = {{71971, 1}, {71968, 3}, {71969, 2}, {71970, 0}};

// Reads the encoder's 16-bit units as wchar_t, which relies on wchar_t being two bytes, as it is
// on Windows.
const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// Drawn in front of the info panel's own procedure: the backdrop reaching above the panel.
void InfoBackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The record's layers are a bit mask, so layer 0 is tested as bit value 1. The height grows by
    // INFO_RAISE: a panel 200 high gets a backdrop 236 high.
    if (msg->message == FR_MSG_DRAW_CONTENT) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (record.layers & (1u << LAYER))
            UiArtDrawTexture(msg->frame, {0, 0, record.width, record.height + INFO_RAISE}, UI_CH_SELECT_INFO_BACKDROP,
                             INFO_TEXTURE, BLEND, 0, LAYER, nullptr);
    }
    // Reached for every message, drawing included. The backdrop is already down by then, so the
    // panel's own content lands on top of it.
    FrDefaultProc(msg, data, result);
}

// A zero frame is skipped, which lets FadeInfoOut pass children that may not exist.
void Fade(FrameId frame, float from, float to) {
    if (frame)
        FrFadeContent(frame, FADE_FROM_START, from, to, FADE_SECONDS);
}

} // namespace
} // namespace IUiChSelect

using namespace IUiChSelect;

// The children come first because BuildList fills and switches them by id. The selection is
// emptied before BuildList, which would otherwise take leftover text for a selection to restore.
void CUiChSelect::OnCreate(uintptr_t) {
    FrSetMouseFlags(m_frame, 0, ~0u);
    CreateChildren();
    m_selected[0] = 0;
    BuildList(uint32_t(PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER)));
    Fade(m_frame, 0, 1);
    if (!m_count) {
        // The player lands on creation at once.
        PressCreate();
        // Handling the press can end with this frame destroyed, so its validity is tested before
        // the frame is used again.
        if (!FrIsValid(m_frame))
            return;
    }
    FrApplyForm(m_frame, FORM);
    FrSubscribeMessage(m_frame, UI_MSG_ACCOUNT_DATA_CHANGED);
    FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
}

void CUiChSelect::PressCreate() {
    // Without a selection CharCreate is disabled and its twin takes the press.
    const FrameId create = Child(UI_CH_SELECT_CHILD_CREATE);
    // The choice rests on the enabled state that UpdateButtons set, not on visibility, so
    // SetSelection must have run before this.
    FrSendMessage(FrIsEnabled(create) ? create : Child(UI_CH_SELECT_CHILD_CREATE_NO_CHAR), CTL_BTN_CLICK, 0, 0);
}

void CUiChSelect::CreateTitle() {
    ActLoginDevCreate(TRACE, m_frame, TITLE_STYLE, UI_CH_SELECT_CHILD_TITLE, UiCtlTextProc,
                      reinterpret_cast<uintptr_t>(Encoded(TEXT_TITLE)), L"Title");
}

// Child ids rather than creation order are how the rest of the code finds these frames. The order
// keys are given separately, after each frame exists.
void CUiChSelect::CreateChildren() {
    CreateTitle();
    for (const Button & b : BUTTONS)
        ActLoginDevCreate(TRACE, m_frame, b.style, b.id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(Encoded(b.text)),
                          b.name);
    const FrameId status =
        ActLoginDevCreate(TRACE, m_frame, 0, UI_CH_SELECT_CHILD_STATUS, UiCtlDropListProc, 0, L"StatusOverride");
    for (const StatusItem & item : STATUS_ITEMS)
        CtlDropListAddItem(status, Encoded(item.text), item.value);
    CtlDropListSelect(status, 0);
    const FrameId selector =
        ActLoginDevCreate(TRACE, m_frame, 0, UI_CH_SELECT_CHILD_SELECTOR, UiChSelectorProc, 0, L"Selector");
    FrSetOrderKey(selector, SELECTOR_ORDER);
    const FrameId sort = ActLoginDevCreate(TRACE, m_frame, SORT_STYLE, UI_CH_SELECT_CHILD_SORT, UiChSelectSortProc,
                                           0, L"Sort");
    FrSetOrderKey(sort, SORT_ORDER);
    const FrameId slots =
        ActLoginDevCreate(TRACE, m_frame, SLOT_COUNT_STYLE, UI_CH_SELECT_CHILD_SLOT_COUNT, CtlTextProc, 0, L"SlotCount");
    FrSendMessage(slots, CTL_TEXT_SET_FLAGS, SLOT_COUNT_FLAGS, 0);
}

void CUiChSelect::OnDrawContent(uintptr_t data) {
    const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
    // The backdrop is left out while the veil is on, the same condition that hides the buttons in
    // UpdateButtons.
    if ((record.layers & (1u << LAYER)) && !m_veil.On())
        UiArtDrawBackdrop(m_frame, {record.width, record.height}, LAYER);
}

// Button visibility depends on FrIsVisible for this frame, so it has to be worked out again when
// the screen is shown.
void CUiChSelect::OnShow(uintptr_t) {
    UpdateButtons();
}

// Passes the new enabled state to the selector. The buttons keep the state UpdateButtons gave
// them.
void CUiChSelect::OnEnable(uintptr_t data) {
    if (const FrameId selector = Child(UI_CH_SELECT_CHILD_SELECTOR))
        FrEnable(selector, int(data));
}

void CUiChSelect::BuildList(uint32_t sortOrder) {
    m_sortOrder = sortOrder;
    // Sets m_count, which UpdateSlotText prints and UpdateButtons compares with m_slotCount. Both
    // counts must be fresh before SetSelection is reached below.
    std::vector<CharSlotEntry> list = UiChSelectCollect(UiChSelectSlotCount(), nullptr, &m_count);
    UpdateSlotText();
    UiChSelectOrder(list, sortOrder);
    FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_CLEAR, 0, 0);
    if (const FrameId selector = Child(UI_CH_SELECT_CHILD_SELECTOR))
        FrSendMessage(selector, UI_CH_SELECTOR_CLEAR, 0, 0);
    // Restarted together with the two clears, since AddSlot counts up from here and ChosenCard
    // uses the total as its upper bound.
    m_slotsListed = 0;
    // A record with an empty name stands for an empty slot and is passed on as null.
    for (const CharSlotEntry & e : list)
        AddSlot(e.record.name[0] ? &e.record : nullptr);
    UiChSelectDevTraceList(list);
    // An existing selection survives the rebuild. Failing that, the login character is chosen if
    // its listing marker is 0, and otherwise nothing is selected.
    if (m_selected[0]) {
        // A copy is needed because SetSelection writes into m_selected, and wmemcpy must not be
        // given overlapping source and destination.
        wchar_t name[UI_CH_SELECT_NAME_UNITS];
        std::wcsncpy(name, m_selected, UI_CH_SELECT_NAME_UNITS);
        SetSelection(name, UI_CH_SELECT_NAME_UNITS, true);
    } else if (const GcCharacterEntry * current = GcFindCharacter(GcGetLoginCharacterName());
               current && current->value == 0) {
        SetSelection(current->name, GC_NAME_UNITS, true);
    } else {
        SetSelection(nullptr, 0, true);
    }
    // ChosenCard gives -1 when no slot is chosen; this is stored as 0, so UI_CH_SELECT_GET_SLOT
    // reports a non-negative slot after a rebuild.
    m_lastSlot = std::max(ChosenCard(), 0);
}

int32_t CUiChSelect::ChosenCard() const {
    int32_t index = -1;
    if (const FrameId selector = Child(UI_CH_SELECT_CHILD_SELECTOR))
        FrSendMessage(selector, UI_CH_SELECTOR_GET_CHOSEN, 0, reinterpret_cast<uintptr_t>(&index));
    // The chooser keeps its index across a rebuild: past a shorter list it names no slot.
    return index < int32_t(m_slotsListed) ? index : -1;
}

// Null makes an empty slot with no model. A record passed from BuildList points into its local
// list, so the pointer is good only until BuildList returns.
void CUiChSelect::AddSlot(const GcCharacterEntry * record) {
    ++m_slotsListed;
    UiChModel * model = record ? UiChModelInit() : nullptr;
    const UiPregameSlotData slot{record, model};
    FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_ADD_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
    const UiChSelectorCard card{record, model};
    if (const FrameId selector = Child(UI_CH_SELECT_CHILD_SELECTOR))
        FrSendMessage(selector, UI_CH_SELECTOR_ADD, reinterpret_cast<uintptr_t>(&card), 0);
    // Each receiver keeps its own reference.
    if (model)
        model->Release();
}

void CUiChSelect::UpdateSlotText() {
    // Stores the current slot count as well as showing it, so RefreshAccount must read the old
    // m_slotCount before calling this.
    m_slotCount = UiChSelectSlotCount();
    const uint16_t * text = TextEncodeIdParams(UI_CH_SELECT_SLOT_TEXT, TEXT_PARAM_NUM1, m_slotCount,
                                               TEXT_PARAM_NUM1 + 1, m_count, TEXT_PARAM_END);
    CtlTextSetText(Child(UI_CH_SELECT_CHILD_SLOT_COUNT), reinterpret_cast<const wchar_t *>(text));
    UiChSelectDevTraceSlotText(m_slotCount, m_count);
}

void CUiChSelect::UpdateButtons() {
    // With 3 characters in 4 slots and one selected, Create, Play, Delete, Rename and Status all
    // show. With 4 in 4, room is false and both Create twins are hidden, though the selection
    // still decides which is enabled.
    const bool v = FrIsVisible(m_frame) && !m_veil.On(), s = m_selected[0] != 0, n = m_count > 0;
    const bool room = m_count < m_slotCount;
    struct Rule {
        uint32_t id;
        int      enable;  // -1 unchanged
        bool     show;
    };
    // Each twin shares its button's place and lies over it: a disabled one would take the click
    // and drop it, so only the enabled one of a pair shows. PlayNoChar, wanted only beside a
    // selection but enabled only without one, never shows.
    const Rule rules[] = {
        {UI_CH_SELECT_CHILD_CREATE, s, v && room && s},
        {UI_CH_SELECT_CHILD_PLAY, s, v && s},
        {UI_CH_SELECT_CHILD_CREATE_NO_CHAR, !s, v && room && !s},
        {UI_CH_SELECT_CHILD_PLAY_NO_CHAR, !s, false},
        // Made disabled; usable whenever there is a character to act on.
        {UI_CH_SELECT_CHILD_DELETE, s, v && n && s},
        {UI_CH_SELECT_CHILD_EDIT_ACCOUNT, -1, v},
        {UI_CH_SELECT_CHILD_RENAME, s, v && n && s},
        {UI_CH_SELECT_CHILD_LOGOUT, -1, v},
        {UI_CH_SELECT_CHILD_STATUS, -1, v && s},
    };
    for (const Rule & r : rules) {
        const FrameId child = Child(r.id);
        if (!child)
            continue;
        // Enabling is applied even to a button about to be hidden, because PressCreate asks for
        // that state.
        if (r.enable >= 0)
            FrEnable(child, r.enable);
        FrShow(child, r.show);
    }
}

// The title is made anew, so the form is applied again to cover it. Growth in slots is appended as
// empty ones: going from 4 to 6 adds two, and a count that is not higher adds none. The listed
// characters are left as they are.
void CUiChSelect::RefreshAccount() {
    if (const FrameId title = Child(UI_CH_SELECT_CHILD_TITLE))
        FrDestroy(title);
    CreateTitle();
    FrApplyForm(m_frame, FORM);
    const uint32_t before = m_slotCount;
    const uint32_t after = UiChSelectSlotCount();
    for (uint32_t i = before; i < after; ++i)
        AddSlot(nullptr);
    UpdateSlotText();
}

// Null or empty text clears the selection. `units` bounds the read for names held in fixed arrays,
// and at most UI_CH_SELECT_NAME_UNITS - 1 units are kept, leaving room for the terminator.
// `notify` is false when the name arrives through Message, so the parent is not told.
void CUiChSelect::SetSelection(const wchar_t name[], uint32_t units, bool notify) {
    const size_t length = name ? wcsnlen(name, std::min(units, UI_CH_SELECT_NAME_UNITS - 1)) : 0;
    std::wmemcpy(m_selected, name ? name : L"", length);
    m_selected[length] = 0;
    if (m_selected[0])
        ShowInfo();
    else
        FadeInfoOut();
    UpdateButtons();
    UiChSelectDevTraceSelected(m_selected);
    if (notify)
        FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_SELECTED, 0, reinterpret_cast<uintptr_t>(m_selected));
    // The parent's answer to the notification may destroy this frame, so the selector is looked up
    // only if the frame is still valid.
    if (!FrIsValid(m_frame))
        return;
    if (const FrameId selector = Child(UI_CH_SELECT_CHILD_SELECTOR))
        FrSendMessage(selector, UI_CH_SELECTOR_SELECT, reinterpret_cast<uintptr_t>(m_selected), 0);
}

// An existing panel is given the new name; otherwise one is made. The backdrop procedure is
// attached in the creating branch alone, so changing characters does not attach it again.
void CUiChSelect::ShowInfo() {
    FrameId info = Child(UI_CH_SELECT_CHILD_INFO);
    const bool made = !info;
    if (!made) {
        FrSendMessage(info, UI_CH_INFO_SET_CHARACTER, reinterpret_cast<uintptr_t>(m_selected), 0);
    } else {
        info = ActLoginDevCreate(TRACE, m_frame, 0, UI_CH_SELECT_CHILD_INFO, UiChInfoProc,
                                 reinterpret_cast<uintptr_t>(m_selected), L"Info");
        FrApplyForm(m_frame, FORM);
        FrAttachProc(info, InfoBackdropProc, 0);
        FrSetOrderKey(info, INFO_ORDER);
    }
    FrFadeContent(info, made ? FADE_FROM_START : 0, 0, 1, FADE_SECONDS);
}

// The info panel is faded but not destroyed, so the next ShowInfo finds it and takes the reuse
// path.
void CUiChSelect::FadeInfoOut() {
    Fade(Child(UI_CH_SELECT_CHILD_INFO), 1, 0);
    Fade(Child(UI_CH_SELECT_CHILD_FADING), 1, 0);
}

// The two payload replies are read only when data is present and at least as long as the structure
// expected; shorter ones are dropped.
void CUiChSelect::OnSystemEvent(uintptr_t data) {
    const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
    switch (event.messageId) {
    case GC_APP_ACCOUNT_DATA_20:
    case GC_APP_ACCOUNT_DATA_26: RefreshAccount(); break;
    case GC_APP_DELETED:
        if (event.data && event.bytes >= sizeof(GcNamePayload))
            DeleteReply(event.data);
        break;
    case GC_APP_SELECTED:
        if (event.data && event.bytes >= sizeof(GcSelectPayload))
            SelectReply(event.data);
        break;
    // Rebuilds in the sort order already in use, and BuildList restores the name held in
    // m_selected.
    case GC_APP_PLAY: BuildList(m_sortOrder); break;
    default: break;
    }
}

void CUiChSelect::Message(uint32_t message, uintptr_t data, uintptr_t result) {
    switch (message) {
    case UI_CH_SELECT_GET_SLOT:
        if (result)
            *reinterpret_cast<int32_t *>(result) = m_lastSlot;
        break;
    case UI_CH_SELECT_PLAY_NAME:
        // The selection is set first because Play takes no name of its own.
        SetSelection(reinterpret_cast<const wchar_t *>(data), UI_CH_SELECT_NAME_UNITS, false);
        Play();
        break;
    case UI_CH_SELECT_SELECT_NAME:
        SetSelection(reinterpret_cast<const wchar_t *>(data), UI_CH_SELECT_NAME_UNITS, false);
        break;
    case UI_MSG_ACCOUNT_DATA_CHANGED: RefreshAccount(); break;
    default: break;
    }
}

void UiChSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    const uint32_t m = msg->message;
    // The range test needs the screen's message numbers, 70 to 72, to stay contiguous; a new one
    // outside them would not reach Message.
    const bool own = (m >= UI_CH_SELECT_GET_SLOT && m <= UI_CH_SELECT_SELECT_NAME) || m == UI_MSG_ACCOUNT_DATA_CHANGED;
    // Message needs a live object, so these are taken here only once the instance slot is filled.
    // Otherwise they fall through to the general instance handling below.
    if (own && msg->param && *msg->param) {
        static_cast<CUiChSelect *>(UiCtlInstanceGetObject(msg))->Message(m, data, result);
        return;
    }
    UiCtlInstance<CUiChSelect>(msg, data, result);
}
