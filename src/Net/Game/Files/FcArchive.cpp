// Storing fetched files: presence checks and naming repair, delta bases, raw parking in
// stream 255, expansion and checksum, the type expanders, and the final store and alias.
#include "Net/Game/Files/FcInternal.h"

#include "Base/compress/CmpApi.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeTimer.h"
#include "Net/Game/Download/DnBloat.h"
#include "Os/OsCritSect.h"
#include "Os/OsThread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <unordered_map>

namespace IFcArchive {

constexpr uint8_t  RAW_STREAM = 255;
// Three 32-bit words end a parked stream: checksum, size, compressed size, in that order.
constexpr uint32_t RAW_TRAILER = 12;
// Stands until Work has classified the decompressed data; a new delivery sets it again.
constexpr uint32_t TYPE_UNKNOWN = 0x80000000;
constexpr uint32_t CLASSES = 3;

enum Queue { BACKGROUND, OWNER, QUEUES };
// The results of Work. CANNOT is 0, the value Walk also returns when it finds nothing it may run;
// DONE and WAITING pass through Walk to its callers.
enum Step { CANNOT, DONE = 3, WAITING = 2, NEEDS_OWNER = 4, SKIP = 5 };

// One file between its lookup and its final store. A record sits in s_records under its file id
// and in the one s_queues list named by its queue and storeClass; Free undoes both links.
struct Record {
    uint32_t fileId = 0;
    uint32_t baseId = 0;
    uint32_t storeClass = 0;
    // Delta base for the decompression, 0 for none; Expand clears it after use.
    uint32_t prevId = 0;
    // Stream 255 holds the bytes. This can be true together with hasData after LoadRaw, and then
    // Park merely drops the memory copy.
    bool     rawStored = false;
    bool     hasData = false;
    bool     started = false;  // the finish step deleted the old copy
    uint32_t checksum = 0;
    // Length after decompression, before any type expansion.
    uint32_t size = 0;
    uint32_t compressedSize = 0;  // 0: the data is expanded
    std::vector<uint8_t> data;
    // Kept for DnBloat between steps. Non-null means an expansion is under way, and data has to
    // stay because it is passed in again at each step.
    void *   expandContext = nullptr;
    uint32_t typeFlags = TYPE_UNKNOWN;
    Queue    queue = BACKGROUND;
    // The record's own place in its list, so Unlink needs no search; std::list keeps it valid
    // while other records come and go.
    std::list<Record *>::iterator position;
};

// Held while the map and the queues are read or changed. Walk gives it up around Work, so
// decompression and expansion do not hold up callers.
COsCritSect s_lock;
CExeFile *  s_archive;
EvtContext * s_owner;
// Lowest class handled outside a drain; 3 stops all of them, since the highest class is 2.
uint32_t    s_threshold;
bool        s_throttle;
ExeTimer *  s_timer;
// Set while OnTimer or FcArchiveRunOwner walks, so the two never work on a record at the same
// time.
std::atomic<bool> s_busy;
std::unordered_map<uint32_t, Record *> s_records;
std::list<Record *> s_queues[QUEUES][CLASSES];  // newest at the back
#ifdef OV_DEV
std::atomic<uint32_t> s_testStoreDelayMs;
#endif

void Enqueue(Record * record, Queue queue, uint32_t storeClass) {
    record->queue = queue;
    record->storeClass = storeClass;
    auto & list = s_queues[queue][storeClass];
    record->position = list.insert(list.end(), record);
}

// Finds the list through queue and storeClass, so it has to run before Enqueue overwrites them.
void Unlink(Record * record) {
    s_queues[record->queue][record->storeClass].erase(record->position);
}

void Free(Record * record) {
    Unlink(record);
    s_records.erase(record->fileId);
    delete record;
}

bool IsManifest(uint32_t baseId) {
    return baseId == FC_BASE_MANIFEST || baseId == FC_BASE_MANIFEST_OLD;
}

void FireTimer() {
    // The timer is null before FcArchiveStart and after FcArchiveStop; a call then does nothing.
    if (s_timer)
        ExeTimerSet(s_timer, 0, EXE_TIMER_SET_EARLIER);
}

// Stream bytes copied out (blocking read); false when the stream is missing or corrupt.
bool ReadStream(uint32_t id, uint8_t stream, std::vector<uint8_t> * bytes) {
    bool opened = false;
    if (!ExeFileStreamOpen(s_archive, id, stream, FILE_OPEN_READ, &opened) || !opened)
        return false;
    uint32_t size = 0;
    const uint8_t * data = ExeFileStreamRead(s_archive, id, stream, &size);
    if (data)
        bytes->assign(data, data + size);
    if (data)
        ExeFileFreeData(data);
    ExeFileStreamRelease(s_archive, id, stream, &opened);
    // An empty stream counts as a failure too, although it could be opened.
    return data && size;
}

void Delete(uint32_t id) {
    ExeFileDeleteId(s_archive, id);
}

// The old-version name takes the id's entry.
void Demote(uint32_t id) {
    // The id is deleted only once the alias exists; if the alias fails, the entry keeps the name
    // it has.
    if (ExeFileAliasId(s_archive, id | FC_OLD_VERSION, id))
        Delete(id);
}

// Makes the entries of base id and its old-version name hold only ids in base id .. file id;
// returns the previous version usable as a delta base (0 = none).
uint32_t RepairNaming(uint32_t fileId, uint32_t baseId) {
    const uint32_t names[2] = {baseId, baseId | FC_OLD_VERSION};
    // A pass that changes a name starts over, since the ranges read before a Delete or Demote may
    // no longer hold. The count ends the loop if the archive keeps refusing a change.
    for (unsigned guard = 0; guard < 64; ++guard) {
        bool repeat = false;
        for (uint32_t name : names) {
            uint32_t lowest = 0, highest = 0;
            if (!ExeFileGetIdRange(s_archive, name, &lowest, &highest))
                continue;
            // Without the old-version flag, current and old names compare by their plain numbers.
            const uint32_t low = lowest & ~FC_OLD_VERSION, high = highest & ~FC_OLD_VERSION;
            if (low < baseId) {
                LogPrintA(LOG_LEVEL_INFO, "BaseId mismatch %#x:%#x", baseId, lowest);
                Delete(lowest);
                repeat = true;
                break;
            }
            if (high > fileId) {
                LogPrintA(LOG_LEVEL_INFO, "FileId mismatch %#x:%#x", fileId, highest);
                Delete(highest);
                repeat = true;
                break;
            }
            // A plain id other than the wanted file would still pass for a current name, so it
            // moves to its old-version name.
            if (lowest != fileId && !(lowest & FC_OLD_VERSION)) {
                Demote(lowest);
                repeat = true;
                if (highest == lowest)
                    break;
            }
            if (highest != fileId && !(highest & FC_OLD_VERSION) && highest != lowest) {
                Demote(highest);
                repeat = true;
            }
            if (repeat)
                break;
            // The entry already belongs to the wanted file, so it offers no earlier version.
            if (highest == fileId)
                return 0;
            // Expand reads a delta base from stream 0; an entry without one is of no use as a base
            // and goes.
            if (!ExeFileStreamExists(s_archive, highest, 0)) {
                Delete(highest);
                repeat = true;
                break;
            }
            // The newest version below the file is preferred. With base 100, file 120 and an
            // old-version range of 100 to 110, the result is 110.
            return high < fileId ? high : (low < fileId ? low : 0);
        }
        if (!repeat)
            return 0;
    }
    return 0;
}

// Writes the bytes as they stand, zero padding up to a multiple of 4, then the trailer: a length
// of 10 gives 12 + 12 = 24 bytes. A record already parked just loses its memory copy.
void Park(Record * record) {
    if (record->hasData && !record->rawStored) {
        const uint32_t length = record->compressedSize ? record->compressedSize : record->size;
        const uint32_t padded = (length + 3) & ~3u;
        std::vector<uint8_t> raw(padded + RAW_TRAILER, 0);
        memcpy(raw.data(), record->data.data(), std::min<size_t>(length, record->data.size()));
        const uint32_t trailer[3] = {record->checksum, record->size, record->compressedSize};
        memcpy(raw.data() + padded, trailer, RAW_TRAILER);
        bool opened = false;
        ExeFileStreamWrite(s_archive, record->fileId, RAW_STREAM, raw.data(), uint32_t(raw.size()), EXE_FILE_WRITE_RAW,
                           &opened);
        ExeFileStreamRelease(s_archive, record->fileId, RAW_STREAM, &opened);
        record->rawStored = true;
    }
    record->data = {};
    record->hasData = false;
}

// Drops the local copy and asks for the file again (lock released). The record has nothing
// left to do, so the walk goes on at once with the others.
Step Refetch(Record * record, bool deleteId) {
    // With both flags false, walks outside a drain pass the record over until FcArchiveStoreData
    // fills it again.
    record->data = {};
    record->hasData = false;
    record->rawStored = false;
    record->started = false;
    // Asked for after bad raw data, so that a later lookup does not find the same stream 255 and
    // take it for a parked file.
    if (deleteId)
        Delete(record->fileId);
    FcRerequest(record->fileId, record->baseId);
    return WAITING;
}

// Reverses Park, finding the trailer from the end of the stream. For 24 bytes with a stored length
// of 10, end is 12 and the resize drops the two padding bytes.
bool LoadRaw(Record * record) {
    std::vector<uint8_t> raw;
    if (!ReadStream(record->fileId, RAW_STREAM, &raw) || raw.size() < RAW_TRAILER + 1)
        return false;
    uint32_t trailer[3];
    const size_t end = raw.size() - RAW_TRAILER;
    memcpy(trailer, raw.data() + end, RAW_TRAILER);
    const uint32_t length = trailer[2] ? trailer[2] : trailer[1];
    // The length must fit in front of the trailer, and the size is capped because Expand allocates
    // that much.
    if (!length || length > end || !trailer[1] || trailer[1] > FC_MAX_FILE_BYTES)
        return false;
    raw.resize(length);
    record->checksum = trailer[0];
    record->size = trailer[1];
    record->compressedSize = trailer[2];
    record->data = std::move(raw);
    record->hasData = true;
    return true;
}

// Base ids whose files vanished from a new manifest lose every name.
void RemoveVanished(const std::vector<uint8_t> & oldManifest, const std::vector<uint8_t> & newManifest) {
    std::vector<FcPair> before, after;
    // If either manifest does not parse, nothing is deleted.
    if (!FcDepSortedPairs(uint32_t(oldManifest.size()), oldManifest.data(), &before) ||
        !FcDepSortedPairs(uint32_t(newManifest.size()), newManifest.data(), &after))
        return;
    size_t j = 0;
    for (const FcPair & pair : before) {
        if (pair.baseId == 0xFFFFFFFF)
            break;
        // Both lists are sorted and end with 0xFFFFFFFF, so j cannot run past the end. With base
        // ids 5, 9 before and 5, 12 after, 5 matches, then j stops at 12 for 9, and the names of 9
        // are deleted.
        while (after[j].baseId < pair.baseId)
            ++j;
        if (after[j].baseId == pair.baseId)
            continue;
        for (uint32_t id : {pair.fileId, pair.baseId})
            for (uint32_t name : {id, id | FC_OLD_VERSION})
                Delete(name);
    }
}

// Decompresses into a separate buffer and hands it to the record once the checksum matches. On
// false, Work asks for the file again.
bool Expand(Record * record) {
    std::vector<uint8_t> base;
    // An unreadable base is treated as no base; the result still has to pass the checksum.
    if (record->prevId && !ReadStream(record->prevId | FC_OLD_VERSION, 0, &base))
        record->prevId = 0;
    // Data sent as it is (as long as the file) would only be copied: it is checked where it lies.
    const bool asIs = record->compressedSize == record->size && record->data.size() == record->size;
    std::vector<uint8_t> output;
    if (asIs)
        output = std::move(record->data);
    else
        output.resize(record->size);
    const bool decoded = asIs || CmpDecompress(output.data(), record->size, record->data.data(), record->compressedSize,
                                               base.empty() ? nullptr : base.data(), uint32_t(base.size())) != 0;
    // Kept for the log lines, as the record's value is cleared whatever the outcome.
    const uint32_t previous = record->prevId;
    record->prevId = 0;
    if (!decoded) {
        LogPrintA(LOG_LEVEL_INFO, "[FcArchive] CmpDecompress failed on %#x:%#x -> %#x", previous, record->baseId,
                  record->fileId);
        return false;
    }
    const uint32_t idBytes = record->fileId;  // little-endian on every target
    // The checksum runs over the file bytes and then the four bytes of the file id, so the right
    // bytes under a wrong id are refused as well.
    const uint32_t crc = CrcUpdate(CrcUpdate(0, output.data(), output.size()), &idBytes, 4);
    if (crc != record->checksum) {
        LogPrintA(LOG_LEVEL_INFO, "[FcArchive] checksum failed %#x:%#x -> %#x", previous, record->baseId,
                  record->fileId);
        return false;
    }
    // The old manifest is at hand here as the delta base; without one there is nothing to compare.
    if (IsManifest(record->baseId) && !base.empty())
        RemoveVanished(base, output);
    record->data = std::move(output);
    // Lets Work skip Expand when it meets the record again, after a move to the owner queue or
    // between expansion steps.
    record->compressedSize = 0;
    return true;
}

// Runs the type expander, writes the result to stream 0 and then settles the names. In steps it is
// called repeatedly for one record and returns WAITING as long as the expansion context is set.
Step Finish(Record * record, bool steps, bool drain) {
    // Done once for a delivery, not at each step. The parked stream goes with the old copy, so
    // from here the bytes exist only in memory.
    if (!record->started) {
        record->prevId = 0;
        record->rawStored = false;
        Delete(record->fileId);
        record->started = true;
    }
    TArray<uint8_t> output(256);
    bool failed = false;
    // A draining walk runs an expansion under way to its end: its state lives in the context.
    void ** step = (steps && !drain) || record->expandContext ? &record->expandContext : nullptr;
    do {
        DnBloat(record->fileId, record->size, record->data.data(), &failed, &output, step);
    } while (drain && record->expandContext);
    if (record->expandContext)
        return WAITING;
    if (failed) {
        LogPrintA(LOG_LEVEL_ERROR, "File %#x:%#x failed its expansion", record->fileId, record->baseId);
        return Refetch(record, false);
    }
    // Without output from the expander, the decompressed data itself is stored.
    const bool useOutput = !output.Empty();
#ifdef OV_DEV
    if (const uint32_t delay = s_testStoreDelayMs)
        OsSleep(delay);
#endif
    bool opened = false;
    ExeFileStreamWrite(s_archive, record->fileId, 0, useOutput ? output.Data() : record->data.data(),
                       uint32_t(useOutput ? output.Count() : record->data.size()), 0, &opened);
    ExeFileStreamRelease(s_archive, record->fileId, 0, &opened);
    // Old versions go only after the new data is written; Expand has already finished with them as
    // delta bases.
    uint32_t lowest = 0, highest = 0;
    if (ExeFileGetIdRange(s_archive, record->baseId | FC_OLD_VERSION, &lowest, &highest)) {
        Delete(highest);
        Delete(lowest);
    }
    Delete(record->baseId | FC_OLD_VERSION);
    // With the base id as a second name, the entry spans base id to file id, the range
    // FcArchiveLookup accepts as stored. Equal ids need no alias.
    if (record->baseId != record->fileId && !ExeFileAliasId(s_archive, record->baseId, record->fileId))
        LogPrintA(LOG_LEVEL_ERROR, "File %#x: alias %#x failed", record->fileId, record->baseId);
    if (!IsManifest(record->baseId))
        record->data = {};  // a manifest's data is loaded once the record is gone
    record->hasData = false;
    return DONE;
}

// One record's work, with the storing lock released.
Step Work(Record * record, Queue queue, bool drain) {
    // A drain starts no new expansion: it parks what is in memory, where a later FcArchiveLookup
    // finds it. A record still without data has nothing to park and is simply freed by Walk.
    if (drain && !record->expandContext) {
        Park(record);
        return DONE;
    }
    if (!record->hasData && !record->rawStored)
        return SKIP;  // waits for its download
    if (!record->hasData) {
        // LoadRaw reads with a blocking call, so the owner queue comes back later instead of
        // waiting for the stream. The background queue may block.
        if (queue == OWNER && !ExeFileStreamIsComplete(s_archive, record->fileId, RAW_STREAM))
            return WAITING;
        if (!LoadRaw(record)) {
            LogPrintA(LOG_LEVEL_ERROR, "File %#x: bad raw data", record->fileId);
            return Refetch(record, true);
        }
    }
    if (record->compressedSize && !Expand(record))
        return Refetch(record, false);
    // The type is read from the decompressed data, so this has to follow Expand.
    if (record->typeFlags == TYPE_UNKNOWN)
        record->typeFlags = DnBloatGetTypeFlags(uint32_t(record->data.size()), record->data.data());
    if (record->typeFlags & DN_BLOAT_OWNER_ONLY) {
        // With no owner to run the expander, the file is left parked for a later lookup and its
        // record ends.
        if (!s_owner) {
            Park(record);
            return DONE;
        }
        if (queue != OWNER)
            return NEEDS_OWNER;
    }
    // Throttling keeps a heavy expansion from starting. The record stays queued with its type
    // known, so later throttled walks stop at it before calling Work.
    if (s_throttle && (record->typeFlags & DN_BLOAT_HEAVY) && !record->expandContext)
        return CANNOT;
    return Finish(record, s_throttle, drain);
}

// One record handled (besides moves to the owner queue); the walk's result.
uint32_t Walk(Queue queue, bool drain) {
    // Classes run from 2 down to 0, the newest record first within a class. The lock must be owned
    // again on return, so both Leave calls below have their Enter.
    COsLock hold(s_lock);
restart:
    for (uint32_t storeClass = CLASSES; storeClass-- > 0;) {
        auto & list = s_queues[queue][storeClass];
        for (auto it = list.end(); it != list.begin();) {
            Record * record = *--it;
            // The classes still to come are lower, so the first one under the threshold ends the
            // walk.
            if (!drain && storeClass < s_threshold)
                return 0;
            if (!drain && s_throttle && record->typeFlags != TYPE_UNKNOWN && (record->typeFlags & DN_BLOAT_HEAVY))
                return 0;
            if (!drain && !record->hasData && !record->rawStored)
                continue;  // waits for its download
            s_lock.Leave();
            const Step step = Work(record, queue, drain);
            // The lists may have changed while the lock was free, so no case below goes on with
            // the iterator: they return or restart.
            s_lock.Enter();
            switch (step) {
            case NEEDS_OWNER:
                Unlink(record);
                Enqueue(record, OWNER, record->storeClass);
                goto restart;
            case DONE: {
                const uint32_t fileId = record->fileId, baseId = record->baseId;
                // Taken out before Free deletes the record. A manifest that was merely parked has
                // no data left and is not loaded.
                std::vector<uint8_t> manifest = IsManifest(baseId) ? std::move(record->data) : std::vector<uint8_t>();
                Free(record);
                if (!manifest.empty()) {
                    // The file cache's lock comes before this one.
                    s_lock.Leave();
                    FcReportCorrupt(fileId, baseId, FcLoadManifest(baseId, uint32_t(manifest.size()), manifest.data()));
                    s_lock.Enter();
                }
                return DONE;
            }
            case CANNOT:
                if (drain) {
                    Free(record);
                    return DONE;
                }
                return 0;
            case SKIP:
                return 0;
            default:
                return step;
            }
        }
    }
    return 0;
}

int32_t OnTimer(uintptr_t) {
    if (s_busy.exchange(true))
        return 255;
    const uint32_t result = Walk(BACKGROUND, false);
    s_busy = false;
    // Called after the busy flag and the lock are given up, and told whether a record was
    // finished.
    FcSweep(result == DONE);
    return result == WAITING || result == DONE ? (s_throttle ? 1 : 0) : 255;
}

// Handles one record per Walk until the queue is empty or a walk ends in something other than
// DONE. The lock covers just the check, because Walk takes it itself.
void Drain(Queue queue) {
    while (true) {
        bool empty = true;
        {
            COsLock hold(s_lock);
            for (auto & list : s_queues[queue])
                empty = empty && list.empty();
        }
        if (empty || Walk(queue, true) != DONE)
            return;
    }
}

void OnQuit(const EvtDispatch *, const void *) {
    // Comes before s_owner is cleared, so an owner-only expansion under way can still finish;
    // without an owner, Work would park the file.
    Drain(OWNER);
    COsLock hold(s_lock);
    s_owner = nullptr;
}

} // namespace IFcArchive

void FcArchiveStart(CExeFile * archive, EvtContext * owner) {
    using namespace IFcArchive;
    {
        COsLock hold(s_lock);
        s_archive = archive;
        s_owner = owner;
    }
    if (owner)
        EvtRegisterHandler(EVT_QUIT, OnQuit, 0);
    // Created after s_archive is set, since the walks it starts use the archive.
    ExeTimerCreate(&s_timer, OnTimer, 0, 0, FcGetPropContext());
}

void FcArchiveStop() {
    using namespace IFcArchive;
    if (s_timer) {
        // The timer goes before the drains, which walk without taking s_busy and must not run
        // beside OnTimer.
        ExeTimerDestroy(s_timer, EXE_TIMER_DESTROY_WAIT);
        s_timer = nullptr;
    }
    Drain(BACKGROUND);
    Drain(OWNER);
    COsLock hold(s_lock);
    ASSERTMSG(s_records.empty(), "FcArchive records left at stop");
    s_archive = nullptr;
}

// True means the file is stored under both names and nothing is left to do. Otherwise a record
// exists on return, prevId names a usable delta base or is 0, and waiting says that the bytes are
// already here, in memory or parked.
bool FcArchiveLookup(uint32_t storeClass, uint32_t fileId, uint32_t baseId, uint32_t * prevId, bool * waiting) {
    using namespace IFcArchive;
    ASSERT(storeClass < CLASSES && fileId && baseId);
    COsLock hold(s_lock);
    *prevId = 0;
    *waiting = false;
    const auto found = s_records.find(fileId);
    if (found != s_records.end()) {
        Record * record = found->second;
        if (record->storeClass < storeClass) {
            // The file's dependencies are needed at least as urgently.
            std::vector<FcPair> pairs{{fileId, record->baseId}};
            FcDepExpand(&pairs, false);
            // The expansion takes its file ids from the dependency table, which may lack this file
            // or list another version, so the file itself is added. If it comes twice, the class
            // check skips the second.
            pairs.push_back({fileId, record->baseId});
            for (const FcPair & pair : pairs) {
                const auto other = s_records.find(pair.fileId);
                if (other == s_records.end() || other->second->storeClass >= storeClass)
                    continue;
                Unlink(other->second);
                Enqueue(other->second, other->second->queue, storeClass);
            }
            FireTimer();
        }
        *prevId = record->prevId;
        *waiting = record->hasData || record->rawStored;
        return false;
    }
    uint32_t lowest = 0, highest = 0;
    if (ExeFileStreamExists(s_archive, fileId, 0) && ExeFileGetIdRange(s_archive, fileId, &lowest, &highest) &&
        lowest == baseId && highest == fileId)
        return true;
    auto * record = new Record;
    record->fileId = fileId;
    record->baseId = baseId;
    // Also turns earlier versions into old-version names, the form under which Expand reads the
    // delta base.
    record->prevId = RepairNaming(fileId, baseId);
    s_records[fileId] = record;
    Enqueue(record, BACKGROUND, storeClass);
    // Bytes parked earlier need no new download; LoadRaw takes checksum and sizes from their
    // trailer.
    if (ExeFileStreamExists(s_archive, fileId, RAW_STREAM)) {
        record->rawStored = true;
        if (storeClass >= s_threshold)
            FireTimer();
    }
    *prevId = record->prevId;
    *waiting = record->rawStored;
    return false;
}

void FcArchiveStoreData(uint32_t fileId, uint32_t prevId, uint32_t checksum, uint32_t size, uint32_t compressedSize,
                        std::vector<uint8_t> && data) {
    using namespace IFcArchive;
    ASSERT(fileId && size && compressedSize);
    COsLock hold(s_lock);
    const auto found = s_records.find(fileId);
    // A delivery nobody looked up, or one before start or after stop, is dropped.
    if (!s_archive || found == s_records.end())
        return;
    Record * record = found->second;
    // Work may be using the data without the lock, so a second delivery must not replace it.
    if (record->hasData || record->rawStored) {
        LogPrintA(LOG_LEVEL_INFO, "File %#x delivered again; ignored", fileId);
        return;
    }
    record->prevId = prevId;
    record->checksum = checksum;
    record->size = size;
    record->compressedSize = compressedSize;
    record->data = std::move(data);
    record->hasData = true;
    record->started = false;
    record->typeFlags = TYPE_UNKNOWN;
    // No walk would take this class now, so the bytes go to the archive instead of staying in
    // memory.
    if (record->storeClass < s_threshold)
        Park(record);
    else
        FireTimer();
}

void FcArchiveResetClasses() {
    using namespace IFcArchive;
    COsLock hold(s_lock);
    // Goes through the map because relinking changes the lists. Within class 0 the order then
    // follows the map, not age.
    for (auto & [id, record] : s_records) {
        Unlink(record);
        Enqueue(record, record->queue, 0);
    }
}

void FcArchiveSetMode(uint32_t mode) {
    using namespace IFcArchive;
    COsLock hold(s_lock);
    // The low two bits are the threshold and bit 30 the throttle: 0x40000001 admits classes 1 and
    // 2, throttled.
    s_threshold = mode & 3;
    s_throttle = (mode >> 30) & 1;
    FireTimer();
}

void FcArchivePurge() {
    using namespace IFcArchive;
    std::vector<FcPair> pairs;
    FcDepListAll(&pairs);
    std::unordered_map<uint32_t, uint32_t> fileOf;
    for (const FcPair & pair : pairs)
        fileOf[pair.baseId] = pair.fileId;
    COsLock hold(s_lock);
    // Off during the run of name changes, and on again after the loop.
    ExeFileSetWriteThrough(s_archive, false);
    TArray<ArchiveListRecord> entries;
    ExeFileListEntries(s_archive, &entries);
    for (const ArchiveListRecord & entry : entries) {
        const uint32_t lowest = entry.lowestId;
        if ((lowest & FC_OLD_VERSION) || lowest <= FC_BASE_KEEP_MAX || !fileOf.count(lowest))
            continue;
        // Read afresh, as the list was taken before this loop's demotions.
        uint32_t low = 0, high = 0;
        if (!ExeFileGetIdRange(s_archive, lowest, &low, &high) || high == fileOf[lowest])
            continue;
        // Outdated versions are renamed, not dropped, so RepairNaming can still offer them as
        // delta bases.
        Demote(low);
        if (high != low)
            Demote(high);
    }
    ExeFileSetWriteThrough(s_archive, true);
}

bool FcArchiveRunOwner() {
    using namespace IFcArchive;
    // Gives up at once if the timer's walk is running; false therefore does not mean the owner
    // queue is empty.
    if (s_busy.exchange(true))
        return false;
    const bool done = Walk(OWNER, false) == DONE;
    s_busy = false;
    return done;
}

#ifdef OV_DEV
uint32_t FcArchiveTestExpanding() {
    using namespace IFcArchive;
    COsLock hold(s_lock);
    return uint32_t(std::count_if(s_records.begin(), s_records.end(),
                                  [](const auto & entry) { return entry.second->expandContext != nullptr; }));
}

void FcArchiveTestSetStoreDelay(uint32_t ms) {
    IFcArchive::s_testStoreDelayMs = ms;
}
#endif
