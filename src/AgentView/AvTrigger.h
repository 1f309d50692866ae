// Timed events on the agent-view clock: when due they reach a view's OnEvent or a plain function.
#pragma once
#include "Base/rtl/List.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Agent/Agent.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t AV_TRIGGER_KINDS = 22;
constexpr uint32_t AV_TRIGGER_NO_EVENT = 22;

struct AvTrigger;
using AvTriggerFn = void (*)(AvTrigger * trigger);

struct AvTrigger {
    CPriQNode   node;
    float       due = 0.0f;  // clock seconds
    CListLink   ownerLink;   // in the owner view's pending list
    AgentId     agent = 0;   // 0 for a function trigger
    uint32_t    fired = 0;
    uint32_t    kind = 0;
    AvTriggerFn function = nullptr;
    uint32_t    param = 0;
    uint32_t    data = 0;
    CListHead   records;  // the owner's records; the creator sets their link offset
};

// Bits a character view keeps in its pending mask while a trigger of the kind waits.
uint32_t    AvTriggerPendingBits(uint32_t kind);
// Whether a pending trigger of the kind fires (else is cancelled) when its view is flushed.
bool        AvTriggerFiresOnFlush(uint32_t kind);
// The sequence event whose time places a trigger of the kind; AV_TRIGGER_NO_EVENT for none.
uint32_t    AvTriggerEvent(uint32_t kind);

// A negative or not-a-number delay counts as 0. The creator links the trigger into its view's
// pending list itself.
AvTrigger * AvTriggerAdd(uint32_t kind, AgentId agent, float delay, uint32_t param, uint32_t data);
AvTrigger * AvTriggerAddCallback(uint32_t kind, AvTriggerFn function, float delay, uint32_t param, uint32_t data);
void        AvTriggerFireNow(AvTrigger * trigger);
// Inside the trigger's own firing only detaches it: the firing path frees it.
void        AvTriggerCancel(AvTrigger * trigger);
// Each trigger of a view's pending list fires or is cancelled as its kind says.
void        AvTriggerFlush(CListHead * pending);

void        AvTriggersReset();
void        AvTriggersUpdate(double elapsed);
void        AvTriggersShutdown();
double      AvTriggersClock();
// Triggers taken from the pool and not yet returned.
size_t      AvTriggersLive();
