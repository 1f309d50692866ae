// The start menu: the HUD's bar with its pop-up list of entries, the shortcut icons dragged out
// of it, and the table that says which entries the current instance shows and allows.
#pragma once
#include "Engine/Frame/Frame.h"

// Entries 0..16; GM_START_MENU_ENTRIES stands for none (and a divider in the list order).
constexpr uint32_t GM_START_MENU_ENTRIES = 17;
enum GmStartMenuEntry : uint32_t {
    GM_ENTRY_INV_AGGREGATE, GM_ENTRY_ATTRIBUTES, GM_ENTRY_DECK_BUILDER, GM_ENTRY_QUIT, GM_ENTRY_FRIENDS,
    GM_ENTRY_GUILD, GM_ENTRY_HELP_GUIDE, GM_ENTRY_INVENTORY, GM_ENTRY_WORLD_MAP, GM_ENTRY_MAP_WINDOW,
    GM_ENTRY_OBSERVE_SELECT, GM_ENTRY_LEAVE_OBSERVER, GM_ENTRY_OPTIONS, GM_ENTRY_PARTY, GM_ENTRY_PARTY_SEARCH,
    GM_ENTRY_QUEST, GM_ENTRY_SCORE_CHART,
};
constexpr uint32_t GM_START_MENU_NO_KEY = 117;

// The table (an entry above 16 is asserted).
bool             GmStartMenuEntryShown(uint32_t entry);
bool             GmStartMenuEntryEnabled(uint32_t entry);
bool             GmStartMenuCanOpen(uint32_t entry);
bool             GmStartMenuMatchKeepsScore();
const uint16_t * GmStartMenuEntryText(uint32_t entry);
// The entry's key action and the first key bound to it, GM_START_MENU_NO_KEY when none.
void             GmStartMenuEntryKey(uint32_t entry, uint32_t * action, uint32_t * key);
// The *counter-th entry of the key action (the counter grows), GM_START_MENU_ENTRIES when none.
uint32_t         GmStartMenuEntryForKey(uint32_t action, uint32_t * counter);
uint32_t         GmStartMenuIconGroup(uint32_t entry);
uint32_t         GmStartMenuPlacementSlot(uint32_t entry);

// Shortcut icons (child GM_START_MENU_ICON_CHILD + entry of the view): whether the entry has one,
// made at its stored place, placed at a drop point (in the parent's coordinates), removed.
constexpr uint32_t GM_START_MENU_ICON_CHILD = 114;
bool GmStartMenuHasIcon(uint32_t entry);
void GmStartMenuIconRestore(uint32_t entry, FrameId parent, uint32_t childId);
void GmStartMenuIconPlace(uint32_t entry, FrameId parent, uint32_t childId, Vec2 point);
void GmStartMenuIconRemove(uint32_t entry, FrameId parent, uint32_t childId);

// Placement-record flags of a shortcut icon's slot: written by a placement, no icon, anchored at
// the left, upper, right or lower edge.
constexpr uint32_t GM_ICON_PLACED = 0x1, GM_ICON_NONE = 0x2, GM_ICON_LEFT = 0x4, GM_ICON_UPPER = 0x8,
                   GM_ICON_RIGHT = 0x10, GM_ICON_LOWER = 0x20;

// The bar (child 110 of the view) and its list; the icon procedure of list items and shortcuts.
void GmStartMenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmStartMenuListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmStartMenuEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmStartMenuIconProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Opens the bar's list when closed, closes it when open.
void GmStartMenuToggle(FrameId bar);

// Notification codes to the view: from the bar, an entry dropped {entry, point} and an entry
// chosen {entry}; from a shortcut icon, clicked, dropped on the bar, dropped elsewhere {point}.
constexpr uint32_t GM_MENU_DROPPED = 9, GM_MENU_CHOSEN = 10;
constexpr uint32_t GM_ICON_CLICKED = 6, GM_ICON_ON_BAR = 9, GM_ICON_MOVED = 11;
struct GmMenuDrop {
    uint32_t entry;
    Vec2     point;
};
// Drag kinds: an entry of the list, a shortcut icon.
constexpr uint32_t GM_DRAG_ENTRY = 9, GM_DRAG_ICON = 10;

// Art files: the bar's image list, the list border, the icon sheet; the drop cursors.
constexpr uint32_t GM_ART_START_MENU_BORDER = 143778, GM_ART_START_MENU_BAR = 143780, GM_ART_START_MENU_ICONS = 143781;
constexpr uint32_t GM_CURSOR_DROP_REFUSED = 8957, GM_CURSOR_DROP_REFUSED_OVERLAY = 89820,
                   GM_CURSOR_DROP_ACCEPTED = 9075, GM_CURSOR_ICON_HOVER = 134684;
