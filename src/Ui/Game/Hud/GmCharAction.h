// The character action button: a small button that opens a menu of up to six actions on one
// character, each entry naming it; an entry is chosen by pressing the button, dragging onto it
// and releasing, or by clicking it. The choice goes to the parent as code 9 with the action.
#pragma once
#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_CHAR_ACTIONS = 6;
constexpr uint32_t GM_CHAR_ACTION_CHOSEN = 9;
constexpr uint32_t GM_CHAR_ACTION_NAME_UNITS = 19;

// The button's creation data: the actions offered (bits 0-5) and the character's name.
struct GmCharActionData {
    uint32_t        mask;
    const wchar_t * name;
};

void GmCharActionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// An entry of the menu: creation data {action, name}; command 70 (and hovering) highlights it
// while the value is nonzero; a left release notifies the menu with code 6.
struct GmCharActionItemData {
    uint32_t        action;
    const wchar_t * name;
};
constexpr uint32_t GM_CHAR_ACTION_HIGHLIGHT = 70;
void GmCharActionItemProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
