// The character selection screen: the account's characters in slots over the pre-game scene,
// one of them selected, and playing, creating, renaming and deleting characters. Its procedure
// UiChSelectProc is declared in UiPregame.h; here are its children, notifications, records and
// the list-building steps.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAccount.h"

#include <string>
#include <vector>

// Children.
enum : uint32_t {
    UI_CH_SELECT_CHILD_TITLE = 0,
    UI_CH_SELECT_CHILD_FADING = 2,  // faded out with the info panel; nothing here creates it
    UI_CH_SELECT_CHILD_LOGOUT = 6,
    UI_CH_SELECT_CHILD_PLAY = 7,
    UI_CH_SELECT_CHILD_PLAY_NO_CHAR = 8,
    UI_CH_SELECT_CHILD_CREATE = 10,
    UI_CH_SELECT_CHILD_CREATE_NO_CHAR = 11,
    UI_CH_SELECT_CHILD_DELETE = 12,
    UI_CH_SELECT_CHILD_EDIT_ACCOUNT = 13,
    UI_CH_SELECT_CHILD_INFO = 14,
    UI_CH_SELECT_CHILD_DELETE_DIALOG = 15,
    UI_CH_SELECT_CHILD_RENAME = 16,
    UI_CH_SELECT_CHILD_STATUS = 17,
    UI_CH_SELECT_CHILD_RENAME_PAID = 19,
    UI_CH_SELECT_CHILD_RENAME_REQUIRED = 20,
    UI_CH_SELECT_CHILD_SELECTOR = 21,
    UI_CH_SELECT_CHILD_SLOT_COUNT = 22,
    UI_CH_SELECT_CHILD_SORT = 23,
    UI_CH_SELECT_CHILD_DELETE_WAIT = 24,
    UI_CH_SELECT_CHILD_SELECT_WAIT = 25,
    UI_CH_SELECT_CHILD_ERROR = 26,
};

// Notifications to the parent.
enum : uint32_t {
    UI_CH_SELECT_NOTIFY_EDIT_ACCOUNT = 6,
    UI_CH_SELECT_NOTIFY_ADD_SLOT = 7,   // UiPregameSlotData
    UI_CH_SELECT_NOTIFY_CREATE = 8,     // value: the slot
    UI_CH_SELECT_NOTIFY_CLEAR = 9,
    UI_CH_SELECT_NOTIFY_DELETED = 10,   // the name
    UI_CH_SELECT_NOTIFY_LOGOUT = 11,
    UI_CH_SELECT_NOTIFY_RENAMED = 13,   // UiPregameRename
    UI_CH_SELECT_NOTIFY_PLAY = 14,      // CharPlayRecord
    UI_CH_SELECT_NOTIFY_SELECTED = 15,  // the name (empty when none)
};

// Messages besides UI_CH_SELECT_GET_SLOT (70): a name selected without telling the parent, and
// then played (71).
enum : uint32_t {
    UI_CH_SELECT_PLAY_NAME = 71,
    UI_CH_SELECT_SELECT_NAME = 72,
};

// The dialogs' confirmation (data: the name, or a UiChRenamed).
constexpr uint32_t UI_CH_SELECT_DIALOG_DONE = 6;
// The waiting boxes' cancel button.
constexpr uint32_t UI_CH_SELECT_WAIT_CANCELLED = 7;
// The request kinds a waiting box cancels.
constexpr uint32_t UI_CH_SELECT_CANCEL_DELETE = 12, UI_CH_SELECT_CANCEL_SELECT = 17;

constexpr uint32_t UI_CH_SELECT_PLAY_RENAME = 107;  // the play status asking for a new name first
constexpr uint32_t UI_CH_SELECT_INFO_BACKDROP = 296984;
constexpr uint32_t UI_CH_SELECT_CLICK_SOUND = 175328;
constexpr uint32_t UI_CH_SELECT_SLOT_TEXT = 41843;
// Slots: two, and at most this many extra ones the server grants.
constexpr uint32_t UI_CH_SELECT_BASE_SLOTS = 2, UI_CH_SELECT_MAX_EXTRA_SLOTS = 62;

// What entering the game hands on: the character's record, name and summary data, and the
// online status chosen.
struct CharPlayRecord {
    uint32_t map[4];
    wchar_t  name[GC_NAME_UNITS];
    uint32_t length;
    uint8_t  data[GC_CHARACTER_DATA_BYTES];
    uint32_t status;
};
static_assert(sizeof(CharPlayRecord) == 16 + 2 * GC_NAME_UNITS + 4 + GC_CHARACTER_DATA_BYTES + 4);

// A list entry while the list is built: its slot (-1 until placed) and the character's record
// (all zeros: an empty slot).
struct CharSlotEntry {
    int32_t          slot;
    GcCharacterEntry record;
};

// The sort orders (the enumerated preference CharSortOrder).
enum : uint32_t {
    UI_CH_SELECT_SORT_SLOTS = 0,
    UI_CH_SELECT_SORT_NAMES = 1,
    UI_CH_SELECT_SORT_GROUPED = 2,
};

// Two slots plus the account's extra ones (logged once when the server grants more than are used).
uint32_t UiChSelectSlotCount();
// The listed characters (listing marker 0) by name, then empty entries up to `slots`; `removed`,
// when given, is sorted in among them as an unplaced entry of that name alone. *count: the listed
// characters.
std::vector<CharSlotEntry> UiChSelectCollect(uint32_t slots, const wchar_t removed[], uint32_t * count);
// Slot order's placing: the order text's units (slot + 1, in list order) where they name a free
// slot inside the list, the lowest free slots for the rest. False when the text was inconsistent.
bool         UiChSelectPlace(std::vector<CharSlotEntry> & list, const wchar_t order[]);
// The order text of a placed list: slot + 1 for each leading entry that has a name.
std::wstring UiChSelectOrderText(const std::vector<CharSlotEntry> & list);
// The grouped order: names before empty slots, readable summaries before unreadable ones, the
// group's characters first, then by name.
bool         UiChSelectGroupedBefore(const CharSlotEntry & a, const CharSlotEntry & b);
// Orders a collected list by the sort order; slot order reads SlotOrder and writes it again when
// it was inconsistent.
void         UiChSelectOrder(std::vector<CharSlotEntry> & list, uint32_t sortOrder);

// The sort choice: a label and a drop list whose changes go to the parent.
void UiChSelectSortProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
