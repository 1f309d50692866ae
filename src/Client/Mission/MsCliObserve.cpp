// Observable matches: entries collect until the server closes the list, which then replaces the
// published one in arrival order.
#include "Client/Mission/MsCliObserve.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Protocol/MsMsgSend.h"

using MissionClient::ObservableMatch;
using MissionClient::ObservableMatchInfo;
using MissionClient::ObserveState;

namespace IMsCliObserve {

// Collects decoded match records in incoming and swaps them in together when the list is done, so
// readers keep the previous list while a new one arrives. An entry owns its info and the name
// buffer its parties point into, and byId holds plain pointers to published entries. A refresh
// sends a request or, within the gap, just announces the published list again.
constexpr uint32_t REFRESH_GAP_MS = 15000;
constexpr uint32_t NAME_UNITS = 48;

struct MsgParty {
    uint32_t flags, colour;
    uint32_t emblem[MSCLI_OBSERVE_EMBLEM_WORDS];
    wchar_t  name[NAME_UNITS];
};
static_assert(sizeof(MsgParty) == 132);

struct Msg418 {
    uint32_t code, id, map, sort, category, kind, e;
    uint32_t count;
    MsgParty parties[MSCLI_OBSERVE_PARTIES];
};
static_assert(sizeof(Msg418) == 296);

ObserveState & State() {
    return MsCliGetContext()->observe;
}

std::unique_ptr<ObservableMatch> Build(const Msg418 & m) {
    auto match = std::make_unique<ObservableMatch>();
    ObservableMatchInfo & info = match->info;
    info = {m.id, m.map, m.sort, m.category, m.kind, m.e, 0, {}};
    // The decoder stops at the group's count; what lies past it is an earlier message's.
    info.partyCount = m.count < MSCLI_OBSERVE_PARTIES ? m.count : MSCLI_OBSERVE_PARTIES;
    // Offsets rather than pointers, because push_back may move the buffer while names are still
    // being added. Names AB and C start at 0 and 3 in a buffer of five units.
    size_t starts[MSCLI_OBSERVE_PARTIES] = {};
    for (uint32_t i = 0; i < info.partyCount; ++i) {
        const MsgParty & p = m.parties[i];
        info.parties[i].colour = p.colour;
        info.parties[i].flagA = p.flags & 1;
        info.parties[i].flagB = p.flags >> 1 & 1;
        for (uint32_t k = 0; k < MSCLI_OBSERVE_EMBLEM_WORDS; ++k)
            info.parties[i].emblem[k] = p.emblem[k];
        starts[i] = match->names.size();
        // Takes at most 47 units, so a name that fills its slot without a terminator is still
        // closed by the zero below.
        for (uint32_t k = 0; k < NAME_UNITS - 1 && p.name[k]; ++k)
            match->names.push_back(p.name[k]);
        match->names.push_back(0);
    }
    for (uint32_t i = 0; i < info.partyCount; ++i)
        info.parties[i].name = match->names.data() + starts[i];
    return match;
}

void PostList() {
    FrBroadcastMessage(UI_MSG_MISSION_OBSERVE_LIST, nullptr, 0);
}

} // namespace IMsCliObserve

using namespace IMsCliObserve;

void MsCliObserveReset(ObserveState * s) {
    ASSERT(s);
    s->incoming.clear();
    s->incomingCap.Reset();
    s->byId.clear();
    s->published.clear();
    s->requestTime = 0;
}

int MsCliOnMsg418(const void * record, void *) {
    ObserveState & s = State();
    if (!s.incomingCap.Admit(s.incoming.size() < MSCLI_OBSERVE_MAX_MATCHES,
                             "MsCli: observable match (418) dropped: %u in the list already",
                             MSCLI_OBSERVE_MAX_MATCHES))
        return 1;
    s.incoming.push_back(Build(*static_cast<const Msg418 *>(record)));
    return 1;
}

int MsCliOnObserveListDone(const void *, void *) {
    ObserveState & s = State();
    // Cleared before the published entries go, because the index points into them.
    s.byId.clear();
    // Moving the owners leaves the matches at their addresses, so their name pointers stay valid.
    // With nothing incoming, an empty list is published.
    s.published = std::move(s.incoming);
    s.incoming.clear();
    s.incomingCap.Reset();  // the next list starts
    // emplace keeps the first entry of a repeated id; a later one is reachable by index alone.
    for (const auto & match : s.published)
        s.byId.emplace(match->info.matchId, match.get());
    PostList();
    return 1;
}

uint32_t MsCliObserveGetMatchCount() {
    return uint32_t(State().published.size());
}

const ObservableMatchInfo * MsCliObserveGetMatch(uint32_t index) {
    const ObserveState & s = State();
    return index < s.published.size() ? &s.published[index]->info : nullptr;
}

const ObservableMatchInfo * MsCliObserveFindMatch(uint32_t matchId) {
    const ObserveState & s = State();
    const auto it = s.byId.find(matchId);
    return it != s.byId.end() ? &it->second->info : nullptr;
}

void MsCliObserveRequestMatch(uint32_t matchId) {
    ASSERT(MsCliObserveFindMatch(matchId));
    MsCliSendObserveMatch(matchId);
}

void MsCliObserveRefresh() {
    ObserveState & s = State();
    const uint32_t now = TimeGetMs();
    // The unsigned difference survives the clock's wrap: a request at 0xFFFFFFF0 and a call at 5
    // are 21 ms apart, inside the gap.
    if (s.requestTime && int32_t(now - s.requestTime) < int32_t(REFRESH_GAP_MS)) {
        PostList();
        return;
    }
    MsCliSendObserveList();
    // Zero is reserved for no request yet, so a clock reading of 0 is stored as 1.
    s.requestTime = now ? now : 1;
}
