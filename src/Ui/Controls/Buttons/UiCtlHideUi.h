// The hide-UI check box: while checked, the whole interface and the cursor disappear after a
// second's wait and a ten-second countdown without input, and come back on the next key press,
// mouse press or mouse move. A new one replaces any earlier one.
#pragma once
#include "Engine/Frame/Frame.h"

// The caption; the countdown is shown after it.
constexpr uint32_t UI_TEXT_HIDE_UI = 50513;

void UiCtlHideUiProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
