// The character list selector of the selection screen: a card chooser with one card per
// character slot. A character's card shows a live portrait of its model in front of a picture of
// the region where it stands; an empty slot's card a fixed picture. The selector tells its
// parent which card the player picked.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAccount.h"

#include <cstdint>

class UiChModel;

// Created with style 0; its child 0 is the card chooser.
void UiChSelectorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

enum : uint32_t {
    UI_CH_SELECTOR_ADD = 70,         // const UiChSelectorCard *
    UI_CH_SELECTOR_CLEAR = 71,
    UI_CH_SELECTOR_SELECT = 72,      // a name (null selects none); an unknown name changes nothing
    UI_CH_SELECTOR_GET_CHOSEN = 73,  // result: int32_t, -1 for none
    UI_CH_SELECTOR_REMOVE = 74,      // a name: its card becomes an empty slot
    UI_CH_SELECTOR_RENAME = 75,      // const UiChSelectorRename *
};
constexpr uint32_t UI_CH_SELECTOR_CHILD_CARDS = 0;

// A character (its record copied, a reference to its model taken), or an empty slot when the
// record is null.
struct UiChSelectorCard {
    const GcCharacterEntry * record;
    UiChModel *              model;
};

struct UiChSelectorRename {
    wchar_t oldName[GC_NAME_UNITS];
    wchar_t newName[GC_NAME_UNITS];
};
static_assert(sizeof(UiChSelectorRename) == 4 * GC_NAME_UNITS);

// Notification 7 (its value the index): a card was picked. The name is the entry's (not
// terminated when it fills its 20 units), null for an empty slot; the parent may set `activate`,
// and then the chooser keeps its chosen mark where it was.
constexpr uint32_t UI_CH_SELECTOR_NOTIFY_PICKED = 7;
struct UiChSelectorPick {
    const wchar_t * name;
    uint32_t        activate;
    uint32_t        index;
};

// The portrait ring's size and each portrait's side in texels.
constexpr uint32_t UI_CH_SELECTOR_RING = 8;
constexpr uint32_t UI_CH_SELECTOR_PORTRAIT_TEXELS = 128;
// Pictures: the empty card, the region row for unknown places, the band along the upper edge.
constexpr uint32_t UI_CH_SELECTOR_EMPTY_PICTURE = 164398;
constexpr uint32_t UI_CH_SELECTOR_FALLBACK_REGION = 7;
constexpr uint32_t UI_CH_SELECTOR_BAND_PICTURE = 200570;
// The region picture of a region (0-26).
uint32_t UiChSelectorRegionPicture(uint32_t region);
// A card's backdrop: its region's picture over the whole view of an orthographic camera, which it
// is bound to once, with an identity transform.
HandleRec * UiChSelectorMakeBackdrop(uint32_t region);

// The band along the upper edge of a selector of that size: its eight vertices (x, y, z, u, v
// each), every edge's upper vertex first.
void UiChSelectorBandVertices(float width, float height, float vertices[40]);

#ifdef OV_DEV
class CUiChSelector;
// Test seam: the selector's panel (result: CUiChSelector **).
constexpr uint32_t UI_CH_SELECTOR_TEST_PANEL = 0x7FFF0001;
#endif
