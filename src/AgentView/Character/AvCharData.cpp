// The table of character records by agent id, from a block pool.
#include "AgentView/Character/AvCharData.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/MemPool.h"
#include "Engine/Agent/Agent.h"

#include <new>
#include <vector>

namespace IAvCharData {

// Keeps the character records in a vector indexed directly by agent id, with the records
// themselves allocated from a block pool. The creating lookup grows the table and fills an empty
// slot; the finding lookup changes nothing. Ids that were not asked for leave null slots, so loops
// over the table test the pointer first. A record stays at its address until shutdown, since a
// reset overwrites it in place.
MemPool                              s_pool;
std::vector<IAgentView::CCharData *> s_table;

} // namespace IAvCharData

IAgentView::CCharData * AvCharGetCharData(uint32_t agent) {
    using namespace IAvCharData;
    // Ids come from the server: the table must not grow without bound.
    if (agent >= AG_AGENT_ID_LIMIT) {
        AvLogPrintf(2, L"AvCharGetCharData: agent %u refused", agent);
        return nullptr;
    }
    // For agent 7 on an empty table this makes 8 entries, 0 to 6 staying null. Growth moves the
    // pointers, not the records, so a record pointer held elsewhere stays valid.
    if (agent >= s_table.size())
        s_table.resize(size_t(agent) + 1, nullptr);
    IAgentView::CCharData *& data = s_table[agent];
    if (!data)
        data = new (MemPoolAlloc(&s_pool, sizeof(IAgentView::CCharData), __FILE__)) IAgentView::CCharData();
    return data;
}

IAgentView::CCharData * AvCharFindCharData(uint32_t agent) {
    return agent < IAvCharData::s_table.size() ? IAvCharData::s_table[agent] : nullptr;
}

void AvCharResetCharData(IAgentView::CCharData * data) {
    ASSERT(data);
    *data = IAgentView::CCharData();
}

void AvCharAdvanceBars(float elapsed) {
    for (IAgentView::CCharData * data : IAvCharData::s_table) {
        if (!data)
            continue;
        CharBarAdvance(&data->bars[0], elapsed);
        CharBarAdvance(&data->bars[1], elapsed);
    }
}

size_t AvCharDataTableSize() {
    return IAvCharData::s_table.size();
}

void AvCharDataShutdown() {
    using namespace IAvCharData;
    for (IAgentView::CCharData * data : s_table) {
        if (data)
            MemPoolFree(&s_pool, data);
    }
    // The swap gives the vector's storage back, which clear() would keep, and leaves size 0, so
    // later lookups find nothing.
    std::vector<IAgentView::CCharData *>().swap(s_table);
    MemPoolDestroy(&s_pool);
}

AvCharBarRecord AvCharBarRecordOf(const IAgentView::CCharData & data, uint32_t bar) {
    ASSERT(bar < 2);
    const CharBar & b = data.bars[bar];
    const bool dead = (data.stateFlags & AV_CHAR_STATE_DEAD) != 0;
    return {dead ? 0.0f : CharBarShown(b), b.max, dead ? 0.0f : b.valueRate, b.cap < 0.0f ? 0.0f : b.cap,
            data.stateFlags};
}

AvCharBarRecord AvCharGetBarRecord(uint32_t agent, uint32_t bar) {
    ASSERT(bar < 2);
    const IAgentView::CCharData * data = AvCharFindCharData(agent);
    // Without a record the bar reads as full with maximum 0, and asking does not create one.
    if (!data)
        return {1.0f, 0, 0.0f, 0.0f, 0};
    return AvCharBarRecordOf(*data, bar);
}
