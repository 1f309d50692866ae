// The in-game view's part in cinematics: the game camera answers the cinematic client's camera
// query; the skip votes are logged (the cinematic's begin and end are the view's notices).
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

// Subscribes the view to the cinematic notifications.
void GmViewCinematicSubscribe(FrameId view);
// True for a cinematic notification, handled.
bool GmViewCinematicMessage(uint32_t message, uintptr_t data);
