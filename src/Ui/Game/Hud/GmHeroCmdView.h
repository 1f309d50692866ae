// The in-game view's side of the commanders: the broadcasts that open, close and toggle the hero
// and pet commander windows, the party notifications that keep the registry, and the key actions.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewCommandersSubscribe(FrameId view);
// Every message the view gets; the party notifications are left for the view's other parts too.
void GmViewCommandersMessage(FrameId view, uint32_t message, uintptr_t data);
// Actions 220-226, 254-257 and 294-297; true when the action is one of them.
bool GmViewCommanderKey(uint32_t action);
