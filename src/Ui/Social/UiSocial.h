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
// The in-game registry's guild, observe-select and party windows, the party window and its
// redirect popup, empty frames until they are built.
void GuildWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ObserveSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void PtBattleGuideProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void PtMinionRosterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void PtSearchProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void PtFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void PtRedirectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
