// Block pools of the character views' action and effect records.
#include "AgentView/AvRecords.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/MemPool.h"

#include <new>

namespace IAvRecords {

// Each pool pairs with a live count, which rises before its Alloc and falls after its Free.
MemPool s_actions;
size_t  s_actionsLive;
MemPool s_effects;
size_t  s_effectsLive;

template <typename T>
T * Alloc(MemPool * pool) {
    // The value-initialising T() runs the member defaults, so a reused block starts with none of
    // its previous record's values.
    return new (MemPoolAlloc(pool, sizeof(T), __FILE__)) T();
}

template <typename T>
void Free(MemPool * pool, T * record) {
    // A null record stops here, before the caller lowers its live count.
    ASSERT(record);
    // The destructor must run first: once the block is back in the pool, its memory may be handed
    // out again.
    record->~T();
    MemPoolFree(pool, record);
}

} // namespace IAvRecords

IAgentView::ActionChar * AvActionRecordAlloc() {
    ++IAvRecords::s_actionsLive;
    return IAvRecords::Alloc<IAgentView::ActionChar>(&IAvRecords::s_actions);
}

size_t AvActionRecordsLive() {
    return IAvRecords::s_actionsLive;
}

void AvActionRecordFree(IAgentView::ActionChar * record) {
    IAvRecords::Free(&IAvRecords::s_actions, record);
    --IAvRecords::s_actionsLive;
}

IAgentView::EffectChar * AvEffectRecordAlloc() {
    ++IAvRecords::s_effectsLive;
    return IAvRecords::Alloc<IAgentView::EffectChar>(&IAvRecords::s_effects);
}

void AvEffectRecordFree(IAgentView::EffectChar * record) {
    IAvRecords::Free(&IAvRecords::s_effects, record);
    --IAvRecords::s_effectsLive;
}

size_t AvEffectRecordsLive() {
    return IAvRecords::s_effectsLive;
}

// No record destructors run here, so records must be returned beforehand; pointers to any still
// out would dangle.
void AvRecordPoolsDestroy() {
    MemPoolDestroy(&IAvRecords::s_actions);
    MemPoolDestroy(&IAvRecords::s_effects);
}
