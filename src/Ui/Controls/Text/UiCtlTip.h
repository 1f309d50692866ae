// The product's framed popups: the tooltip and tinted panel, and the frame of tutorial hints,
// each with an optional close button in its upper-right corner.
#pragma once
#include "Engine/Frame/Frame.h"

// Handler flags: a close button (both); the hint's two other looks.
constexpr uint32_t UI_TIP_CLOSE_BUTTON = 0x01;
constexpr uint32_t UI_HINT_CLOSE_BUTTON = 0x01;
constexpr uint32_t UI_HINT_VARIANT_A = 0x02;
constexpr uint32_t UI_HINT_VARIANT_B = 0x04;

// Sets the tooltip's tint: data points to the ARGB word (alpha 0: none); redraws only on a change.
constexpr uint32_t UI_TIP_SET_TINT = 0x7fffffff;

// Art files.
constexpr uint32_t UI_ART_TIP_BORDER = 143005;
constexpr uint32_t UI_ART_TIP_BORDER_TINTED = 284000;
constexpr uint32_t UI_ART_HINT_BORDER = 151817;
constexpr uint32_t UI_ART_HINT_CLOSE = 151818;
constexpr uint32_t UI_ART_HINT_BORDER_A = 151819;
constexpr uint32_t UI_ART_HINT_CLOSE_VARIANT = 151820;
constexpr uint32_t UI_ART_HINT_BORDER_B = 344369;

// The parameter word is the tint; attached to a frame, or the procedure of a tooltip window.
void UiCtlTipProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiCtlHintProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

namespace IUiCtlTip {
// The close square of a frame of that size, its right and upper edges `right` and `upper` in.
FrRect CloseSquare(float width, float height, float right, float upper, float side);
// A close-button cell in the square of a frame's outer rectangle.
void   DrawClose(FrameId frame, const FrRect & outer, HFrameImageList list, uint32_t cell, uint32_t layer, float right,
                 float upper, float side);
// FR_MSG_HIT_TEST: the close part inside the square when the frame has a close button.
void   HitTest(bool closeButton, const FrHitRecord & hit, float right, float upper, float side);
// FR_MSG_NONCLIENT_STATE: the close part's change redraws the close button's layer.
void   NonClientState(FrameId frame, const FrNonClientRecord & record, uint32_t layer);
} // namespace IUiCtlTip
