// The 3-D card chooser: a row of cards that rise into place, one of which the player chooses with
// the mouse or the navigation keys.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation parameter, copied when the control is created; at least 3 visible positions.
struct UiCardSelectParam {
    float    cardWidth;
    float    cardHeight;
    float    endDepth;
    float    depthFactor;
    float    labelPixelDivisor;  // divides the label box's size
    uint32_t visibleCount;       // card positions on the arc
};
static_assert(sizeof(UiCardSelectParam) == 24);

enum : uint32_t {
    UI_CARD_SELECT_ADD = 70,          // const UiCardSelectCard *
    UI_CARD_SELECT_CLEAR = 71,
    UI_CARD_SELECT_DISABLE = 72,      // card index; the choice moves on from a chosen card
    UI_CARD_SELECT_ENABLE = 73,       // card index
    UI_CARD_SELECT_GET_CHOSEN = 74,   // result: int32_t, -1 for none
    UI_CARD_SELECT_IS_ON_SCREEN = 75, // card index; result: uint32_t
    UI_CARD_SELECT_RESTART = 76,      // the cards rise again
    UI_CARD_SELECT_CHOOSE = 77,       // card index or -1 (none); silent, without notification or chosen mark
    UI_CARD_SELECT_SET_MATERIAL = 78, // const UiCardSelectMaterial *
    UI_CARD_SELECT_SET_LABEL = 79,    // const UiCardSelectLabel *
};

struct UiCardSelectCard {
    uint32_t    selectable;
    HandleRec * material;  // the chooser takes its own reference
    float       u0, v0, u1, v1;
};

struct UiCardSelectMaterial {
    uint32_t    index;
    HandleRec * material;
};

struct UiCardSelectLabel {
    uint32_t         index;
    uint32_t         flags;  // bit 0: vertical
    FrameId          owner;  // not read
    const uint16_t * text;  // encoded
};

// Notifications: 6 highlight changed, 7 chosen, 8 a card that is not selectable was pressed
// (its index the value).
enum : uint32_t {
    UI_CARD_SELECT_NOTIFY_HIGHLIGHT = 6,
    UI_CARD_SELECT_NOTIFY_CHOSEN = 7,
    UI_CARD_SELECT_NOTIFY_REFUSED = 8,
};
// Notification 6's data points at this record.
struct UiCardSelectHighlight {
    uint32_t pointed;  // 1 when the mouse is over the card
    uint32_t index;
};
// Notification 7's data points at this record (its value is the index); the parent may set
// `confirm`, and then the chosen mark stays.
struct UiCardSelectChoice {
    uint32_t confirm;  // 1 for a double click
    uint32_t index;
};

void UiCardSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// A card face's material showing a picture file; the caller closes it.
HandleRec * UiCardSelectLoadPicture(uint32_t picture);
// Adds card `index` (the next one) showing the whole of a picture file, with its encoded label.
void UiCardSelectAddPicture(FrameId cards, uint32_t index, uint32_t picture, const uint16_t label[]);

#ifdef OV_DEV
class CUiCardSelect;
// Test seam: the control's panel (result: CUiCardSelect **).
constexpr uint32_t UI_CARD_SELECT_TEST_PANEL = 0x7FFF0000;
#endif
