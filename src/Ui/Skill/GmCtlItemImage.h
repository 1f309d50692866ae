// The item image: one item as a square icon with a backdrop, a frame, an optional hotkey digit,
// quantity and overlay, each a textured quad in a content layer, scaled with the control. While
// the icon's file is still being fetched a loading overlay waits for it and fades out.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation record (optional).
struct GmItemImageCreate {
    uint32_t flags;
    uint32_t aux;
    uint32_t item;
    uint32_t kind;
};
static_assert(sizeof(GmItemImageCreate) == 16);

// Message 75's record.
struct GmItemImageItem {
    uint32_t aux;
    uint32_t item;
    uint32_t kind;
};
static_assert(sizeof(GmItemImageItem) == 12);

// Item kinds.
enum : uint32_t {
    GM_ITEM_KIND_INVENTORY = 0,
    GM_ITEM_KIND_PVP = 1,
    GM_ITEM_KIND_PVP_UPGRADE = 2,
    GM_ITEM_KIND_NONE = 3,
};

// Flags word.
enum : uint32_t {
    GM_ITEM_IMAGE_NO_BACKDROP = 0x1,
    GM_ITEM_IMAGE_NO_BACKDROP_2 = 0x2,
    GM_ITEM_IMAGE_CELL_3 = 0x4,
    GM_ITEM_IMAGE_DIMMED = 0x8,
    GM_ITEM_IMAGE_QUANTITY = 0x20,
    GM_ITEM_IMAGE_OVERLAY_A = 0x40,
    GM_ITEM_IMAGE_OVERLAY_B = 0x80,
    GM_ITEM_IMAGE_TIP_PLACE = 0x100,
    GM_ITEM_IMAGE_FIXED_ICON = 0x200,
    GM_ITEM_IMAGE_NO_TIP = 0x400,
    GM_ITEM_IMAGE_FRAME_1 = 0x800,
    GM_ITEM_IMAGE_DRAG_COPY = 0x1000,
};

enum : uint32_t {
    GM_ITEM_IMAGE_GET_ITEM = 70,      // result: the item
    GM_ITEM_IMAGE_GET_QUANTITY = 71,  // result: the override, else the item's quantity, 0 without one
    GM_ITEM_IMAGE_SET_QUANTITY = 72,  // data: 0-250, or -1 for the item's own
    GM_ITEM_IMAGE_SET_FLAGS = 73,     // data: the flags word
    GM_ITEM_IMAGE_SET_HOTKEY = 74,    // data: the key code (0 none)
    GM_ITEM_IMAGE_SET_ITEM = 75,      // data: GmItemImageItem
    GM_ITEM_IMAGE_SET_SIZE = 76,      // data: {width, height} as two floats
};
constexpr int32_t  GM_ITEM_IMAGE_QUANTITY_OWN = -1;
constexpr uint32_t GM_ITEM_IMAGE_QUANTITY_MAX = 250;
// The loading overlay's notification to the control: its file has arrived.
constexpr uint32_t GM_ITEM_LOADING_ARRIVED = 6;

// The parts (model index) and their art.
enum : uint32_t {
    GM_ITEM_PART_BACKDROP,
    GM_ITEM_PART_HOTKEY,
    GM_ITEM_PART_ICON,
    GM_ITEM_PART_FRAME,
    GM_ITEM_PART_OVERLAY_A,
    GM_ITEM_PART_OVERLAY_B,
    GM_ITEM_PART_QUANTITY,  // to GM_ITEM_PART_QUANTITY + 3
    GM_ITEM_PARTS = 10,
};
constexpr uint32_t GM_ART_ITEM_BACKDROP = 108152, GM_ART_ITEM_FRAME = 108154, GM_ART_ITEM_OVERLAY_A = 107278,
                   GM_ART_ITEM_HOTKEYS = 143031, GM_ART_ITEM_FIXED_ICON = 197730, GM_ART_ITEM_OVERLAY_B = 337391,
                   GM_ART_ITEM_QUANTITY = 107278, GM_ART_ITEM_LOADING = 257172;
// Numeric preference: tinted backdrops.
constexpr uint32_t GM_PREF_TINTED_BACKDROPS = 88;

void GmCtlItemImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The loading overlay (child 0 of the control): created with GmItemLoadingCreate.
void GmCtlItemLoadingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
struct GmItemLoadingCreate {
    uint32_t    item;
    HandleRec * material;
    uint32_t    kind;
};

// The hotkey cell of a key code, -1 for none.
int32_t  GmItemImageHotkeyCell(uint32_t code);
// The item's tint colour (ARGB) by its kind's record flags.
uint32_t GmItemImageTint(uint32_t item, uint32_t kind);
// The archive file of the item's icon, 0 when there is none to wait for.
uint32_t GmItemImageIconFile(uint32_t item, uint32_t kind);

#ifdef OV_DEV
// Tests: what the last draw of the control put where: per part its cell (-1 not drawn), colour
// and alpha.
struct GmItemImageDrawn {
    int32_t  cells[GM_ITEM_PARTS];
    uint32_t colours[GM_ITEM_PARTS];
};
constexpr uint32_t GM_ITEM_IMAGE_DEV_DRAWN = 90;  // result: GmItemImageDrawn
#endif
