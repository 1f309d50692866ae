// The in-game view's label notifications. A plate's request is the agent view's tag record; an
// agent id at or above the label id range comes from server data and is refused with a line.
#include "Ui/Game/View/GmViewLabels.h"
#include "Ui/Game/View/GmViewSpeech.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmViewState.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvCharData.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCli.h"

namespace IGmViewLabels {
namespace {

// Turns agent tag notifications into name plates that are children of the view, and the label
// preferences into the tag mask handed to the agent views. A plate's child id is AT_CHILD_NAME
// plus its agent id, so later messages find the plate without a table kept here. The agent id is
// range-checked before that sum is used. Messages not handled here go on to the speech part.
constexpr uint32_t INSTANCE_BATTLE = 1;
constexpr PrefNumberId PREF_LABELS_A = 89, PREF_LABELS_B = 90;
constexpr uint32_t SELECTION_REMOVED = 0x600;

} // namespace
} // namespace IGmViewLabels

bool GmViewLabelAgentValid(uint32_t message, uint32_t agent) {
    if (agent < AT_AGENT_LIMIT)
        return true;
    LogPrintA(2, "Game view: label notification 0x%x for agent %u refused", message, agent);
    return false;
}

void GmViewDestroyLabels(FrameId view, uint32_t childId) {
    // The show notification creates a plate without looking for an existing one, so one id may
    // stand for several children; hence the loop. It stops if the destroyed label is still found,
    // which would otherwise repeat without end.
    while (const FrameId label = FrGetChild(view, childId)) {
        FrDestroy(label);
        if (FrGetChild(view, childId) == label)
            break;
    }
}

void GmViewLabelsSubscribe(FrameId view) {
    for (const uint32_t message : {UI_MSG_AGENT_TAG_SHOW, UI_MSG_AGENT_TAG_HIDE, UI_MSG_AGENT_TAG_UPDATE,
                                   UI_MSG_AGENT_STATE_FLAGS, UI_MSG_LOCK_AGENT})
        FrSubscribeMessage(view, message);
    GmViewSpeechSubscribe(view);
}

bool GmViewLabelsMessage(FrameId view, uint32_t message, uintptr_t data) {
    using namespace IGmViewLabels;
    const auto * words = reinterpret_cast<const uint32_t *>(data);
    switch (message) {
    case UI_MSG_AGENT_TAG_SHOW:
        if (GmViewLabelAgentValid(message, words[0]))
            FrCreate(view, AT_NAME_STYLE, AT_CHILD_NAME + words[0], AtNameProc, data, nullptr);
        return true;
    case UI_MSG_AGENT_TAG_HIDE:
        if (GmViewLabelAgentValid(message, words[0]))
            GmViewDestroyLabels(view, AT_CHILD_NAME + words[0]);
        return true;
    case UI_MSG_AGENT_TAG_UPDATE:
        if (GmViewLabelAgentValid(message, words[0]))
            if (const FrameId plate = FrGetChild(view, AT_CHILD_NAME + words[0]))
                FrSendMessage(plate, UI_MSG_AGENT_NAME_SET, data, 0);
        return true;
    case UI_MSG_AGENT_STATE_FLAGS: {
        const auto & record = *reinterpret_cast<const AvCharStateFlagsRecord *>(data);
        // The signed test asks whether bit 31 of the changed flags is set; other flag changes are
        // taken but not forwarded to the plate.
        if (int32_t(record.changed) < 0 && GmViewLabelAgentValid(message, record.agent))
            if (const FrameId plate = FrGetChild(view, AT_CHILD_NAME + record.agent))
                FrSendMessage(plate, UI_MSG_AGENT_STATE_FLAGS, data, 0);
        return true;
    }
    // The selection stand-in until the view's mouse selection is built: the agent view's own.
    case UI_MSG_LOCK_AGENT:
        // Agent 0 clears the flag only; the agent view is not called for it.
        GmViewGetState().flags.lockedByMessage = words[0] != 0;
        if (words[0])
            AvSetLockedAgent(words[0]);
        return true;
    case UI_MSG_PREF_NUMBER_CHANGED: {
        // This record holds pointer-sized entries, unlike the 32-bit words above, so it can't be
        // read through words on a 64-bit build.
        const auto * change = reinterpret_cast<const uintptr_t *>(data);
        GmViewFlags & flags = GmViewGetState().flags;
        if (change[0] == PREF_LABELS_A)
            flags.labelsA = change[1] != 0;
        else if (change[0] == PREF_LABELS_B)
            flags.labelsB = change[1] != 0;
        else
            return false;
        GmViewApplyLabelFlags();
        return false;
    }
    default: return GmViewSpeechMessage(view, message, data);
    }
}

uint32_t GmViewLabelMask(uint32_t labels, bool selection) {
    using namespace IGmViewLabels;
    const bool battle = MsCliGetInstanceKind() == INSTANCE_BATTLE;
    uint32_t mask = 0;
    if (labels & GM_LABELS_B)
        mask |= battle ? 0x2008 : 0x2000001;
    if (labels & GM_LABELS_A) {
        // In battle, A and B together give 0xA00269B while playing; observing drops 0x2000000 from
        // A's share.
        mask |= battle ? 0x8000693u | (MsCliIsObserving() ? 0 : 0x2000000u) : 0x6A0u;
        // Selection form strips 0x600 here, before set C is added, because C brings those bits
        // back. Outside battle A alone goes from 0x6A0 to 0xA0.
        if (selection)
            mask &= ~SELECTION_REMOVED;
    }
    if (labels & GM_LABELS_C)
        mask |= 0x1000600;
    return mask;
}

void GmViewApplyLabelFlags() {
    const GmViewFlags & flags = GmViewGetState().flags;
    // The instance kind and observing state are read at this moment, so a change in either reaches
    // the mask only with the next call.
    AvSetTagMaskA(GmViewLabelMask((flags.labelsA ? GM_LABELS_A : 0) | (flags.labelsB ? GM_LABELS_B : 0), false));
}
