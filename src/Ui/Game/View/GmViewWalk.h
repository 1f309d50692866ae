// The in-game view's side of the walk module: its notifications, and the player who can walk
// once the view's state is reset.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewWalkSubscribe(FrameId view);
// Takes its part of a message; the default handling follows.
void GmViewWalkMessage(const FrameMsg * msg, uintptr_t data);
// The reset shuts the walk module down: the own character may already be there, its
// notification sent before the view existed.
void GmViewWalkEnableReady();
