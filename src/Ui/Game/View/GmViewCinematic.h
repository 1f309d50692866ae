// The in-game view's part in cinematics: the game camera answers the cinematic client's camera
// query and takes the cinematic's mode while one runs, while the characters' speech bubbles
// are not heard; the notifications are logged.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

// Subscribes the view to the cinematic notifications.
void GmViewCinematicSubscribe(FrameId view);
// True for a cinematic notification, handled.
bool GmViewCinematicMessage(FrameId view, uint32_t message, uintptr_t data);
