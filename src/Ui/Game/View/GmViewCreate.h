// The in-game view's creation (the create message) and destruction.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewResetState();
void GmViewCreate(FrameId view, uint32_t creationFlags);
void GmViewDestroy();
