// Social panels: what the UI shell and the controls call.
#pragma once
#include "Engine/Frame/Frame.h"

void GuildContextCreate();
void ObContextCreate();
// Destroys the frame's child 1 when it has one (a control's pop-up, such as the candidate list).
void UiCtlDestroyChild1(FrameId frame);
