// The product's auto-complete edit: the engine control in the product's edit box, its words in
// a framed popup of the product's entries.
#pragma once
#include "Engine/Frame/Frame.h"

// The popup's frame art.
constexpr uint32_t UI_ART_AUTO_COMPLETE_POPUP = 142998;

// Names CtlEditAutoCompleteProc as its base and attaches the product edit box on create.
void UiCtlEditAutoCompleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The popup's look over UiCtlViewProc; art and margins turn over in the upper half of its parent.
void UiCtlAutoCompletePopupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
