// The product's expand/collapse toggle: a check box that toggles on press, drawn as one cell of
// its own sheet.
#pragma once
#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_ART_EXPAND = 193142;

// Sheet entries: collapsed, collapsed and hovered, expanded, expanded and hovered.
enum : uint32_t {
    UI_EXPAND_COLLAPSED,
    UI_EXPAND_COLLAPSED_HOVERED,
    UI_EXPAND_EXPANDED,
    UI_EXPAND_EXPANDED_HOVERED,
    UI_EXPAND_ENTRIES,
};

// Names UiCtlBtnProc as its base.
void UiCtlBtnExpandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
