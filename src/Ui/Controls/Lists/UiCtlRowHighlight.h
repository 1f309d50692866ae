// A section's title bar: attached to a section frame, it draws a bar with the frame's caption
// along the section's upper edge and reserves the room for it.
#pragma once
#include "Engine/Frame/Frame.h"

// The bar's art: a nine-part frame of a 128 x 32 texture.
constexpr uint32_t UI_ART_ROW_HIGHLIGHT = 134732;
// The caption's text style.
constexpr uint32_t UI_ROW_HIGHLIGHT_TEXT_STYLE = 20;

// Attached with FrAttachProc; draw requests go on to the older handlers after it.
void UiRowHighlightProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
