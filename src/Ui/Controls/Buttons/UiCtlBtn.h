// The product's skin of the engine button: nine-part button art, the shared check-box images,
// a hover glow, pressed margins, minimum widths and the caption colours.
#pragma once
#include "Engine/Frame/Frame.h"

// Handler flags (FrSetProcFlags): the compact skin, minimum width 100, minimum width 120.
constexpr uint32_t UI_CTL_BTN_COMPACT = 0x1;
constexpr uint32_t UI_CTL_BTN_MIN_100 = 0x2;
constexpr uint32_t UI_CTL_BTN_MIN_120 = 0x4;

// Art files.
constexpr uint32_t UI_ART_CHECK_BOXES = 134699;
constexpr uint32_t UI_ART_BUTTON_GLOW = 134700;
constexpr uint32_t UI_ART_BUTTON_DEFAULT = 134702;
constexpr uint32_t UI_ART_BUTTON_DISABLED = 134703;
constexpr uint32_t UI_ART_BUTTON_PRESSED = 134704;
constexpr uint32_t UI_ART_BUTTON = 134705;
constexpr uint32_t UI_ART_COMPACT_DISABLED = 134707;
constexpr uint32_t UI_ART_COMPACT_PRESSED = 134708;
constexpr uint32_t UI_ART_COMPACT = 134709;
constexpr uint32_t UI_ART_BUTTON_DEFAULT_PRESSED = 195338;

// Check-box image entries.
enum : uint32_t {
    UI_CHECK_BOX_OFF,
    UI_CHECK_BOX_OFF_PRESSED,
    UI_CHECK_BOX_ON,
    UI_CHECK_BOX_ON_PRESSED,
    UI_CHECK_BOX_DISABLED_ON,
    UI_CHECK_BOX_DISABLED_OFF,
    UI_CHECK_BOX_ENTRIES,
};

// Names CtlBtnProc as its base.
void UiCtlBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
