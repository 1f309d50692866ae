// Character animation data and their cache: built once per model file, kept while views use it
// and for a minute after, each slot resolved once per stance.
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <unordered_map>

namespace IAvCharAnim {

constexpr uint32_t PURGE_INTERVAL_MS = 15000;
constexpr uint32_t IDLE_LIFETIME_MS = 60000;
constexpr uint32_t IDLE_BASE = 0x30000000;
constexpr uint32_t IDLE_IDS[] = {0x3036F616, 0x313AC9D1, 0x358F8A7B, 0x48A1B171, 0x5E4178FF, 0xBEC590C6};
constexpr uint32_t ALL_STANCES = (1u << AV_CHAR_STANCES) - 1;
constexpr uint32_t FAMILY_ALIASES = 3;

// Owns the animation data through `entries`; `idle` holds plain pointers to those whose only
// reference is the cache's own. A pointer has to leave `idle` whenever its entry is erased or
// taken into use again.
struct Cache {
    std::unordered_map<std::wstring, std::unique_ptr<CCharAnimData>> entries;  // by the lower-case name
    std::vector<CCharAnimData *> idle;  // in the order they became idle
    uint32_t lastPurge = 0;
    bool     purged = false;
    uint32_t searches = 0;
};
Cache s;

std::wstring Key(const std::wstring & name) {
    std::wstring key = name;
    for (wchar_t & c : key)
        c = wchar_t(std::towlower(c));
    return key;
}

// Runs only from acquire and release, and at most once per interval, so idle data can outlive its
// minute until the next such call.
void Purge() {
    const uint32_t now = TimeGetMs();
    // The signed difference survives the millisecond counter wrapping: from 0xFFFFFF00 to 0x3A00
    // is 0x3B00, or 15104 ms, so the purge is due.
    if (s.purged && int32_t(now - s.lastPurge) < int32_t(PURGE_INTERVAL_MS))
        return;
    s.purged = true;
    s.lastPurge = now;
    std::erase_if(s.idle, [now](CCharAnimData * data) {
        if (int32_t(now - data->lastUse) <= int32_t(IDLE_LIFETIME_MS))
            return false;
        --data->references;
        // Destroys the data. The key is a separate string built from the name first, so the erase
        // doesn't depend on memory it is freeing.
        s.entries.erase(Key(data->name));
        return true;
    });
}

bool IsIdleVariation(uint32_t id) {
    // The remainder test spares most ids the list search: 0x3036F616 less the base is 3601942, or
    // 23 * 156606 + 4. An id added to the list must leave remainder 4 too, or it will never match.
    return (id - IDLE_BASE) % 23 == 4 && std::find(std::begin(IDLE_IDS), std::end(IDLE_IDS), id) != std::end(IDLE_IDS);
}

std::unique_ptr<CCharAnimData> Build(HModel model, const std::wstring & name) {
    auto data = std::make_unique<CCharAnimData>();
    data->name = name;
    std::vector<uint32_t> ids;
    ModelListSequences(model, &ids);
    // Folds neighbours with equal ids into runs: ids 5, 5, 9 become {5, 0, 2} and {9, 2, 1}.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!data->runs.empty() && data->runs.back().id == ids[i])
            ++data->runs.back().count;
        else
            data->runs.push_back({ids[i], uint32_t(i), 1});
    }
    // The cache's entries index at most this many runs: such a file animates with no slots.
    if (data->runs.size() > CCharAnimData::MAX_RUNS) {
        AvLogPrintf(2, L"Model %ls: %u sequence runs, more than the animation cache takes", name.c_str(),
                    uint32_t(data->runs.size()));
        data->tooManyRuns = true;
    }
    ModelListLinks(model, &data->links);
    // HasLink searches by halves and needs this order.
    std::sort(data->links.begin(), data->links.end());
    data->references = 1;  // the cache's
    return data;
}

// Listed once the first view that asks for them acquires the data, whoever built them.
void ListIdleVariations(CCharAnimData * data) {
    // Set even if no run qualifies, so that the runs are not scanned again at each acquire.
    data->idleListed = true;
    for (const AvCharAnimRun & run : data->runs)
        if (IsIdleVariation(run.id))
            data->idleVariations.push_back(run.id);
}

} // namespace IAvCharAnim

int32_t CCharAnimData::FindRun(uint32_t id) const {
    // Files store their runs ascending; a damaged one may only miss here.
    const auto at = std::lower_bound(runs.begin(), runs.end(), id,
                                     [](const AvCharAnimRun & run, uint32_t value) { return run.id < value; });
    return at != runs.end() && at->id == id ? int32_t(at - runs.begin()) : -1;
}

// Tries the stance's fallback order first, then the stances not in it, in ascending number. With
// `ownOnly` just the first of the order, the stance itself, is tried.
int32_t CCharAnimData::ResolveFamily(uint32_t stance, uint32_t family, bool ownOnly) const {
    const auto & order = AvCharStanceOrder(stance);
    uint32_t left = IAvCharAnim::ALL_STANCES;
    const uint32_t tries = ownOnly ? 1 : AV_CHAR_STANCE_ORDER;
    for (uint32_t i = 0; i < tries; ++i) {
        // Marks the stance as tried: from 0xFFF, stance 3 leaves 0xFF7, and the second loop skips
        // it.
        left &= ~(1u << order[i]);
        const int32_t run = FindRun(AvCharStanceSeqId(family, order[i]));
        if (run >= 0)
            return run;
    }
    if (ownOnly)
        return -1;
    for (uint32_t g = 0; g < AV_CHAR_STANCES; ++g) {
        if (!(left & (1u << g)))
            continue;
        const int32_t run = FindRun(AvCharStanceSeqId(family, g));
        if (run >= 0)
            return run;
    }
    return -1;
}

// The first key is tried with its id and both fallbacks before the second key gets a turn.
int32_t CCharAnimData::Resolve(uint32_t stance, const AvCharSlotInfo & info) const {
    for (uint32_t key : {info.key1, info.key2}) {
        if (key == AV_SEQ_NO_ID)
            continue;
        for (uint32_t i = 0; i < IAvCharAnim::FAMILY_ALIASES; ++i) {
            const uint32_t family = AvSeqFallback(key, i);
            if (family == AV_SEQ_NO_ID)
                continue;
            // The own-stance limit holds only for the key's own id (i = 0); its fallbacks search
            // every stance.
            const int32_t run = ResolveFamily(stance, family, i == 0 && info.ownStanceFirst);
            if (run >= 0)
                return run;
        }
    }
    return -1;
}

bool CCharAnimData::Lookup(uint32_t stance, uint32_t slot, uint32_t * id, int32_t * index) {
    ASSERT(id && index);
    *id = AV_SEQ_NO_ID;
    *index = 0;
    if (stance >= AV_CHAR_STANCES || slot >= AV_CHAR_SLOTS || tooManyRuns)
        return false;
    // One row of stances per slot: stance 2 of slot 5 is entry 2 + 12 * 5 = 62.
    uint16_t & entry = slotCache[stance + AV_CHAR_STANCES * slot];
    if (entry == UNRESOLVED) {
        ++IAvCharAnim::s.searches;
        const int32_t run = Resolve(stance, AvCharSlot(slot));
        // A miss is stored as well, so a slot without a run is searched for only once per stance.
        entry = run < 0 ? NO_RUN : uint16_t(run + 1);
    }
    if (entry == NO_RUN)
        return false;
    // The run is cached but the variant is drawn anew on each call: first 10 and count 3 give 10,
    // 11 or 12.
    const AvCharAnimRun & run = runs[entry - 1];
    *id = run.id;
    *index = int32_t(run.first + (run.count >= 2 ? RandUnsigned() % run.count : 0));
    return true;
}

bool CCharAnimData::GetAnimationByKey(uint32_t stance, uint32_t key, int32_t * index) const {
    ASSERT(index);
    *index = 0;
    if (stance >= AV_CHAR_STANCES)
        return false;
    const auto & order = AvCharStanceOrder(stance);
    // A stance may appear twice here, as 0 does for stance 0; that costs only a repeated search.
    for (uint32_t g : {uint32_t(stance), uint32_t(order[1]), uint32_t(order[2]), 0u}) {
        const int32_t run = FindRun(AvCharStanceSeqId(key, g));
        if (run >= 0) {
            *index = int32_t(runs[size_t(run)].first);
            return true;
        }
    }
    return false;
}

bool CCharAnimData::HasLink(uint32_t link) const {
    return std::binary_search(links.begin(), links.end(), link);
}

uint32_t CCharAnimData::RandomIdleVariation() const {
    if (idleVariations.empty())
        return AV_SEQ_NO_ID;
    return idleVariations[RandUnsigned() % idleVariations.size()];
}

CCharAnimData * AvCharAnimAcquire(HModel model, bool idleVariations) {
    using namespace IAvCharAnim;
    if (!model)
        return nullptr;
    // Has to precede the lookup: idle data still counts one reference, so a purge after it could
    // free the very entry being acquired.
    Purge();
    wchar_t text[260] = {};
    ModelGetFileName(model, uint32_t(std::size(text)), text);
    const std::wstring name = text;
    // Inserts an empty entry for a new name, which Build then fills. Names differing only in case
    // share one entry.
    auto & slot = s.entries[Key(name)];
    if (!slot)
        slot = Build(model, name);
    CCharAnimData * data = slot.get();
    if (idleVariations && !data->idleListed)
        ListIdleVariations(data);
    // One reference means no view holds it, so it may be in the idle list; for data just built the
    // erase finds nothing.
    if (data->references == 1)
        std::erase(s.idle, data);
    ++data->references;
    return data;
}

void AvCharAnimRelease(CCharAnimData * data) {
    using namespace IAvCharAnim;
    ASSERT(data);
    Purge();
    const int32_t before = data->references--;
    ASSERT(before > 0);
    // Two before the decrement were the last view's and the cache's, so the data becomes idle and
    // its minute starts now.
    if (before == 2) {
        data->lastUse = TimeGetMs();
        s.idle.push_back(data);
    }
}

// Every view must have released its data by now, since clearing the entries frees them all.
void AvCharAnimShutdown() {
    using namespace IAvCharAnim;
    for (auto & [key, data] : s.entries)
        ASSERT(data->references == 1);
    s.idle.clear();
    s.entries.clear();
    s.purged = false;
}

#ifdef OV_DEV
// Counts first-time slot resolutions, hit or miss; the shutdown does not reset it.
uint32_t AvCharAnimDevSearches() {
    return IAvCharAnim::s.searches;
}

size_t AvCharAnimDevEntries() {
    return IAvCharAnim::s.entries.size();
}
#endif
