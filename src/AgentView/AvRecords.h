// The character views' queued action and effect records, from two block pools.
#pragma once
#include "Base/rtl/List.h"

#include <cstddef>
#include <cstdint>

namespace IAgentView {

struct ActionChar;

// A queued character effect: its type's parameters, waiting in its view's queue and, when bound,
// in its action's list.
struct EffectChar {
    uint32_t     type = 0;
    uint32_t     agent = 0;          // of the view it is queued on
    ActionChar * bound = nullptr;    // the action it waits for
    CListLink    viewLink;
    CListLink    actionLink;
    uint32_t     params[6] = {};
};

// A queued character action; gadget views use them as trigger sub-records.
struct ActionChar {
    uint32_t  type = 0;
    uint32_t  agent = 0;     // of the view that queued it, 0 for the dummy view
    float     queuedAt = 0;  // agent-view seconds
    CListLink viewLink;      // the view's queue, later its in-progress list
    CListLink globalLink;    // the global queue
    CListLink triggerLink;   // the owning trigger's records
    CListHead boundEffects{ListMemberOffset(&EffectChar::actionLink)};
    uint32_t  params[6] = {};
    void (*callback)() = nullptr;  // type 16: a pointer does not fit a parameter word
};

} // namespace IAgentView

// New records have their links and lists empty; the pools grow when empty.
IAgentView::ActionChar * AvActionRecordAlloc();
void                     AvActionRecordFree(IAgentView::ActionChar * record);
IAgentView::EffectChar * AvEffectRecordAlloc();
void                     AvEffectRecordFree(IAgentView::EffectChar * record);
// Action records taken and not yet returned.
size_t                   AvActionRecordsLive();
size_t                   AvEffectRecordsLive();
// At the agent view's shut-down: the pools' memory goes.
void                     AvRecordPoolsDestroy();
