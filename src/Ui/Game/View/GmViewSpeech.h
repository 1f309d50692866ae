// The in-game view's speech bubbles and floating texts: made on the characters' lines, the chat
// lines of agents and players and the agent views' float texts, removed on their notifications.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

void GmViewSpeechSubscribe(FrameId view);
// True for a bubble or float notification, handled.
bool GmViewSpeechMessage(FrameId view, uint32_t message, uintptr_t data);
