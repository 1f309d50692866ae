// The in-game view stand-in's HUD hosts: the mission status area with the map's picture and the
// blurb queue.
#pragma once
#include "Engine/Frame/Frame.h"

// Children of the in-game view.
constexpr uint32_t GM_VIEW_MISSION_STATUS = 85;
constexpr uint32_t GM_VIEW_BLURB = 94;
// The picture's child id in the mission status area.
constexpr uint32_t GM_VIEW_MISSION_PICTURE = 0;

void GmViewCreateHosts(FrameId view);
