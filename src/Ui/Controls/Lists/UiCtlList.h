// The product's skins of the list and the drop list: list metrics with the product's scroll bar,
// the selection art behind the selected row, row colours, the drop list's framed field and glow,
// and its framed pop-up list.
#pragma once
#include "Engine/Frame/Frame.h"

// Row text colours: normal, disabled, selected.
constexpr uint32_t UI_LIST_TEXT_ARGB = 0xfff0f0f0;
constexpr uint32_t UI_LIST_DISABLED_ARGB = 0xffa0a0a0;
constexpr uint32_t UI_LIST_SELECTED_ARGB = 0xffffeab8;

// Art files of the drop list: the field, the pop-up, the field while open, the field disabled.
constexpr uint32_t UI_ART_DROP_FIELD = 134713;
constexpr uint32_t UI_ART_DROP_POPUP = 134714;
constexpr uint32_t UI_ART_DROP_FIELD_OPEN = 134715;
constexpr uint32_t UI_ART_DROP_FIELD_DISABLED = 300838;

// Names CtlListProc as its base.
void UiCtlListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Names CtlDropListProc as its base; its pop-up is a UiCtlDropListListProc.
void UiCtlDropListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Names UiCtlListProc as its base.
void UiCtlDropListListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
