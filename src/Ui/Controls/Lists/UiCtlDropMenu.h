// The drop-down menu: an opener child and, while open, a popup list of entries the parent fills
// when asked; a chosen entry is reported with its value. The entry helpers build an entry's icon
// and text and keep its look.
#pragma once
#include "Engine/Frame/Frame.h"

// The creation parameter points to the opener's procedure and creation parameter.
struct UiDropMenuOpener {
    FrameProc proc;
    uintptr_t param;
};

// What an entry frame is created with (its creation parameter points here): its procedure (null:
// UiCtlDropMenuEntryProc), an icon procedure and parameter (no icon when null), an encoded text
// (none when null). The icon takes the toggle image's command 70 (hover look).
struct UiDropMenuEntryLook {
    FrameProc       proc;
    FrameProc       iconProc;
    uintptr_t       iconParam;
    const wchar_t * text;
};

struct UiDropMenuEntryDef {
    uint32_t            value;
    UiDropMenuEntryLook look;
};

// Children of the menu.
constexpr uint32_t UI_DROP_MENU_OPENER = 0;
constexpr uint32_t UI_DROP_MENU_LIST = 1;
// Children of an entry.
constexpr uint32_t UI_DROP_MENU_ENTRY_ICON = 0;
constexpr uint32_t UI_DROP_MENU_ENTRY_TEXT = 1;
// Child ids of the list's items.
constexpr int32_t UI_DROP_MENU_ITEM_ENTRY = 0;
constexpr int32_t UI_DROP_MENU_ITEM_SEPARATOR = 1;

// Commands: add an entry (data: const UiDropMenuEntryDef *), add a disabled one, add a separator
// (data: its procedure, null for the divider), the opener (result: FrameId *), empty the open list
// and ask again, a word for the opener's command 71.
constexpr uint32_t UI_DROP_MENU_ADD = 70;
constexpr uint32_t UI_DROP_MENU_ADD_DISABLED = 71;
constexpr uint32_t UI_DROP_MENU_ADD_SEPARATOR = 72;
constexpr uint32_t UI_DROP_MENU_GET_OPENER = 73;
constexpr uint32_t UI_DROP_MENU_REFILL = 74;
constexpr uint32_t UI_DROP_MENU_TO_OPENER = 75;

// Notifications: the list opened (fill it now); an entry chosen (value: its user value).
constexpr uint32_t UI_DROP_MENU_FILL = 6;
constexpr uint32_t UI_DROP_MENU_CHOSEN = 7;

// The opener asks with these notifications and hears the list close with its command 72 and 0.
constexpr uint32_t UI_DROP_MENU_OPENER_CLOSE = 6;
constexpr uint32_t UI_DROP_MENU_OPENER_OPEN = 7;
constexpr uint32_t UI_DROP_MENU_OPENER_SET_PRESSED = 72;
constexpr uint32_t UI_DROP_MENU_OPENER_SET = 71;

// An entry notifies its menu with this code when it is clicked.
constexpr uint32_t UI_DROP_MENU_ENTRY_CLICKED = 6;

void UiCtlDropMenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The menu's own entry: icon and text in a row, margins of 2 above and below, notification 6 on a
// release of the first button over it.
void UiCtlDropMenuEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The entry's children from its creation record, then its look.
void UiCtlDropMenuEntryCreate(FrameId entry, const UiDropMenuEntryLook * look);
// The text's colour (grey when disabled, light when hovered) and the icon's hover look.
void UiCtlDropMenuEntryUpdate(FrameId entry);
// The highlight of a hovered entry into layer 0 of a draw-content request.
void UiCtlDropMenuEntryDrawArt(FrameId entry, const FrContentRecord & record);

