// The target frame: the current target's health and energy bars over a backdrop in its team's
// colour, and a small button that clears the selection; disabled while nothing is targeted.
#pragma once
#include "Engine/Frame/Frame.h"

void GmAgentSelectionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The bars given the shown agent, flashed on a new target; the backdrop's tint; the children
// enabled exactly while an agent is shown and targeted.
void GmTargetRefresh(FrameId frame);
// The agent's team colour at half alpha in a team battle, else 0.
uint32_t GmTargetTeamColour(uint32_t agent);
// The clear button (child 2): a 16 x 16 engine button drawn from a shared image list.
void GmTargetClearButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
