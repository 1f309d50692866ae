// The product's link: a text button captioned from the link table that opens the link's web page
// when clicked.
#pragma once
#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_URL_LINKS = 26;
// Command: data a link number; the caption becomes that link's and a click opens its page.
constexpr uint32_t UI_URL_SET_LINK = 81;

// Names CtlTextBtnProc as its base; the creation parameter is the link number (below 26).
void UiCtlUrlProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
