// The in-game view's HUD: the elements of the play or observer mode and the common ones.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewBuildHud(FrameId view);
void GmViewBuildObserverHud(FrameId view);
void GmViewBuildPlayHud(FrameId view);
// The start menu's shortcut icons of shown entries that have one and are not there yet.
void GmViewRestoreMenuIcons(FrameId view);
// The district selector shows the current map's district.
void GmViewSetDistrict(FrameId selector, int32_t district);
