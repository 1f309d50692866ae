// The marker over an NPC: link kind 3 keyed by the marker's number, in the look its character
// info's flags choose; while it shows, the view counts as marked for the name tags.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Const/ConstView.h"

#include <vector>

namespace IAvCharMarker {

constexpr uint32_t KIND_MARKER = 3;
constexpr uint32_t INFO_SECOND_LOOK = 0x40, INFO_THIRD_LOOK = 0x80;
constexpr uint32_t SHOWN = AV_LINK_UNIQUE | AV_LINK_UNCHECKED;

uint32_t MarkerFile(const ConstNpcBang & bang, uint32_t infoFlags) {
    if (infoFlags & INFO_SECOND_LOOK)
        return bang.files[1];
    if (infoFlags & INFO_THIRD_LOOK)
        return bang.files[2];
    return bang.files[0];
}

} // namespace IAvCharMarker

using namespace IAvCharMarker;

void CCharView::ShowNpcMarker(uint32_t marker) {
    // The number comes from the server.
    if (marker >= CONST_NPC_BANGS) {
        AvLogPrintf(2, L"Agent %u: NPC marker %u unknown", agent, marker);
        return;
    }
    std::vector<uint32_t> others;
    for (auto * o = static_cast<IAgentView::LinkObject *>(ListNext(&links, nullptr)); o;
         o = static_cast<IAgentView::LinkObject *>(ListNext(&links, o)))
        if (o->kind == KIND_MARKER && o->key != marker && !o->ending)
            others.push_back(o->key);
    for (uint32_t key : others)
        DetachLink(KIND_MARKER, key);
    AttachLinkFile(KIND_MARKER, marker, MarkerFile(*ConstGetNpcBang(marker), infoFlags), 0.0f, SHOWN);
    viewFlags |= AV_CHAR_NPC_MARKER;
    AvManagerEvaluateTags(this);
}

void CCharView::ClearNpcMarker() {
    AvCharRemoveAttachments(this, KIND_MARKER);
    viewFlags &= ~AV_CHAR_NPC_MARKER;
    AvManagerEvaluateTags(this);
}
