// The in-game view's side of the overhead labels: name plates made, changed and removed on the
// agent views' tag notifications, the state-flag forward, a label's selection and hover, and the
// label sets that decide which agent views show their name tag.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Label set bits: A, B and the third set of the cycling actions.
constexpr uint32_t GM_LABELS_A = 0x1, GM_LABELS_B = 0x2, GM_LABELS_C = 0x2000;

void GmViewLabelsSubscribe(FrameId view);
// False, with a line, for an agent id at or above the label id range (from server data).
bool GmViewLabelAgentValid(uint32_t message, uint32_t agent);
// Every child of the view with that id.
void GmViewDestroyLabels(FrameId view, uint32_t childId);
// True for a label notification, handled; preference changes are seen but left to the others.
bool GmViewLabelsMessage(FrameId view, uint32_t message, uintptr_t data);
// The agent-class mask of the label sets, in display or selection form.
uint32_t GmViewLabelMask(uint32_t labels, bool selection);
// The mask of labelsA and labelsB handed to the agent views' first tag mask.
void GmViewApplyLabelFlags();
