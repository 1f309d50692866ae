// The character views' queued action and effect records, from two block pools.
#pragma once
#include "Base/rtl/List.h"

namespace IAgentView {

// A queued character action; gadget views use them as trigger sub-records.
struct ActionChar {
    CListLink links[3];
    CListHead subRecords;
};

// A queued character effect.
struct EffectChar {
    CListLink links[2];
};

} // namespace IAgentView

// New records have their links and lists empty; the pools grow when empty.
IAgentView::ActionChar * AvActionRecordAlloc();
void                     AvActionRecordFree(IAgentView::ActionChar * record);
IAgentView::EffectChar * AvEffectRecordAlloc();
void                     AvEffectRecordFree(IAgentView::EffectChar * record);
// At the agent view's shut-down: the pools' memory goes.
void                     AvRecordPoolsDestroy();
