// Social panels: what the UI shell calls.
#pragma once
#include "Engine/Frame/Frame.h"

void GuildContextCreate();
void GuildContextReset();
void GuildContextDestroy();
void ObContextCreate();
void ObContextReset();
void ObContextDestroy();

// The observer's HUD elements: the game list and the observed parties, empty frames until they
// are built.
void ObserveAutoProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ObservedPartiesHudProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
