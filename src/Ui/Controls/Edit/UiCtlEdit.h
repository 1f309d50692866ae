// The product's edit box: a nine-part box that lights while it takes typing, light text, the
// input-mode icon, the Caps Lock warning as a tooltip and the product's input-method windows.
#pragma once
#include "Engine/Frame/Frame.h"

// Art files: the box, the box while focused and editable, the input-mode icons.
constexpr uint32_t UI_ART_EDIT_BOX = 134716;
constexpr uint32_t UI_ART_EDIT_BOX_FOCUSED = 134717;
constexpr uint32_t UI_ART_IME_MODES = 8959;
constexpr uint32_t UI_IME_MODE_ENTRIES = 24;
// No input-mode icon.
constexpr uint32_t UI_IME_MODE_NONE = 0xFFFFFFFF;

// Names CtlEditProc as its base and attaches UiCtlEditBoxProc on create.
void UiCtlEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Answers the edit control's drawing and child requests.
void UiCtlEditBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The icon of the input method's state and language word, or UI_IME_MODE_NONE.
uint32_t UiCtlEditImeMode(uint32_t state, uint32_t language);
