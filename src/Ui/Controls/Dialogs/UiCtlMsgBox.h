// The product's message box: the engine's box wearing the product's button skin.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiArt.h"

// Art of the boxes' icons: three 64 x 64 cells in a 256 x 64 sheet.
constexpr uint32_t UI_ART_MSG_BOX_ICONS = 144535;
constexpr UiArtList UI_ART_MSG_BOX_ICON_LIST{IMG_ARGB_8888, 7, 0, {64, 64}, {256, 64}, UI_ART_MSG_BOX_ICONS, 3};

// Names DlgMsgProc as its base; the creation parameter is the message text (encoded).
void UiCtlMsgBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
