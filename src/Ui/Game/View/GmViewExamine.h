// Developer aids of the world view, granted by the server with map flag 3: the prop under the
// mouse and the examine commands about the selected agent.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

void GmViewExamineSubscribe(FrameId view);
// Takes the examine notifications and sends the command on a selection change in examine mode;
// the messages go on to the other handlers.
void GmViewExamineMessage(uint32_t message);
// Logs the prop that the ray through the stored mouse position meets first.
void GmViewPickProp();
