// The music add-on's state on the Sound page: an icon with a tooltip for an add-on that is
// found, ready or streaming; nothing at all (0 by 0) when there is none.
#pragma once
#include "Engine/Frame/Frame.h"

// The icons: a 128 x 128 texture of four 64 x 64 cells.
constexpr uint32_t UI_ART_MUSIC_ADD_ON = 153578;

void UiMusicAddOnStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
