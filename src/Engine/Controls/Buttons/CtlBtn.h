// The engine's push button, check box and radio button: a caption with an optional hot-key
// letter, an optional image-list entry, checked, pressed and flashing states, and the click
// notifications to the parent.
#pragma once
#include "Engine/Frame/Frame.h"

// Style bits of a button.
constexpr uint32_t CTL_BTN_CANCEL = 0x2000;        // Esc clicks it
constexpr uint32_t CTL_BTN_DEFAULT = 0x4000;       // Enter and Space click it
constexpr uint32_t CTL_BTN_CHECK_BOX = 0x8000;
constexpr uint32_t CTL_BTN_CLICK_ON_PRESS = 0x10000;
constexpr uint32_t CTL_BTN_SKINNED = 0x20000;      // a push button whose skin draws the frame
constexpr uint32_t CTL_BTN_RADIO = 0x40000;
constexpr uint32_t CTL_BTN_GROUP_FIRST = 0x80000;
constexpr uint32_t CTL_BTN_MIN_WIDTH_MASK = 0x300000;  // minimum width 3, 4.5 or 6 heights
constexpr uint32_t CTL_BTN_ENTER_PLAIN = 0x400000;     // Enter and Space without beating the focus

// Commands (data and result as the controls' convention).
constexpr uint32_t CTL_BTN_CLICK = 70;
constexpr uint32_t CTL_BTN_SET_CHECK = 71;
constexpr uint32_t CTL_BTN_GET_CHECK = 72;
constexpr uint32_t CTL_BTN_GET_PRESSED = 73;
constexpr uint32_t CTL_BTN_SET_IMAGE_ENTRY = 74;
constexpr uint32_t CTL_BTN_SET_IMAGE_LIST = 75;
constexpr uint32_t CTL_BTN_SET_TEXT = 76;
constexpr uint32_t CTL_BTN_FLASH = 77;
constexpr uint32_t CTL_BTN_SET_HOTKEY_TEXT = 78;
constexpr uint32_t CTL_BTN_DRAW_CAPTION = 79;
constexpr uint32_t CTL_BTN_BOX_METRICS = 80;

// Notifications to the parent.
constexpr uint32_t CTL_BTN_CLICKED = 6;
constexpr uint32_t CTL_BTN_CHECKED = 7;
constexpr uint32_t CTL_BTN_UNCHECKED = 8;

// Command 79's record: the caption as it is to be drawn, and whether the flash phase is on.
struct CtlBtnCaption {
    FrTextDraw text;
    uint32_t   flashPhase;
};

// Command 80's answer: the check box square and the gap after it.
struct CtlBtnBoxMetrics {
    float boxHeight, boxWidth, gap;
};

// Names CtlDefProc as its base; the creation parameter is an encoded text or null.
void CtlBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CtlBtnSetCheck(FrameId frame, uint32_t checked);
// An encoded text, shown once decoded.
void CtlBtnSetText(FrameId frame, const wchar_t text[]);
// A caption shown as given; "_X" makes X its hot key.
void CtlBtnSetHotkeyText(FrameId frame, const wchar_t text[]);
