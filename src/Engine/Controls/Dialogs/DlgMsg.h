// The engine's message box: an optional icon, a scrolling mark-up text, one to three buttons
// and an optional check box, sized to its text. It reports the button pressed to its parent and
// then destroys itself (unless DLG_MSG_STAYS).
#pragma once
#include "Engine/Frame/Frame.h"

// Style bits: the buttons (see DlgMsgButtons), the check box, the icon, staying open, wide text.
constexpr uint32_t DLG_MSG_BUTTON_2 = 0x1000;
constexpr uint32_t DLG_MSG_CHECK_BOX = 0x2000;
constexpr uint32_t DLG_MSG_BUTTON_4 = 0x4000;
constexpr uint32_t DLG_MSG_BUTTON_5 = 0x8000;
constexpr uint32_t DLG_MSG_BUTTON_6 = 0x10000;
constexpr uint32_t DLG_MSG_ICON_2 = 0x20000;
constexpr uint32_t DLG_MSG_ICON_1 = 0x40000;
constexpr uint32_t DLG_MSG_ICON_0 = 0x80000;
constexpr uint32_t DLG_MSG_ICONS = DLG_MSG_ICON_2 | DLG_MSG_ICON_1 | DLG_MSG_ICON_0;
constexpr uint32_t DLG_MSG_STAYS = 0x100000;
constexpr uint32_t DLG_MSG_WIDE = 0x400000;

// Child ids.
enum : uint32_t {
    DLG_MSG_CHILD_ICON = 0,
    DLG_MSG_CHILD_TEXT = 1,
    DLG_MSG_CHILD_CHECK = 3,
};

// Commands. 70 asks the box's own chain for the skin's procedures (a DlgMsgProcs, zeroed
// first); 71 writes the check box state to the result word; 72 the mark-up text; 73 and 75-78
// the captions (encoded texts) of children 2, 3, 4, 5 and 6; 74 the check box state; 79 the
// icon's CtlImgRecord.
constexpr uint32_t DLG_MSG_GET_PROCS = 70;
constexpr uint32_t DLG_MSG_GET_CHECK = 71;
constexpr uint32_t DLG_MSG_SET_TEXT = 72;
constexpr uint32_t DLG_MSG_SET_CAPTION_2 = 73;
constexpr uint32_t DLG_MSG_SET_CHECK = 74;
constexpr uint32_t DLG_MSG_SET_CAPTION_3 = 75;
constexpr uint32_t DLG_MSG_SET_CAPTION_4 = 76;
constexpr uint32_t DLG_MSG_SET_CAPTION_5 = 77;
constexpr uint32_t DLG_MSG_SET_CAPTION_6 = 78;
constexpr uint32_t DLG_MSG_SET_ICON = 79;

struct DlgMsgProcs {
    FrameProc button;
    FrameProc view;
};

// Notifications to the parent: a link of the text (value: the link's id), button 2, the check
// box (1 checked, 0 unchecked), buttons 4, 5 and 6.
constexpr uint32_t DLG_MSG_LINK = 6;
constexpr uint32_t DLG_MSG_PRESSED_2 = 7;
constexpr uint32_t DLG_MSG_CHECK_CHANGED = 8;
constexpr uint32_t DLG_MSG_PRESSED_4 = 9;
constexpr uint32_t DLG_MSG_PRESSED_5 = 10;
constexpr uint32_t DLG_MSG_PRESSED_6 = 11;

// One button of a box: its child id and whether Enter and Esc press it.
struct DlgMsgButton {
    uint32_t childId;
    bool     enter, esc;
};
// The buttons the style gives, Enter's first; the count.
uint32_t DlgMsgButtons(uint32_t style, DlgMsgButton out[3]);

// Names CtlDefFocusGroupProc as its base and adds style 0x30; the creation parameter is the
// mark-up text (encoded) or null.
void DlgMsgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The boxes' icons: three 64 x 64 entries; the box keeps a handle of its own until the quit event.
void DlgMsgSetIcons(HFrameImageList list);

namespace IDlgMsg {
// The icon list's entry for a style; the list (null until set).
uint32_t        IconEntry(uint32_t style);
HFrameImageList Icons();
void            Layout(FrameId box, const FrLayoutRecord & record);
void            Measure(FrameId box, uint32_t style, const FrMeasureRecord & record);
} // namespace IDlgMsg
