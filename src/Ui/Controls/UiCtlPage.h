// The product's skins of the tab pages: no margins of its own, the product's metrics, a framed
// page body and framed tabs.
#pragma once
#include "Engine/Frame/Frame.h"

// Art files: the page body, the current tab, the other tabs.
constexpr uint32_t UI_ART_PAGE_BODY = 134720;
constexpr uint32_t UI_ART_PAGE_TAB_CURRENT = 134721;
constexpr uint32_t UI_ART_PAGE_TAB = 134722;

// Names CtlPageProc as its base; its pages wear UiCtlPageBodyProc and its tabs UiCtlPageTabProc,
// except while a single-tab control shows one page alone.
void UiCtlPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiCtlPageBodyProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiCtlPageTabProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
