// The file cache: requests by base id expanded through the manifest, the in-flight list and
// its batches, cancellation, re-requests, completion and statistics.
#include "Net/Game/Files/FcInternal.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeTimer.h"
#include "Exe/ExeTls.h"
#include "Os/OsCritSect.h"

#include <algorithm>
#include <deque>
#include <list>
#include <unordered_map>

namespace IFcApi {

constexpr unsigned PROP_SLOT = 8;
// At most 32 files are in flight, and a batch is begun only with room for 16. With 16 in flight a
// new batch may start; with 17 only 15 places are left and Scan waits.
constexpr uint32_t MAX_IN_FLIGHT = 32;
constexpr uint32_t BATCH = 16;
// Guards s_received: an entry is counted once, even if its data comes twice.
constexpr uint32_t ENTRY_RECEIVED = 1u << 31;
// Set by FcRerequest; Scan then sends 0 as the previous file id.
constexpr uint32_t ENTRY_FULL_COPY = 1u << 30;

// The internal form of the FC_REQ_* flags, whose values differ; FcRequestFiles translates them.
enum : uint32_t {
    REQ_NO_DEPENDS = 1,
    REQ_POST = 2,
    REQ_ALL = 4,
};

// One entry exists per file id, shared by all requests that need the file. It holds one reference
// for each request listing it and one while in flight, and Release deletes it at zero.
struct Entry {
    uint32_t fileId;
    uint32_t baseId;
    uint32_t prevId = 0;
    uint32_t flags = 0;
    uint32_t refs = 0;
    bool     inFlight = false;
};

// Holds base ids until the manifest is loaded, then entries. Sweep removes entries as the archive
// obtains them, and an expanded request without entries is complete.
struct Request {
    uint32_t     priority;
    uint32_t     id;
    EvtContext * eventContext;
    // Ids are unique only within one owner, so lookups compare both.
    void *       owner;  // the requester's property slot
    uint32_t     flags;
    bool         expanded;
    std::vector<uint32_t> pendingBaseIds;
    std::vector<Entry *>  entries;
    // Entries before it have been sent or passed over by Scan; setting it to 0 makes Scan look at
    // all of them again.
    size_t       cursor = 0;
};

// The request-id counter of one property context.
struct Slot {
    uint32_t counter;
};

// Must stay re-enterable by the thread that holds it: OnRequestTimer calls FcLoadManifest under
// it, and FcReportCorrupt calls FcRerequest, and each takes it again.
COsCritSect s_lock;
CExeFile *  s_archive;
PropContext * s_context;
ExeTimer *  s_requestTimer;
bool        s_running, s_serverKnown, s_requestsMade, s_timerStarted, s_manifestLoaded, s_manifestSeen;
uint32_t    s_buildFileId, s_manifestFileId;
// Every entry adds one to created, received and released during its life, so the three are equal
// when nothing is pending. Satisfied counts the part of received that needed no download.
uint32_t    s_created, s_received, s_satisfied, s_released;
uint32_t    s_defaultCounter;
// Ordered by falling priority, except that internal requests are put at the head.
std::list<Request *> s_requests;
std::unordered_map<uint32_t, Entry *> s_entries;
// Kept in sending order, since FcOnCancelReply works by position.
std::deque<Entry *> s_inFlight;  // null: a cancel marker
// Counts files only, so it can be smaller than the list when cancel markers are in it.
uint32_t    s_inFlightFiles;

// Threads without a property context have no event context either.
EvtContext * CurrentEventContext() {
    return PropGetContext() ? EvtGetCurrentContext() : nullptr;
}

void * CreateSlot() {
    return new Slot{0};
}

void FreeRequest(Request * request);

// A context that goes away takes its requests with it, without completion signals. Files in flight
// keep their own reference, so data still arriving finds its entry.
void DestroySlot(void * value) {
    {
        COsLock hold(s_lock);
        for (auto it = s_requests.begin(); it != s_requests.end();) {
            Request * request = *it;
            it = request->owner == value ? (FreeRequest(request), s_requests.erase(it)) : std::next(it);
        }
    }
    delete static_cast<Slot *>(value);
}

const bool s_registered = [] {
    PropRegisterSlotCreate(PROP_SLOT, CreateSlot);
    PropRegisterSlotDestroy(PROP_SLOT, DestroySlot);
    return true;
}();

// The entry may be deleted here, so a caller must not touch it afterwards unless it holds another
// reference.
void Release(Entry * entry) {
    ASSERT(entry->refs);
    if (--entry->refs)
        return;
    // Dropped before its data came (cancelled): done all the same, without a download, so
    // that the counters meet again once nothing is pending.
    if (!(entry->flags & ENTRY_RECEIVED)) {
        ++s_received;
        ++s_satisfied;
    }
    s_entries.erase(entry->fileId);
    ++s_released;
    delete entry;
}

// Neither unlinks the request from s_requests nor signals completion; both are the caller's part.
void FreeRequest(Request * request) {
    for (Entry * entry : request->entries)
        Release(entry);
    delete request;
}

void MarkReceived(Entry * entry) {
    if (!(entry->flags & ENTRY_RECEIVED)) {
        entry->flags |= ENTRY_RECEIVED;
        ++s_received;
    }
}

// A new entry starts with no references, so the caller must add one. For a known file id the
// existing entry is returned and its base id stays as it was.
Entry * FindOrCreate(uint32_t fileId, uint32_t baseId) {
    Entry *& entry = s_entries[fileId];
    if (!entry) {
        entry = new Entry{fileId, baseId};
        ++s_created;
    }
    return entry;
}

void JoinInFlight(Entry * entry) {
    ++entry->refs;
    entry->inFlight = true;
    s_inFlight.push_back(entry);
    // Only the change from none to one reports busy; LeaveInFlight reports the change back.
    if (s_inFlightFiles++ == 0)
        FcSrvSetBusy(true);
}

void LeaveInFlight(std::deque<Entry *>::iterator position) {
    Entry * entry = *position;
    s_inFlight.erase(position);
    // A cancel marker has no entry and was never counted, so removing it from the list is enough.
    if (!entry)
        return;
    entry->inFlight = false;
    if (--s_inFlightFiles == 0)
        FcSrvSetBusy(false);
    Release(entry);
}

void EmptyInFlight() {
    while (!s_inFlight.empty())
        LeaveInFlight(s_inFlight.begin());
}

uint32_t & Counter() {
    auto * slot = static_cast<Slot *>(PropGetSlot(PROP_SLOT));
    return slot ? slot->counter : s_defaultCounter;
}

uint32_t NextId() {
    void * slot = PropGetSlot(PROP_SLOT);
    uint32_t & counter = Counter();
    // Zero is skipped when the counter wraps, 0xFFFFFFFF being followed by 1, because id 0 marks
    // internal requests and means "any request" in FcGetRequestState.
    if (++counter == 0)
        counter = 1;
    for (const Request * request : s_requests)
        ASSERTMSG(request->id != counter || request->owner != slot, "Request id in use");
    return counter;
}

// Before the first request of a lower class (internal requests at the head).
void Queue(Request * request, bool head) {
    if (head) {
        s_requests.push_front(request);
        return;
    }
    // Equal classes keep their order of arrival: a request of class 1 added to classes 2, 1, 0
    // gives 2, 1, 1, 0.
    auto it = std::find_if(s_requests.begin(), s_requests.end(),
                           [&](const Request * other) { return other->priority < request->priority; });
    s_requests.insert(it, request);
}

// A single-file request at the head of the list, class 2.
Request * QueueSingle(uint32_t id, uint32_t fileId, uint32_t baseId) {
    // Created as already expanded, so it can be sent before the manifest is loaded. The manifest
    // itself depends on this.
    auto * request = new Request{2, id, CurrentEventContext(), PropGetSlot(PROP_SLOT), REQ_NO_DEPENDS, true};
    Entry * entry = FindOrCreate(fileId, baseId);
    ++entry->refs;
    request->entries.push_back(entry);
    Queue(request, true);
    return request;
}

// Turns base ids into entries once; false means that the manifest is not loaded yet and the
// request must wait.
bool Expand(Request * request) {
    if (request->expanded)
        return true;
    if (!s_manifestLoaded)
        return false;
    std::vector<FcPair> pairs;
    pairs.reserve(std::max<size_t>(512, request->pendingBaseIds.size()));
    if (request->flags & REQ_ALL) {
        FcDepListAll(&pairs);
    } else {
        for (uint32_t baseId : request->pendingBaseIds) {
            ASSERT(baseId);
            pairs.push_back({0, baseId});
        }
    }
    FcDepExpand(&pairs, (request->flags & REQ_NO_DEPENDS) != 0);
    for (const FcPair & pair : pairs) {
        uint32_t prevId = 0;
        bool waiting = false;
        // Pairs left without a file id and files that the archive already has get no entry.
        if (!pair.fileId || FcArchiveLookup(request->priority, pair.fileId, pair.baseId, &prevId, &waiting))
            continue;
        // Must be asked before FindOrCreate, which adds the entry.
        const bool isNew = !s_entries.count(pair.fileId);
        Entry * entry = FindOrCreate(pair.fileId, pair.baseId);
        // The archive reports the data as waiting, so no download will come for this new entry. It
        // is counted as received now, or the counters would not meet at idle.
        if (isNew && waiting) {
            MarkReceived(entry);
            ++s_satisfied;
        }
        ++entry->refs;
        request->entries.push_back(entry);
    }
    request->pendingBaseIds = {};
    request->expanded = true;
    return true;
}

// Walks the requests in order and sends missing files in batches. It does nothing while no server
// is connected, so callers may run it after any change.
void Scan() {
    if (!s_running)
        return;
    std::vector<FcPair> batch;
    for (Request * request : s_requests) {
        // One unexpanded request stops the walk, so later ones do not overtake it; internal
        // requests at the head are still reached.
        if (!Expand(request))
            break;
        for (; request->cursor < request->entries.size(); ++request->cursor) {
            Entry * entry = request->entries[request->cursor];
            uint32_t prevId = 0;
            bool waiting = false;
            // Passed over for good by this cursor: the file is on its way, in the archive or
            // waiting there. Sweep removes it later.
            if (entry->inFlight ||
                FcArchiveLookup(request->priority, entry->fileId, entry->baseId, &prevId, &waiting) || waiting)
                continue;
            // The cursor stays on this entry and the next scan resumes here. With 10 in flight, 16
            // are sent to make 26; the 6 places left are too few to begin another batch.
            if (s_inFlightFiles >= MAX_IN_FLIGHT || (batch.empty() && MAX_IN_FLIGHT - s_inFlightFiles < BATCH))
                break;
            entry->prevId = (entry->flags & ENTRY_FULL_COPY) ? 0 : prevId;
            JoinInFlight(entry);
            // The second member of the pair carries the previous file id here, not a base id.
            batch.push_back({entry->fileId, entry->prevId});
            if (batch.size() == BATCH) {
                FcSrvSendBatch(batch);
                batch.clear();
            }
        }
    }
    // The rest goes out as a smaller batch, so the last few files of a request do not wait for 16.
    if (!batch.empty())
        FcSrvSendBatch(batch);
}

// A request made without an event context ends silently; its owner can learn of it only by asking
// for the state.
void Complete(Request * request) {
    if (request->eventContext) {
        EvtSignalId(request->id, request->eventContext);
        if (request->flags & REQ_POST)
            EvtPost(request->eventContext, 0, 0, 4, &request->id);
    }
}

// Drops entries that the archive now holds and completes requests left empty. Without `all` only
// entries before the cursor are looked at; with it, those not yet scanned too, as another request
// may have brought them.
void Sweep(bool all) {
    for (auto it = s_requests.begin(); it != s_requests.end();) {
        Request * request = *it;
        // It has no entries yet and would otherwise be taken for complete.
        if (!request->expanded) {
            ++it;
            continue;
        }
        size_t limit = all ? request->entries.size() : request->cursor;
        for (size_t i = 0; i < limit;) {
            Entry * entry = request->entries[i];
            uint32_t prevId = 0;
            bool waiting = false;
            if (!FcArchiveLookup(request->priority, entry->fileId, entry->baseId, &prevId, &waiting) || waiting) {
                ++i;
                continue;
            }
            request->entries.erase(request->entries.begin() + ptrdiff_t(i));
            Release(entry);
            --limit;
            // Keeps the cursor on the same entry: removing index 2 with the cursor at 5 moves it
            // to 4.
            if (i < request->cursor)
                --request->cursor;
        }
        if (!request->entries.empty()) {
            ++it;
            continue;
        }
        // Must come before FreeRequest, since it reads the request's id and event context.
        Complete(request);
        it = s_requests.erase(it);
        FreeRequest(request);
    }
}

// Runs once per start. It loads the manifest from the archive when stored there and otherwise
// requests it, then lets waiting requests expand.
int32_t OnRequestTimer(uintptr_t) {
    COsLock hold(s_lock);
    if (!s_archive)
        return EXE_TIMER_STOP;
    bool opened = false;
    if (ExeFileStreamOpen(s_archive, s_manifestFileId, 0, FILE_OPEN_READ, &opened) && opened) {
        uint32_t size = 0;
        const uint8_t * data = ExeFileStreamRead(s_archive, s_manifestFileId, 0, &size);
        const uint32_t code = FcLoadManifest(FC_BASE_MANIFEST, data ? size : 0, data);
        if (data)
            ExeFileFreeData(data);
        ExeFileStreamRelease(s_archive, s_manifestFileId, 0, &opened);
        // Reported only after the stream is released, because a corrupt manifest is deleted and
        // fetched again. Code 0 does nothing.
        FcReportCorrupt(s_manifestFileId, FC_BASE_MANIFEST, code);
    } else {
        // Queued at the head, as Scan would stop at any unexpanded request before it.
        QueueSingle(0, s_manifestFileId, FC_BASE_MANIFEST);
    }
    Scan();
    Sweep(false);
    return EXE_TIMER_STOP;
}

// The server's answer and the first request may come in either order, so both places call this and
// the later one starts the timer. It is not started again until FcStop clears the flags.
void StartTimerWhenDue() {
    if (s_serverKnown && s_requestsMade && !s_timerStarted) {
        s_timerStarted = true;
        ExeTimerCreate(&s_requestTimer, OnRequestTimer, 0, 0, s_context);
    }
}

// Sees only requests of the calling thread's property context. From another context a live id is
// not found, and FcGetRequestState then says done.
Request * Find(uint32_t id) {
    void * owner = PropGetSlot(PROP_SLOT);
    for (Request * request : s_requests)
        if (request->id == id && request->owner == owner)
            return request;
    return nullptr;
}

} // namespace IFcApi

PropContext * FcGetPropContext() {
    return IFcApi::s_context;
}

void FcStart(HArchive archive, uint32_t nameFlags) {
    using namespace IFcApi;
    auto * file = static_cast<CExeFile *>(FileGetObject(archive));
    {
        COsLock hold(s_lock);
        ASSERT(!s_archive && file);
        s_archive = file;
        s_context = PropContextCreate(PROP_CONTEXT_EMPTY);
    }
    FcArchiveStart(file, CurrentEventContext());
    FcSrvStart(file, nameFlags);
}

void FcStop() {
    using namespace IFcApi;
    FcSrvStop();
    if (s_requestTimer) {
        // Waits for the callback, which takes s_lock, so the lock must not be held here.
        ExeTimerDestroy(s_requestTimer, EXE_TIMER_DESTROY_WAIT);
        s_requestTimer = nullptr;
    }
    {
        // The storing step's drain ends nothing the file cache holds; requests go after it.
        COsLock hold(s_lock);
        // Turns Scan into a no-op, so nothing new is sent during the archive's drain.
        s_running = false;
    }
    FcArchiveStop();
    {
        COsLock hold(s_lock);
        EmptyInFlight();
        for (Request * request : s_requests)
            FreeRequest(request);
        s_requests.clear();
        PropContextDestroy(s_context);
        s_context = nullptr;
        s_archive = nullptr;
        s_buildFileId = s_manifestFileId = 0;
        s_serverKnown = s_requestsMade = s_timerStarted = s_manifestLoaded = s_manifestSeen = false;
    }
    FcDepClear();
}

uint32_t FcRequestFiles(const uint32_t baseIds[], uint32_t count, uint32_t flags) {
    using namespace IFcApi;
    ASSERT(baseIds);
    // The mask lets 3 through, but the classes are 0 to 2.
    ASSERT((flags & FC_REQ_PRIORITY_MASK) <= 2);
    COsLock hold(s_lock);
    s_requestsMade = true;
    StartTimerWhenDue();
    auto * request = new Request{flags & FC_REQ_PRIORITY_MASK, NextId(), CurrentEventContext(), PropGetSlot(PROP_SLOT),
                                 ((flags & FC_REQ_NO_DEPENDS) ? REQ_NO_DEPENDS : 0u) |
                                     ((flags & FC_REQ_POST) ? REQ_POST : 0u) | ((flags & FC_REQ_ALL) ? REQ_ALL : 0u),
                                 false};
    request->pendingBaseIds.assign(baseIds, baseIds + count);
    Queue(request, false);
    const uint32_t id = request->id;
    Scan();
    // A request whose files are all in the archive completes here, so its event can be signalled
    // before the caller has the id.
    Sweep(false);
    return id;
}

void FcCancelRequest(uint32_t requestId) {
    using namespace IFcApi;
    {
        COsLock hold(s_lock);
        Request * request = Find(requestId);
        if (!request)
            return;
        s_requests.remove(request);
        FreeRequest(request);
        // Only the last request's cancellation is sent to the server; otherwise files in flight
        // continue. The marker separates what was asked before the cancel from what is asked after
        // it, until FcOnCancelReply.
        if (s_requests.empty() && s_running) {
            s_inFlight.push_back(nullptr);
            FcSrvSendCancel();
        }
    }
    FcArchiveResetClasses();
    COsLock hold(s_lock);
    Sweep(true);
}

uint32_t FcGetRequestState(uint32_t requestId) {
    using namespace IFcApi;
    COsLock hold(s_lock);
    // Id 0 asks about all requests together. Completed requests are deleted, so an id that is not
    // found counts as done.
    if (requestId ? !Find(requestId) : s_requests.empty())
        return FC_STATE_DONE;
    return FcSrvGetState();
}

uint32_t FcGetStats(FcStats * stats) {
    using namespace IFcApi;
    COsLock hold(s_lock);
    *stats = {};
    FcSrvGetProgress(&stats->fileBytes, &stats->fileSize, &stats->totalBytes);
    stats->received = s_received;
    stats->satisfied = s_satisfied;
    stats->released = s_released;
    stats->created = s_created;
    bool unexpanded = false;
    for (const Request * request : s_requests)
        unexpanded = unexpanded || !request->expanded;
    stats->waiting = unexpanded || !s_buildFileId;
    // A cancel marker still in the list also prevents the idle answer, so idle is reported only
    // after the reply to the cancel.
    if (s_buildFileId && s_requests.empty() && s_inFlight.empty()) {
        ASSERTMSG(s_created == s_received && s_received == s_released, "File cache counters disagree at idle");
        return FC_STATE_DONE;
    }
    return FcSrvGetState();
}

uint32_t FcGetBuildId(uint32_t * buildFileId) {
    using namespace IFcApi;
    COsLock hold(s_lock);
    *buildFileId = s_buildFileId;
    return s_buildFileId ? FC_STATE_DONE : FcSrvGetState();
}

uint32_t FcRequestBuild() {
    using namespace IFcApi;
    COsLock hold(s_lock);
    ASSERTMSG(s_buildFileId, "No build file id");
    const uint32_t id = QueueSingle(NextId(), s_buildFileId, FC_BASE_BUILD)->id;
    Scan();
    Sweep(false);
    return id;
}

bool FcArchiveCommit() {
    using namespace IFcApi;
    if (!s_archive)
        return false;
    // Run without s_lock; the lock is taken only for the scan and sweep that follow.
    const bool done = FcArchiveRunOwner();
    COsLock hold(s_lock);
    Scan();
    if (done)
        Sweep(false);
    return done;
}

// Bit 31 alone becomes the pace: 0x80000000 gives 1.
void FcSetPriorityMode(uint32_t mode) {
    FcArchiveSetMode(mode);
    FcSrvSetPace(mode >> 31);
}

uint32_t FcGetClientPort() {
    return FcSrvGetClientPort();
}

// A zero build id means that the server is gone. Files in flight are then given up and every
// request is scanned again from its start at the next connection.
void FcOnServer(uint32_t buildFileId, uint32_t manifestFileId) {
    using namespace IFcApi;
    COsLock hold(s_lock);
    if (buildFileId) {
        // The ids of the first server stay in force until FcStop; a later server does not change
        // them.
        if (!s_buildFileId) {
            s_buildFileId = buildFileId;
            s_manifestFileId = manifestFileId;
        }
        s_running = s_serverKnown = true;
        StartTimerWhenDue();
        Scan();
        Sweep(false);
        return;
    }
    s_running = false;
    for (Request * request : s_requests)
        request->cursor = 0;
    EmptyInFlight();
}

// Returns false for a file that no request or in-flight place refers to, and its data is not
// stored.
bool FcOnFileData(uint32_t fileId, uint32_t checksum, uint32_t size, uint32_t compressedSize,
                  std::vector<uint8_t> && data) {
    using namespace IFcApi;
    ASSERT(size && compressedSize && !data.empty());
    COsLock hold(s_lock);
    const auto found = s_entries.find(fileId);
    if (found == s_entries.end())
        return false;
    Entry * entry = found->second;
    FcArchiveStoreData(fileId, entry->prevId, checksum, size, compressedSize, std::move(data));
    // Before LeaveInFlight: an entry released without this mark would be counted as satisfied
    // without a download.
    MarkReceived(entry);
    const auto position = std::find(s_inFlight.begin(), s_inFlight.end(), entry);
    if (position != s_inFlight.end())
        LeaveInFlight(position);  // may free the entry
    Scan();
    Sweep(true);
    return true;
}

// Drops what the server cancelled: the files after the named one, up to and including the marker.
// With A, B, C, marker, D and the reply naming A, `from` is 1 and three places go, leaving A and
// D. An unknown file id drops everything up to the marker.
void FcOnCancelReply(uint32_t fileId) {
    using namespace IFcApi;
    COsLock hold(s_lock);
    auto marker = std::find(s_inFlight.begin(), s_inFlight.end(), nullptr);
    auto found = std::find_if(s_inFlight.begin(), marker, [&](const Entry * entry) { return entry->fileId == fileId; });
    const size_t from = found == marker ? 0 : size_t(found - s_inFlight.begin()) + 1;
    const size_t to = size_t(marker - s_inFlight.begin());  // the marker, or the end
    // The position is computed anew each time because erasing invalidates deque iterators.
    for (size_t n = std::min(to + 1, s_inFlight.size()) - from; n > 0; --n)
        LeaveInFlight(s_inFlight.begin() + ptrdiff_t(from));
    // Dropped files that a remaining request still needs lie before its cursor and would not be
    // sent again without this.
    for (Request * request : s_requests)
        request->cursor = 0;
    Scan();
}

void FcRerequest(uint32_t fileId, uint32_t baseId) {
    using namespace IFcApi;
    if (!PropGetContext())
        return;
    COsLock hold(s_lock);
    if (!s_archive)
        return;
    const auto found = s_entries.find(fileId);
    // The full copy was already asked for and the file is wanted yet again, so the present server
    // is dropped.
    if (found != s_entries.end() && (found->second->flags & ENTRY_FULL_COPY))
        FcSrvDropCurrent();
    QueueSingle(0, fileId, baseId)->entries.front()->flags |= ENTRY_FULL_COPY;
    Scan();
}

void FcSweep(bool sweep) {
    using namespace IFcApi;
    COsLock hold(s_lock);
    Scan();
    if (sweep)
        Sweep(false);
}

// Other base ids are accepted and ignored. A non-zero code leaves the loaded state untouched, so
// requests go on waiting for a good manifest.
uint32_t FcLoadManifest(uint32_t baseId, uint32_t size, const void * data) {
    using namespace IFcApi;
    if (baseId != FC_BASE_MANIFEST)
        return 0;
    const uint32_t code = FcDepLoad(size, data);
    if (code)
        return code;
    COsLock hold(s_lock);
    s_manifestSeen = true;
    FcArchivePurge();
    // Opens Expand for waiting requests; they move on only at the next Scan, which is not run
    // here.
    s_manifestLoaded = true;
    return 0;
}

void FcReportCorrupt(uint32_t fileId, uint32_t baseId, uint32_t code) {
    using namespace IFcApi;
    if (!code)
        return;
    // Fetched again (once as a full copy, then from another server): stored data never stops the program.
    LogPrintA(LOG_LEVEL_ERROR, "File %#x:%#x corrupt (%u)", fileId, baseId, code);
    COsLock hold(s_lock);
    if (!s_archive)
        return;
    // Both the file and its base id go, so that the archive lookup misses and Scan fetches the
    // file again.
    ExeFileDeleteId(s_archive, fileId);
    ExeFileDeleteId(s_archive, baseId);
    ExeFileSetWriteThrough(s_archive, true);
    FcRerequest(fileId, baseId);
}

#ifdef OV_DEV
void FcTestSetRequestCounter(uint32_t counter) {
    using namespace IFcApi;
    COsLock hold(s_lock);
    // Sets the last id used: after 5 the next request gets 6.
    Counter() = counter;
}
#endif
