// The product's input-method windows inside an edit: the reading window and the candidate list
// framed by the panel border, the list's page buttons, rows and page text, and the entry of the
// product's selectable-text lists.
#pragma once
#include "Engine/Frame/Frame.h"

// Art file: the page buttons' check texture (its 32 by 32 cell at {32, 0} of a 64 by 64 sheet).
constexpr uint32_t UI_ART_IME_CHECK = 157942;

// Colours of an entry's text.
constexpr uint32_t UI_ENTRY_ARGB = 0xFFF0F0F0;
constexpr uint32_t UI_ENTRY_SELECTED_ARGB = 0xFFFFEAB8;
constexpr uint32_t UI_ENTRY_DISABLED_ARGB = 0xFFA0A0A0;

// Name CtlImeReadingProc and CtlImeCandProc as their bases.
void UiCtlImeReadingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiCtlImeCandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Names CtlTextSelectableProc as its base: the candidate rows, the auto-complete rows, the key
// bindings' actions.
void UiCtlImeCandEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
