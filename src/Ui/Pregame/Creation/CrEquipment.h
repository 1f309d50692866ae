// The creation character's outfit: the doll keeps the pre-game model's look and equipment in
// step with the creation context and waits for the item files, its download indicator shows the
// pieces still coming, and the item colour group dyes the five armour pieces. Each is created
// with the creation context (CCrContext *) as its parameter, except the indicator and pickers.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// The doll (`Doll`): child 0 the download indicator.
constexpr uint32_t CR_DOLL_CHILD_DOWNLOAD = 0;
void CrAppearanceDollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The download indicator (`Download`): child 0 the text, child e + 1 the icon of equipment slot e.
enum : uint32_t {
    CR_DOWNLOAD_CHILD_TEXT = 0,
    CR_DOWNLOAD_WAIT = 70,     // data: an equipment slot whose files are coming
    CR_DOWNLOAD_ARRIVED = 71,  // data: the equipment slot
};
constexpr uint32_t CR_ART_DOWNLOAD_ICONS = 122641;  // eight 32 x 32 cells
constexpr float    CR_DOWNLOAD_ICON_SIDE = 24, CR_DOWNLOAD_ICON_STEP = 28, CR_DOWNLOAD_TEXT_GAP = 4;
void CrDownloadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The icon cell of an equipment slot, -1 for none.
int32_t CrDownloadIcon(uint32_t equipSlot);

// The item colour group (`ItemColor`): pickers 0-4 (creation slots 0-4), their labels 5-9.
constexpr uint32_t CR_ITEM_COLOR_PICKERS = 5;
void CrItemColorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// A picker: child 0 `ShowHead` (the head's only), 1 `ItemIcon`, 2 `Colors`.
struct CrItemColorPickParam {
    uint32_t slot;  // creation slot, at most 8
};
enum : uint32_t {
    CR_PICK_CHILD_SHOW_HEAD = 0,
    CR_PICK_CHILD_ICON = 1,
    CR_PICK_CHILD_COLORS = 2,
    CR_PICK_SET_DYE = 70,   // data: a dye code
    CR_PICK_SET_ITEM = 71,  // data: an item id, 0 none
    CR_PICK_REDRAW = 72,
};
// Notifications of a picker to the group: show the head piece (value 1) or not (0); a dye
// chosen (data: CrItemColorDye).
enum : uint32_t {
    CR_PICK_NOTIFY_SHOW_HEAD = 6,
    CR_PICK_NOTIFY_DYE = 7,
};
struct CrItemColorDye {
    uint32_t slot;
    uint32_t index;  // among the creation dyes
};
void CrItemColorPickProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Professions whose head pieces take no dye.
bool CrHeadTakesNoDye(uint32_t profession);
// The interface sound of the colour choices.
constexpr uint32_t CR_SOUND_COLOR = 175324;
