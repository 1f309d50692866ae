/*
 * Passes file requests to the file cache, at once in mode 0 and otherwise gathered into one batch
 * that goes out on the next flush. Requests flagged for a list are also recorded with their ids,
 * so they can be cancelled as a group or issued again after a suspension. Most entry points flush
 * the batch first, so that they act on everything asked for so far. Completion is noticed only
 * while progress is read: DnUpdate and DnGetProgressDetail compare the cache's counters and then
 * run the registered callbacks.
 */
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnTrack.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Const/ConstView.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace IDnApi {

constexpr size_t GROWTH = 64;

// Keeps its own copy of the ids because DnSuspend(false) requests them again long after the
// caller's array may be gone.
struct Tracked {
    std::vector<uint32_t> ids;
    uint32_t flags;
    uint32_t requestId;
};

bool s_enabled = true;
bool s_suspended;
// Set by each request handed to the cache and cleared by CompletionRun; it decides whether a new
// callback has to wait.
bool s_requested;
uint32_t s_mode;
// All ids in the batch share s_batchFlags; a request with other flags flushes it first.
std::vector<uint32_t> s_batch;
uint32_t s_batchFlags;
std::vector<Tracked> s_tracked[2];
std::vector<DnCallback> s_callbacks[2];
#ifdef OV_DEV
std::optional<DnProgress> s_testProgress;
#endif

// Reserves 64 ids beyond the need, so many small requests rarely reallocate: 10 ids into an empty
// vector reserve 74. `ids` must not point into `to`, which may move.
void Append(std::vector<uint32_t> & to, uint32_t count, const uint32_t ids[]) {
    if (to.size() + count > to.capacity())
        to.reserve(to.size() + count + GROWTH);
    to.insert(to.end(), ids, ids + count);
}

void Track(uint32_t count, const uint32_t ids[], uint32_t flags, uint32_t requestId) {
    if (!(flags & (DN_REQ_PRIMARY | DN_REQ_SECONDARY)))
        return;
    Tracked record{{}, flags, requestId};
    Append(record.ids, count, ids);
    // The primary list wins when both list flags are set.
    s_tracked[(flags & DN_REQ_PRIMARY) ? DN_LIST_PRIMARY : DN_LIST_SECONDARY].push_back(std::move(record));
}

bool Pending(uint32_t requestId) {
    // The sentinel is tested first, so a held-back record never reaches the cache as a request id.
    return requestId != DN_NO_REQUEST && FcGetRequestState(requestId) < FC_STATE_DONE;
}

// Drops every record, held-back ones included, so nothing here can be resumed; DnCancelTracked
// keeps what it cancels.
void CancelList(uint32_t list) {
    for (const Tracked & record : s_tracked[list])
        if (Pending(record.requestId))
            FcCancelRequest(record.requestId);
    s_tracked[list].clear();
}

void RequestManifest(uint32_t kind, uint32_t flags) {
    uint32_t count = 0;
    const uint32_t * ids = ConstGetManifest(kind, &count);
    DnRequestFiles(count, ids, flags);
}

// Callbacks come off the end one at a time: a callback may add or remove others.
void RunCallbacks(std::vector<DnCallback> & list) {
    while (!list.empty()) {
        const DnCallback callback = list.back();
        list.pop_back();
        callback();
    }
}

void CompletionRun(uint32_t state) {
    // Cleared before the callbacks run, so a callback registered from inside one runs at once
    // unless new files have been requested by then.
    s_requested = false;
    RunCallbacks(s_callbacks[DN_CALLBACK_RECEIVED]);
    if (state != FC_STATE_DONE || s_suspended)
        return;
    // Freed before the idle callbacks, so the records of files they request with tracking survive.
    DnFreeTracked();
    RunCallbacks(s_callbacks[DN_CALLBACK_IDLE]);
}

// Every requested file received: nothing waits for its manifest expansion (before that the
// counters know nothing of the request) and no created entry lacks its data.
bool AllReceived(const FcStats & stats) {
    // With 10 entries created and 9 received this is false; with one request still waiting it is
    // false even at 0 of 0.
    return !stats.waiting && stats.received >= stats.created;
}

uint32_t ReadStats(FcStats * stats) {
    // Flushes first so that the counters take in the batched requests; otherwise completion could
    // be reported while a batch is still unsent.
    DnFlushBatch();
    FcArchiveCommit();
    return FcGetStats(stats);
}

#ifdef OV_DEV
const DnTestHooks * s_hooks;
#endif

} // namespace IDnApi

void DnFreeTracked() {
    IDnApi::s_tracked[DN_LIST_PRIMARY].clear();
    IDnApi::s_tracked[DN_LIST_SECONDARY].clear();
}

void DnEnable(bool enable) {
    IDnApi::s_enabled = enable;
    // The records go, but their requests are not cancelled in the cache.
    if (!enable)
        DnFreeTracked();
}

bool DnIsEnabled() {
    return IDnApi::s_enabled;
}

void DnRequestFiles(uint32_t count, const uint32_t baseIds[], uint32_t flags) {
    using namespace IDnApi;
#ifdef OV_DEV
    if (s_hooks)
        return s_hooks->request(count, baseIds, flags);
#endif
    if (!count || !s_enabled)
        return;
    if (!s_batch.empty() && (s_mode == 0 || flags != s_batchFlags))
        DnFlushBatch();
    if (s_mode) {
        Append(s_batch, count, baseIds);
        s_batchFlags = flags;
        return;
    }
    // The request is issued first, since its id goes into the record. In batch mode DnFlushBatch
    // does this tracking and the release instead.
    Track(count, baseIds, flags, DnRequestFilesNow(count, baseIds, flags));
    if (flags & DN_REQ_RELEASE)
        DnTrackRelease();
}

// Bypasses the batch and does not track; a caller that passes a list flag must store the returned
// id itself.
uint32_t DnRequestFilesNow(uint32_t count, const uint32_t baseIds[], uint32_t flags) {
    using namespace IDnApi;
    ASSERT(count && s_enabled);
    const bool tracked = (flags & (DN_REQ_PRIMARY | DN_REQ_SECONDARY)) != 0;
    if (flags & DN_REQ_BACKGROUND)
        ASSERTMSG(tracked && !DnTrackIsForeground(), "Background request untracked or during foreground tracking");
    // Suspension holds back tracked requests only; untracked ones still go out.
    if (s_suspended && tracked)
        return DN_NO_REQUEST;
    // Background is tested first and so beats urgent; with neither flag the class is 1.
    uint32_t fcFlags = (flags & DN_REQ_BACKGROUND) ? 0 : (flags & DN_REQ_URGENT) ? 2 : 1;
    if (flags & DN_REQ_NO_DEPENDS)
        fcFlags |= FC_REQ_NO_DEPENDS;
    if (flags & DN_REQ_ALL)
        fcFlags |= FC_REQ_ALL;
    const uint32_t id = FcRequestFiles(baseIds, count, fcFlags);
    s_requested = true;
    return id;
}

uint32_t DnFlushBatch() {
    using namespace IDnApi;
    if (s_batch.empty())
        return DN_NO_REQUEST;
    std::vector<uint32_t> batch;
    // Emptied before the request is made, so a nested flush finds nothing and cannot send the same
    // ids twice.
    batch.swap(s_batch);
    const uint32_t flags = s_batchFlags;
    const uint32_t id = DnRequestFilesNow(uint32_t(batch.size()), batch.data(), flags);
    Track(uint32_t(batch.size()), batch.data(), flags, id);
    if (flags & DN_REQ_RELEASE)
        DnTrackRelease();
    return id;
}

void DnSetMode(uint32_t mode) {
    // Indexed by the mode, so the table and the limit in the assertion must change together.
    static const uint32_t FC_MODES[] = {1, 0x40000002, 0x40000002, 1, 0xC0000002};
    ASSERTMSG(mode < 5, "Unknown download mode");
    DnFlushBatch();
    IDnApi::s_mode = mode;
    FcSetPriorityMode(FC_MODES[mode]);
}

void DnTick() {
    ASSERT(PropIsInteractive());
    DnFlushBatch();
    FcArchiveCommit();
}

void DnCommitArchive() {
    FcArchiveCommit();
}

void DnCancelAll() {
    // Flushing turns batched requests into tracked ones, which the cancelling below can then
    // reach. Untracked requests carry on.
    DnFlushBatch();
    IDnApi::CancelList(DN_LIST_PRIMARY);
    IDnApi::CancelList(DN_LIST_SECONDARY);
}

void DnCancelPrimary() {
    DnFlushBatch();
    IDnApi::CancelList(DN_LIST_PRIMARY);
    IDnApi::RequestManifest(1, 0);
}

void DnCancelPrimaryAndReset() {
    DnFlushBatch();
    IDnApi::CancelList(DN_LIST_PRIMARY);
    IDnApi::RequestManifest(1, DN_REQ_PRIMARY);
    // The background flag makes DnRequestFilesNow assert that no foreground tracking is active, so
    // this function must not be called during it.
    IDnApi::RequestManifest(2, DN_REQ_PRIMARY | DN_REQ_BACKGROUND);
}

void DnCancelTracked(uint32_t list) {
    using namespace IDnApi;
    ASSERT(list < 2);
    auto & records = s_tracked[list];
    // The predicate also does the cancelling. Held-back records stay, finished ones are removed,
    // and pending ones are cancelled but kept so that DnSuspend(false) can request them again.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const Tracked & record) {
                                     if (record.requestId == DN_NO_REQUEST)
                                         return false;
                                     if (!Pending(record.requestId))
                                         return true;
                                     FcCancelRequest(record.requestId);
                                     return false;
                                 }),
                  records.end());
}

void DnSuspend(bool suspend) {
    using namespace IDnApi;
    s_suspended = suspend;
    if (suspend) {
        DnCancelTracked(DN_LIST_PRIMARY);
        DnCancelTracked(DN_LIST_SECONDARY);
        return;
    }
    // Requests every record still listed and stores the new id. s_suspended must already be false
    // here, or each call would return DN_NO_REQUEST again.
    for (auto & records : s_tracked)
        for (Tracked & record : records)
            record.requestId = DnRequestFilesNow(uint32_t(record.ids.size()), record.ids.data(), record.flags);
}

bool DnIsBusy() {
    return IDnApi::s_requested;
}

void DnAddCompletionCallback(DnCallback callback, uint32_t list) {
    using namespace IDnApi;
    ASSERT(callback && list < 2);
#ifdef OV_DEV
    if (s_hooks)
        return s_hooks->addCallback(callback, list);
#endif
    // A batched request counts as outstanding only once flushed; without this the callback could
    // run before its files were even requested.
    DnFlushBatch();
    if (!s_requested) {
        callback();
        return;
    }
    auto & callbacks = s_callbacks[list];
    // Sorted by address, so registering the same callback twice keeps one entry. std::less gives
    // unrelated pointers a defined order.
    const auto at = std::lower_bound(callbacks.begin(), callbacks.end(), callback, std::less<DnCallback>());
    if (at == callbacks.end() || *at != callback)
        callbacks.insert(at, callback);
}

void DnRemoveCompletionCallback(DnCallback callback) {
    using namespace IDnApi;
#ifdef OV_DEV
    if (s_hooks)
        return s_hooks->removeCallback(callback);
#endif
    DnFlushBatch();
    for (auto * list : {&s_callbacks[DN_CALLBACK_IDLE], &s_callbacks[DN_CALLBACK_RECEIVED]})
        list->erase(std::remove(list->begin(), list->end(), callback), list->end());
}

uint32_t DnUpdate(uint32_t * bytes) {
    FcStats stats{};
    const uint32_t state = IDnApi::ReadStats(&stats);
    *bytes = (state == FC_STATE_CONNECTED || state == FC_STATE_DONE) ? DnTrackBytes(stats) : 0;
    // Runs after the byte count is taken, because the callbacks may request files or change the
    // tracking. The returned count also dates from before them.
    if (IDnApi::AllReceived(stats))
        IDnApi::CompletionRun(state);
    return stats.received;
}

void DnGetProgressDetail(DnProgress * progress) {
#ifdef OV_DEV
    if (IDnApi::s_testProgress) {
        *progress = *IDnApi::s_testProgress;
        return;
    }
#endif
    FcStats stats{};
    const uint32_t state = IDnApi::ReadStats(&stats);
    // Filled before CompletionRun, so the caller sees the state that led to the completion.
    DnTrackGet(state, stats, progress);
    if (IDnApi::AllReceived(stats))
        IDnApi::CompletionRun(state);
}

void DnBeginTracking(bool held, bool foreground) {
    DnFlushBatch();
    // Write-through stays off until DnEndTracking turns it on again, so the two calls belong
    // together.
    DnArchiveSetWriteThrough(false);
    FcArchiveCommit();
    FcStats baseline{};
    // Read after the flush and the commit, so that earlier work is handed over before the baseline
    // is taken.
    FcGetStats(&baseline);
    DnTrackBegin(held, foreground, baseline);
}

void DnEndTracking() {
    DnArchiveSetWriteThrough(true);
    DnTrackEnd();
}

bool DnIsForegroundTracking() {
    return DnTrackIsForeground();
}

#ifdef OV_DEV
// Returns the full number of records even when fewer fit: with room for 2 of 5 it fills 2 and
// returns 5.
uint32_t DnTestGetTracked(uint32_t list, DnTestTracked out[], uint32_t room) {
    const auto & records = IDnApi::s_tracked[list];
    for (uint32_t i = 0; i < room && i < records.size(); ++i)
        out[i] = {uint32_t(records[i].ids.size()), records[i].requestId, records[i].flags};
    return uint32_t(records.size());
}

uint32_t DnTestBatchSize() {
    return uint32_t(IDnApi::s_batch.size());
}

uint32_t DnTestGetMode() {
    return IDnApi::s_mode;
}

void DnTestReset() {
    using namespace IDnApi;
    s_enabled = true;
    s_suspended = s_requested = false;
    s_mode = 0;
    // The batch is dropped unsent and the callbacks below are dropped without being run; installed
    // hooks stay in place.
    s_batch.clear();
    DnFreeTracked();
    s_callbacks[0].clear();
    s_callbacks[1].clear();
    s_testProgress.reset();
    DnTrackEnd();
}

void DnTestSetHooks(const DnTestHooks * hooks) {
    // Keeps the pointer, so the hooks must outlive their use, whereas DnTestSetProgress copies its
    // argument.
    IDnApi::s_hooks = hooks;
}

void DnTestSetProgress(const DnProgress * progress) {
    if (progress)
        IDnApi::s_testProgress = *progress;
    else
        IDnApi::s_testProgress.reset();
}
#endif
