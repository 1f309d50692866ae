// The in-game view's key actions: their registration and the order in which an action is offered
// to the developer keys, the free camera, the start menu and the walk module.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewRegisterKeyActions(FrameId view);
// The developer keys; the mission client's map flag 3 must be set.
void GmViewRegisterDevKeys(FrameId view);
void GmViewOnKeyAction(FrameId view, const FrKeyRecord & key);
void GmViewOnKeyActionEnd(FrameId view, const FrKeyRecord & key);
// The server's map flags changed: the keys again (the developer keys follow map flag 3), the
// missing start-menu icons, and no examine mode without the flag.
void GmViewKeysSubscribe(FrameId view);
void GmViewKeysMessage(FrameId view, uint32_t message);
