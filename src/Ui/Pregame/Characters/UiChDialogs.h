// The character selection's dialogs: deleting a character once its name is typed again, and
// renaming one (the rename the server asks for before play, and the rename service). Each is
// made with a pointer to a pointer to the character's name, tells its parent 6 with the outcome
// or 7 with 0 when the player cancels, and then goes.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAccount.h"

// The delete dialog's children.
enum : uint32_t {
    UI_CH_DELETE_CHILD_TEXT = 0,
    UI_CH_DELETE_CHILD_EDIT = 1,
    UI_CH_DELETE_CHILD_DELETE = 2,
    UI_CH_DELETE_CHILD_CANCEL = 3,
};

// The rename dialogs' children (the required form has 0, 1, 2, 4 and 5, the text being 5).
enum : uint32_t {
    UI_CH_RENAME_CHILD_CANCEL = 0,
    UI_CH_RENAME_CHILD_RENAME = 1,
    UI_CH_RENAME_CHILD_WAIT = 2,
    UI_CH_RENAME_CHILD_ERROR = 3,
    UI_CH_RENAME_CHILD_NAME = 4,       // required: the new name; service: the current one typed again
    UI_CH_RENAME_CHILD_TEXT = 5,       // required: the text naming the character
    UI_CH_RENAME_CHILD_NEW_NAME = 5,   // service: the new name
    UI_CH_RENAME_CHILD_COUNT = 6,
    UI_CH_RENAME_CHILD_TYPE_LABEL = 7,
    UI_CH_RENAME_CHILD_NEW_LABEL = 8,
    UI_CH_RENAME_CHILD_STATUS_ICON = 9,
    UI_CH_RENAME_CHILD_STATUS = 10,
    UI_CH_RENAME_CHILD_MATCH_ICON = 11,
    UI_CH_RENAME_CHILD_MATCH = 12,
    UI_CH_RENAME_CHILD_CONFIRM = 13,
};

constexpr uint32_t UI_CH_DIALOG_DONE = 6, UI_CH_DIALOG_CANCELLED = 7;
constexpr uint32_t UI_CH_RENAME_MAX_WIDTH = 450;
constexpr uint32_t UI_CH_RENAME_TEXT_MATCH = 87736, UI_CH_RENAME_TEXT_NO_MATCH = 87735;

// What a rename tells its parent: the old and the new name.
struct UiChRenamed {
    wchar_t oldName[GC_NAME_UNITS];
    wchar_t newName[GC_NAME_UNITS];
};
static_assert(sizeof(UiChRenamed) == 4 * GC_NAME_UNITS);

// The delete dialog: tells its parent 6 with the name it was made for.
void UiChDeleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The rename the server asks for before play, and the rename service; both tell 6 with a
// UiChRenamed once the server renamed the character.
void UiChRenameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiChPaidRenameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
