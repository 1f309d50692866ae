// The in-game view's ground flags until the compass shows them: the party's map point is
// flag 0 and each active hero's move-to point the flag of its hero's number (1 for the first).
#pragma once
#include "Engine/Frame/Frame.h"

// Subscribes the view to the two points' notifications.
void GmViewFlagsSubscribe(FrameId view);
// True for a point's notification, handled.
bool GmViewFlagsMessage(uint32_t message, uintptr_t data);
