// Server values written to the character records as they arrive.
#include "AgentView/Character/AvCharData.h"
#include "AgentView/AvUtil.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Frame/Frame.h"

#include <cmath>

namespace IAvCharDataSet {

// The agent's bar, or null (logged) when the server named what does not exist.
CharBar * Bar(const wchar_t what[], uint32_t agent, uint32_t bar) {
    if (!agent || bar >= 2) {
        AvLogPrintf(2, L"%ls: agent %u bar %u refused", what, agent, bar);
        return nullptr;
    }
    // This creates a missing record; an id at or above the limit comes back null, already logged
    // there.
    IAgentView::CCharData * data = AvCharGetCharData(agent);
    return data ? &data->bars[bar] : nullptr;
}

// True means the value was logged and must not be stored. With one value to test, b stays at its
// finite default and the first decides.
bool Refused(const wchar_t what[], uint32_t agent, float a, float b = 0.0f) {
    if (std::isfinite(a) && std::isfinite(b))
        return false;
    AvLogPrintf(2, L"%ls: agent %u value %g %g refused", what, agent, double(a), double(b));
    return true;
}

} // namespace IAvCharDataSet

void AvCharRecordSetCap(uint32_t agent, uint32_t bar, float cap, float rate) {
    // Tested before the bar is looked up, so a refused value does not create a record.
    if (IAvCharDataSet::Refused(L"AvCharRecordSetCap", agent, cap, rate))
        return;
    if (CharBar * b = IAvCharDataSet::Bar(L"AvCharRecordSetCap", agent, bar)) {
        b->cap = cap;
        b->capRate = rate;
    }
}

void AvCharRecordSetMax(uint32_t agent, uint32_t bar, uint32_t max) {
    if (CharBar * b = IAvCharDataSet::Bar(L"AvCharRecordSetMax", agent, bar)) {
        // The value is a fraction, 1 being full, so outside kind 0 a new maximum leaves the shown
        // share as it was.
        b->max = max;
        if (MsCliGetInstanceKind() == 0)
            b->value = 1.0f;
    }
}

void AvCharRecordSetValueRate(uint32_t agent, uint32_t bar, float rate) {
    if (IAvCharDataSet::Refused(L"AvCharRecordSetValueRate", agent, rate))
        return;
    if (CharBar * b = IAvCharDataSet::Bar(L"AvCharRecordSetValueRate", agent, bar))
        b->valueRate = rate;
}

uint32_t AvCharFlagsReplace(IAgentView::CCharData * data, uint32_t flags, bool whole) {
    // Read before the overwrite: both the test for new death and the changed bits compare against
    // it.
    const uint32_t old = data->stateFlags;
    data->stateFlags = flags;
    // Death empties both bars; a later update without the bit does not refill them.
    if ((flags & AV_CHAR_STATE_DEAD) && (whole || !(old & AV_CHAR_STATE_DEAD))) {
        for (CharBar & bar : data->bars) {
            bar.value = 0.0f;
            bar.valueRate = 0.0f;
        }
    }
    // From 0x01 to 0x11 the changed bit is 0x10, which is reported; from 0x00 to 0x01 the changed
    // bit lies outside the mask and the answer is 0, so nothing is posted. With `whole` the full
    // mask is answered even for equal flags.
    return whole ? AV_CHAR_REPORTED_FLAGS : (old ^ flags) & AV_CHAR_REPORTED_FLAGS;
}

void AvCharPostStateFlags(uint32_t agent, uint32_t flags, uint32_t changed) {
    if (!changed)
        return;
    const AvCharStateFlagsRecord record = {agent, flags & AV_CHAR_REPORTED_FLAGS, changed};
    FrBroadcastMessage(UI_MSG_AGENT_STATE_FLAGS, &record, 0);
}

void AvCharRecordSetStateFlags(uint32_t agent, uint32_t flags, bool whole) {
    if (!agent) {
        AvLogPrintf(2, L"AvCharRecordSetStateFlags: agent 0 refused");
        return;
    }
    // The replacement is an argument, so it finishes before the post begins: whoever reads the
    // record on the message finds the new flags.
    if (IAgentView::CCharData * data = AvCharGetCharData(agent))
        AvCharPostStateFlags(agent, flags, AvCharFlagsReplace(data, flags, whole));
}

void AvCharBarTakeMax(CharBar * bar, uint32_t max, uint32_t stateFlags) {
    // The flags come from the caller because the bar alone does not tell whether its character is
    // dead.
    if (stateFlags & AV_CHAR_STATE_DEAD)
        bar->max = max;
    else
        CharBarSetMax(bar, max);
}

void AvCharRecordSetType(uint32_t agent, uint32_t type) {
    IAgentView::CCharData * data = AvCharGetCharData(agent);
    if (!data)
        return;
    data->type = uint8_t(type);
    // Posted without comparing against the stored type, so setting the same type again is
    // announced too.
    const AvCharTypeRecord record = {agent, type};
    FrBroadcastMessage(UI_MSG_AGENT_TYPE_CHANGED, &record, 0);
}
