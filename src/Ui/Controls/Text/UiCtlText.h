// The product's skin of the engine text: white, text flags 16, text style 8, margins, and
// with handler flag 4 a panel frame behind the text.
#pragma once
#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_CTL_TEXT_PANEL = 0x4;
constexpr uint32_t UI_ART_TEXT_PANEL = 164469;

// Names CtlTextProc as its base.
void UiCtlTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
