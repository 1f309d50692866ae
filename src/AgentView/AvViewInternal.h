// What the base view's files share.
#pragma once
#include "AgentView/AvAgent.h"

// Logs the first non-finite value from outside of a view; answers true.
bool  AvViewRefuse(CAgentView * view, const char what[]);
// The ground under (x, y) on the plane minus 1, asked of the map only when the point changed (or
// a failed query on a raised plane is retried).
float AvViewGround(CAgentView * view, float x, float y, uint32_t plane);
// Forward and up of the model for the facing and the ground normal.
void  AvViewComputeAxes(CAgentView * view);
// The name-tag rule on a flag word.
bool  AvViewTagShownWith(uint32_t flags);
void  AvViewPostTagHide(const CAgentView * view);
