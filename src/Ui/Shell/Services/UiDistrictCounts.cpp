// The district-count cache: one entry per (map, territory), requests through the
// authentication connection, answers from its application message 27.
#include "Ui/Shell/Services/UiDistrictCounts.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcPortal.h"

#include <algorithm>
#include <memory>

// Apply copies this many counts from a reply straight into an entry, so the interface's number and
// the network layer's must agree.
static_assert(UI_DISTRICT_LANGUAGES == GC_DISTRICTS);

namespace IUiDistrictCounts {

// Ages are cut to whole seconds and compared with "greater than": 30999 ms counts as 30 and is
// still fresh, 31000 ms counts as 31 and is stale.
constexpr uint32_t STALE_SECONDS = 30;
constexpr uint32_t PURGE_SECONDS = 300;
constexpr uint32_t NEVER = 0xFFFFFFFFu;

using CCache = TList<UiDistrictCountsEntry>;
std::unique_ptr<CCache> s_cache;

// Asserts that the call falls between Init and Shutdown, the only time the list exists.
CCache & Cache() {
    ASSERT(s_cache);
    return *s_cache;
}

// A linear walk. Request links a new entry only when this finds none, which keeps each pair unique
// in the list.
UiDistrictCountsEntry * Find(uint32_t mapId, int32_t territory) {
    CCache & cache = Cache();
    for (UiDistrictCountsEntry * e = cache.Head(); e; e = cache.Next(e))
        if (e->mapId == mapId && e->territory == territory)
            return e;
    return nullptr;
}

// Whole seconds since the clock read `ms`, as an unsigned difference.
uint32_t SecondsSince(uint32_t ms) {
    return (TimeGetMs() - ms) / 1000;
}

// Means something only for a known entry; the callers test `known` first, because an unanswered
// one carries NEVER as its time.
bool Stale(const UiDistrictCountsEntry & e) {
    return SecondsSince(e.answerMs) > STALE_SECONDS;
}

void Apply(const GcDistrictPayload & reply) {
    const uint32_t mapId = reply.values[1];
    const auto territory = int32_t(reply.callerValue);
    // A reply can outlive its entry, since a purge or clear may run while the request is out; the
    // counts are then dropped.
    UiDistrictCountsEntry * e = Find(mapId, territory);
    if (!e) {
        LogPrintA(LOG_LEVEL_INFO, "District counts of map %u, territory %d ignored: not asked for", mapId, territory);
        return;
    }
    std::copy(reply.counts, reply.counts + UI_DISTRICT_LANGUAGES, e->counts);
    e->known = 1;
    e->pending = 0;
    e->answerMs = TimeGetMs();
    // The entry is complete before the broadcast, so a frame that queries it on this message reads
    // the new counts.
    const UiDistrictCountsArrived arrived{mapId, territory};
    FrBroadcastMessage(UI_MSG_DISTRICT_COUNTS_ARRIVED, &arrived, 0);
}

} // namespace IUiDistrictCounts

using namespace IUiDistrictCounts;

void UiDistrictCountsInit() {
    ASSERT(!s_cache);
    // The list comes before the handler, because a reply looks entries up in it; Shutdown takes
    // the handler away first for the same reason.
    s_cache = std::make_unique<CCache>(&UiDistrictCountsEntry::link);
    EvtRegisterHandler(EVT_APP_MESSAGE, UiDistrictCountsOnReply, 0);
}

void UiDistrictCountsShutdown() {
    ASSERT(s_cache);
    EvtUnregisterHandler(EVT_APP_MESSAGE, UiDistrictCountsOnReply);
    ListDeleteAll(s_cache.get());
    s_cache.reset();
}

// The pending marks go with the entries, so the next request for a pair asks the server again.
void UiDistrictCountsClear() {
    ListDeleteAll(&Cache());
}

void UiDistrictCountsPurge() {
    CCache & cache = Cache();
    for (UiDistrictCountsEntry * e = cache.Head(); e;) {
        // Read before the entry may be destroyed, as its link goes with it. An entry never
        // answered has the age of the clock itself: at 400000 ms it counts as 400 s old and goes,
        // even with its request still out.
        UiDistrictCountsEntry * next = cache.Next(e);
        // Never answered counts as answered at clock value -1.
        if (SecondsSince(e->answerMs) > PURGE_SECONDS)
            ListNodeDestroy(&cache, e);
        e = next;
    }
}

// The pointer holds until the entry is purged or cleared or the cache shuts down.
const UiDistrictCountsEntry * UiDistrictCountsFind(uint32_t mapId, int32_t territory) {
    return Find(mapId, territory);
}

uint32_t UiDistrictCountsQuery(uint32_t mapId, int32_t territory) {
    const UiDistrictCountsEntry * e = Find(mapId, territory);
    if (!e)
        return UI_DISTRICT_COUNTS_NONE;
    return e->known && Stale(*e) ? UI_DISTRICT_COUNTS_STALE : UI_DISTRICT_COUNTS_FRESH;
}

uint32_t UiDistrictCountsGetCount(uint32_t mapId, int32_t territory, uint32_t language) {
    const UiDistrictCountsEntry * e = Find(mapId, territory);
    ASSERT(e);
    ASSERT(language < UI_DISTRICT_LANGUAGES);
    return e->counts[language];
}

void UiDistrictCountsRequest(uint32_t mapId, int32_t territory) {
    UiDistrictCountsEntry * e = Find(mapId, territory);
    if (!e) {
        // The counts start at zero, which is what GetCount returns until the first answer.
        e = new UiDistrictCountsEntry{{}, mapId, territory, {}, 0, 0, NEVER};
        ListLinkTail(&Cache(), e);
    }
    // A stale entry passes on to a new request but keeps `known` and its old counts, so they stay
    // readable until the answer overwrites them.
    if (e->pending || (e->known && !Stale(*e)))
        return;
    // An empty login renews a portal session; without the portal it would fail the login and
    // cancel what is queued, so the request goes out as it is.
    if (!GcIsPortalLoginActive() && GcPortalIsInitialized())
        GcLogin(nullptr, nullptr, nullptr, nullptr);
    GcRequestDistrictCounts(MsCliMapToRegionSlot(mapId, 0), mapId, uint32_t(territory));
    e->pending = 1;
}

void UiDistrictCountsOnReply(const EvtDispatch *, const void * data) {
    const auto * header = static_cast<const EvtAppMessage *>(data);
    // The handler hears each application message, so it filters by id, and it checks the exact
    // size before it reads the payload that follows the header.
    if (header->messageId != GC_APP_DISTRICTS)
        return;
    if (header->bytes != sizeof(GcDistrictPayload)) {
        LogPrintA(LOG_LEVEL_INFO, "District counts ignored: %u bytes, %u expected", header->bytes,
                  unsigned(sizeof(GcDistrictPayload)));
        return;
    }
    const auto * reply = reinterpret_cast<const GcDistrictPayload *>(header + 1);
    // An error leaves the entry pending: no new request until it is purged or cleared.
    if (reply->result)
        return;
    Apply(*reply);
}
