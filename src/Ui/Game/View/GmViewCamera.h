// The in-game view's notifications for the game camera: whom it follows or observes, the
// player's buffs, the shakes, the cinematics and the camera query.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewCameraSubscribe(FrameId view);
// True for a notification that is the camera's alone, handled.
bool GmViewCameraMessage(uint32_t message, uintptr_t data);
