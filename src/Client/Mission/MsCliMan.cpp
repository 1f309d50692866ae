// The map manifest: the per-map versions whose files the client has (archive file 5, valid for a
// day), the server's changed maps and their id lists, and the downloads that fetch those files.
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstSkill.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnTrack.h"
#include "Net/Game/Protocol/MsMsgSend.h"

#include <cstring>

using MissionClient::CContext;
using MissionClient::CManifest;
using MissionClient::ManifestWork;
using namespace MissionClient;

namespace IMsCliMan {

// Keeps the known map versions in a cache file and runs the exchange that brings them up to date.
// Message 420 sorts the server's maps into current ones and a queue, which MsCliManRequestNext
// works off one map at a time before it sends the mask. Message 413 opens a phase, 411 fills it,
// and 412 has Apply decode both phases and request the files. OnComplete then records the version
// where the class calls for it. The cache and the work in progress live in the mission context and
// are shared by all these steps.
constexpr uint32_t CACHE_FILE_ID = 5;
constexpr uint8_t  CACHE_TYPE = 4;
constexpr uint64_t CACHE_LIFE = 864000000000ull;  // 24 hours of file time
// One MiB for each phase bounds what a run of 411 messages can make the client hold.
constexpr size_t   PHASE_LIMIT = 1u << 20;
constexpr uint32_t SKILL_COUNT = 3422;

#pragma pack(push, 1)
// The count must equal MSCLI_MAP_NONE when read back, so a cache written for another number of
// maps is refused.
struct Header {  // chunk 0
    uint32_t stampLow;
    uint32_t stampHigh;
    uint32_t count;
};
#pragma pack(pop)
static_assert(sizeof(Header) == 12);

// How a manifest class is fetched: the flags go to DnRequestFiles as they are, the precedence
// settles a clash with a pending manifest, and callback tells whether OnComplete is registered, on
// the given list.
struct ClassRow {
    uint32_t flags;
    uint32_t precedence;
    bool     callback;
    uint32_t list;
};

// Indexed by the class of message 412. Classes 0 and 2 have the highest precedence, then class 1,
// then class 3. Only class 3 has the bit 0x8 (9 is 8 + 1), so only it is dropped while other
// downloads run.
constexpr ClassRow CLASSES[4] = {
    {3, 3, true, 1},
    {0x11, 2, true, 1},
    {1, 3, false, 0},
    {9, 1, true, 0},
};
constexpr uint32_t CLASS_DROP_WHEN_BUSY = 0x8;

struct Msg411 {
    uint32_t code, count;
    uint8_t  data[1024];
};
static_assert(sizeof(Msg411) == 1032);

struct Msg412 {
    uint32_t code, cls, map, version;
};

struct Msg413 {
    uint32_t code, phase;
};

struct Msg420 {
    uint32_t code, count;
    struct {
        uint32_t map, version;
    } pairs[17];
};
static_assert(sizeof(Msg420) == 144);

CManifest & Cache() {
    return MsCliGetContext()->manifest;
}

ManifestWork & Work() {
    return MsCliGetContext()->manWork;
}

// The caller's flags decide what follows: with MAN_LOADED the empty cache counts as loaded and can
// be saved, without it the next use reads the file again.
void Clear(CManifest & m, uint32_t flags) {
    std::fill(m.versions.begin(), m.versions.end(), 0u);
    std::memset(m.mask, 0, sizeof m.mask);
    m.stamp = 0;
    m.flags = flags;
}

// The three chunks when the image holds them with their sizes.
bool Parse(CManifest & m, const uint8_t * bytes, uint32_t size) {
    if (RiffGetType(size, bytes) != CACHE_TYPE)
        return false;
    // The image is borrowed and not copied, so the bytes must outlive the handle. What is needed
    // is copied out before it closes.
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW, size, bytes);
    if (!riff)
        return false;
    size_t sizes[3] = {};
    const void * chunks[3];
    for (uint32_t id = 0; id < 3; ++id)
        chunks[id] = RiffFindChunk(riff, id, &sizes[id]);
    Header header{};
    // All three sizes are checked before any copy, so a refused image leaves the manifest as it
    // was.
    const bool ok = chunks[0] && sizes[0] == sizeof header && chunks[1] && sizes[1] == MAN_MASK_BYTES && chunks[2] &&
                    sizes[2] == MSCLI_MAP_NONE * 4;
    if (ok) {
        std::memcpy(&header, chunks[0], sizeof header);
        if (header.count == MSCLI_MAP_NONE) {
            m.stamp = uint64_t(header.stampHigh) << 32 | header.stampLow;
            std::memcpy(m.mask, chunks[1], MAN_MASK_BYTES);
            std::memcpy(m.versions.data(), chunks[2], MSCLI_MAP_NONE * 4);
        }
    }
    // Chunks that were found are released before the handle closes, even when the image is
    // refused.
    for (uint32_t id = 0; id < 3; ++id)
        if (chunks[id])
            RiffReleaseChunk(riff, id);
    HandleClose(riff);
    return ok && header.count == MSCLI_MAP_NONE;
}

void Load(CManifest & m) {
    uint32_t error = 0;
    bool ok = false;
    if (HFile file = FileOpenId(CACHE_FILE_ID, FILE_OPEN_READ, &error)) {
        uint32_t size = 0;
        if (const uint8_t * bytes = FileRead(file, &size)) {
            ok = Parse(m, bytes, size);
            FileFreeData(file, bytes);
        }
        HandleClose(file);
    }
    if (!ok) {
        // A missing or unusable file gives an empty cache marked as changed, so the next save
        // writes a whole one. Its stamp of 0 counts as too old when that file is loaded later.
        Clear(m, MAN_CHANGED | MAN_LOADED);
        return;
    }
    // Unsigned age: a stamp from the future is as stale as one from yesterday.
    const uint64_t now = TimeGetFileTime();
    if (m.stamp > now || now - m.stamp > CACHE_LIFE) {
        // Only the mask is emptied. The versions stay, so MsCliManIsCurrent can still match them
        // and the server's list can set the bits again.
        std::memset(m.mask, 0, sizeof m.mask);
        m.stamp = now;
        m.flags |= MAN_CHANGED;
    }
    m.flags |= MAN_LOADED;
}

void Write(const CManifest & m) {
    HRiff riff = RiffCreate(CACHE_TYPE);
    // The 64-bit stamp is stored as two halves, low word first, and Parse joins them in the same
    // way.
    const Header header{uint32_t(m.stamp), uint32_t(m.stamp >> 32), MSCLI_MAP_NONE};
    RiffBeginChunk(riff, 0)->Append(reinterpret_cast<const uint8_t *>(&header), sizeof header);
    RiffEndChunk(riff, 0);
    RiffBeginChunk(riff, 1)->Append(m.mask, MAN_MASK_BYTES);
    RiffEndChunk(riff, 1);
    RiffBeginChunk(riff, 2)->Append(reinterpret_cast<const uint8_t *>(m.versions.data()), MSCLI_MAP_NONE * 4);
    RiffEndChunk(riff, 2);
    TArray<uint8_t> bytes;
    RiffSerialize(riff, &bytes);
    HandleClose(riff);
    uint32_t error = 0;
    HFile file = FileOpenId(CACHE_FILE_ID, FILE_OPEN_WRITE, &error);
    if (!file) {
        LogPrintA(LOG_LEVEL_ERROR, "Map manifest cache not written [%u]", error);
        return;
    }
    FileWrite(file, bytes.Data(), uint32_t(bytes.Count()));
    HandleClose(file);
}

CManifest & Loaded() {
    MsCliManLoad();
    return Cache();
}

void EmptyPhases(ManifestWork & w) {
    w.phases[0] = {};
    w.phases[1] = {};
}

// Data outside the protocol: nothing of it is kept.
void Drop(ManifestWork & w, const char * why, uint32_t value) {
    LogPrintA(LOG_LEVEL_ERROR, "Map manifest: %s (%u), dropped", why, value);
    EmptyPhases(w);
    // Without an open phase, 411 data that still arrives is refused until the next 413.
    w.phase = MAN_PHASE_NONE;
}

void OnComplete() {
    CContext * c = MsCliGetContext();
    ManifestWork & w = c->manWork;
    const uint32_t cls = w.pendingClass;
    // Class 3 drives the queue: a finished map is recorded and saved, then the next one is asked
    // for.
    if (cls == 3) {
        MsCliManSetVersion(w.pendingMap, w.pendingVersion);
        MsCliManSave();
        MsCliManRequestNext();
    } else if (cls == 0) {
        // Class 0 records its version only in an instance of kind 1, but message 142 goes out in
        // either case.
        if (c->instanceKind == 1) {
            MsCliManSetVersion(w.pendingMap, w.pendingVersion);
            MsCliManSave();
            if (!w.skillFiles.empty()) {
                const MsCliSkillFiles notice{uint32_t(w.skillFiles.size()), w.skillFiles.data()};
                FrBroadcastMessage(UI_MSG_MISSION_111, &notice, 0);
                // Emptied only after the broadcast, because the notice points into this list.
                w.skillFiles = {};
            }
        }
        MsCliSendManifest142();
    }
    // Reset last, since the branches above read the pending map and version.
    w.pendingClass = MAN_CLASS_NONE;
    w.pendingMap = MSCLI_MAP_NONE;
    w.pendingVersion = 0;
}

void Apply(CContext * c, uint32_t cls, uint32_t map, uint32_t version) {
    ManifestWork & w = c->manWork;
    const ClassRow & row = CLASSES[cls];
    // A background fetch may not start while a load screen tracks the foreground: dropped as when busy.
    if ((row.flags & CLASS_DROP_WHEN_BUSY) && (DnIsBusy() || DnTrackIsForeground())) {
        EmptyPhases(w);
        return;
    }
    // A class 0 manifest (precedence 3) cancels a pending class 3 (1), while a class 1 (2) is
    // dropped behind a pending class 0. Equal precedence cancels nothing, and the new manifest
    // goes ahead.
    if (w.pendingClass != MAN_CLASS_NONE) {
        const uint32_t pending = CLASSES[w.pendingClass].precedence;
        if (pending < row.precedence) {
            MsCliManCancel();
        } else if (row.precedence < pending) {
            EmptyPhases(w);
            return;
        }
    }
    std::vector<uint32_t> files, composites;
    // Phase 1 lists files and phase 0 composites. Both are decoded before anything is requested,
    // so a broken list starts no download. A phase that never received data fails too, as even an
    // empty list needs its two count bytes.
    if (!MsCliManDecodeIds(w.phases[1].data(), w.phases[1].size(), &files) ||
        !MsCliManDecodeIds(w.phases[0].data(), w.phases[0].size(), &composites)) {
        Drop(w, "an id list breaks off for map", map);
        return;
    }
    if (cls == 0 && c->instanceKind == 0)
        CpsPreloadAllComposites(&files);
    // The file list is passed by pointer here, so this step comes before the list is handed to the
    // downloader.
    CpsPreloadComposites(uint32_t(composites.size()), composites.data(), &files);
    // Only in an instance of kind 1, and once MsCliManFillSkillSet has run, are the skill icons
    // among the files noted for OnComplete to announce.
    if (cls != 2 && c->instanceKind == 1 && w.skillSet.count)
        for (uint32_t id : files)
            if (IdCacheContains(&w.skillSet, id))
                w.skillFiles.push_back(id);
    // Set before the request and the callback, so OnComplete finds its map and version however
    // soon it runs.
    w.pendingClass = cls;
    w.pendingMap = map;
    w.pendingVersion = version;
    w.phase = MAN_PHASE_NONE;
    DnRequestFiles(uint32_t(files.size()), files.data(), row.flags);
    if (row.callback)
        DnAddCompletionCallback(OnComplete, row.list);
    else
        // Nothing reports its end: it holds no later manifest back.
        w.pendingClass = MAN_CLASS_NONE, w.pendingMap = MSCLI_MAP_NONE, w.pendingVersion = 0;
    EmptyPhases(w);
}

} // namespace IMsCliMan

using namespace IMsCliMan;

// Ids are stored as a 16-bit count, a 32-bit first id and then the steps between ids. The bytes 02
// 00 0A 00 00 00 04 give 10 and 15. On false the output may hold part of the list and must not be
// used.
bool MsCliManDecodeIds(const uint8_t * bytes, size_t size, std::vector<uint32_t> * ids) {
    ids->clear();
    if (size < 2)
        return false;
    uint16_t count;
    std::memcpy(&count, bytes, 2);
    if (!count)
        return true;
    const uint8_t * p = bytes + 2;
    const uint8_t * end = bytes + size;
    const auto take = [&](void * out, size_t n) {
        // Checks what is left before each copy, so a list that breaks off ends in false and not in
        // a read past its end.
        if (size_t(end - p) < n)
            return false;
        std::memcpy(out, p, n);
        p += n;
        return true;
    };
    uint32_t id = 0;
    if (!take(&id, 4))
        return false;
    // The count only sizes the reservation; the loop below runs to the end of the bytes.
    ids->reserve(count);
    ids->push_back(id);
    while (p < end) {
        const uint8_t b = *p++;
        if (b < 254) {
            // Bytes 0 to 253 mean steps of 1 to 254. The 16-bit form goes on from 255, so no step
            // has two short spellings, and 255 announces a full 32-bit step.
            id += b + 1u;
        } else if (b == 254) {
            uint16_t d;
            if (!take(&d, 2))
                return false;
            id += d + 255u;
        } else {
            uint32_t d;
            if (!take(&d, 4))
                return false;
            id += d;
        }
        ids->push_back(id);
    }
    return true;
}

void MsCliManLoad() {
    CManifest & m = Cache();
    if (!(m.flags & MAN_LOADED))
        Load(m);
}

void MsCliManSetVersion(uint32_t map, uint32_t version) {
    ASSERT(map < MSCLI_MAP_NONE);
    CManifest & m = Loaded();
    // Map 19 is bit 3 of byte 2.
    const uint8_t bit = uint8_t(1u << (map % 8));
    // An unchanged map leaves the changed flag alone, which spares a write. The same version with
    // its bit cleared does count as a change.
    if ((m.mask[map / 8] & bit) && m.versions[map] == version)
        return;
    m.mask[map / 8] |= bit;
    m.versions[map] = version;
    m.flags |= MAN_CHANGED;
}

bool MsCliManIsCurrent(uint32_t map, uint32_t version) {
    CManifest & m = Loaded();
    ASSERT(map < MSCLI_MAP_NONE);
    return m.versions[map] == version;
}

void MsCliManSave() {
    CManifest & m = Cache();
    // An unloaded cache holds no real versions and would overwrite the file with zeros, so both
    // flags are needed.
    if ((m.flags & (MAN_LOADED | MAN_CHANGED)) != (MAN_LOADED | MAN_CHANGED))
        return;
    m.flags &= ~MAN_CHANGED;
    Write(m);
}

void MsCliManReset() {
    CManifest & m = Loaded();
    // The versions stay; emptying the mask only means that each map has to be confirmed anew, and
    // the new stamp restarts the day.
    std::memset(m.mask, 0, sizeof m.mask);
    m.stamp = TimeGetFileTime();
    m.flags |= MAN_CHANGED;
    MsCliManSave();
}

void MsCliManRequestNext() {
    ManifestWork & w = Work();
    // With the queue worked off, the server gets the mask of confirmed maps instead of another
    // request.
    if (w.queue.empty()) {
        MsCliSendManifestMask(MAN_MASK_BYTES, Loaded().mask);
        return;
    }
    const uint16_t map = w.queue.front();
    w.queue.pop_front();
    MsCliSendManifest154(map);
}

void MsCliManCancel() {
    // Removed before the downloads are cancelled, so the cancelling cannot reach OnComplete and
    // record a version that never arrived.
    DnRemoveCompletionCallback(OnComplete);
    DnCancelAll();
    ManifestWork & w = Work();
    w.pendingClass = MAN_CLASS_NONE;
    w.pendingMap = MSCLI_MAP_NONE;
    w.pendingVersion = 0;
}

void MsCliManWorkReset(CContext * c) {
    // Forgets the manifest in progress without stopping its downloads, which is the work of
    // MsCliManCancel. The queue and the skill set stay.
    c->manWork.pendingMap = MSCLI_MAP_NONE;
    c->manWork.phase = MAN_PHASE_NONE;
    c->manWork.pendingClass = MAN_CLASS_NONE;
}

void MsCliManSessionEnd() {
    if (Work().pendingClass != MAN_CLASS_NONE)
        MsCliManCancel();
    // Maps queued for this session's server are not the next one's to answer.
    Work().queue.clear();
    // Saved before the clearing, which would otherwise lose the changes. The clearing leaves
    // MAN_LOADED out, so no save can write the empty cache.
    MsCliManSave();
    Clear(Cache(), MAN_CHANGED);
}

void MsCliManFillSkillSet() {
    IdCache & set = Work().skillSet;
    if (set.count)
        return;
    std::vector<uint32_t> ids;
    for (uint32_t skill = 0; skill < SKILL_COUNT; ++skill)
        if (const uint32_t icon = ConstGetSkill(skill)->icon)
            ids.push_back(icon);
    // Each skill adds at most one icon, so the skill count is enough room.
    IdCacheInit(&set, SKILL_COUNT);
    IdCacheAddArray(&set, ids.size(), ids.data());
}

int MsCliOnMsg411(const void * record, void *) {
    const auto * msg = static_cast<const Msg411 *>(record);
    ManifestWork & w = Work();
    // MAN_PHASE_NONE is 2, so this also catches data that comes before any 413.
    if (w.phase > 1) {
        Drop(w, "data without a phase", msg->count);
        return 1;
    }
    std::vector<uint8_t> & buffer = w.phases[w.phase];
    const uint32_t count = msg->count < sizeof msg->data ? msg->count : uint32_t(sizeof msg->data);
    if (buffer.size() + count > PHASE_LIMIT) {
        Drop(w, "phase data above its limit", uint32_t(buffer.size()));
        return 1;
    }
    buffer.insert(buffer.end(), msg->data, msg->data + count);
    return 1;
}

int MsCliOnMsg412(const void * record, void *) {
    const auto * msg = static_cast<const Msg412 *>(record);
    CContext * c = MsCliGetContext();
    // The class indexes CLASSES and the map indexes the versions and the mask, so both are checked
    // before Apply uses them.
    if (c->instanceKind == MSCLI_INSTANCE_NONE || msg->cls > 3 || msg->map >= MSCLI_MAP_NONE) {
        Drop(c->manWork, "manifest outside an instance or of an unknown class or map", msg->map);
        return 1;
    }
    Apply(c, msg->cls, msg->map, msg->version);
    return 1;
}

int MsCliOnMsg413(const void * record, void *) {
    const uint32_t phase = static_cast<const Msg413 *>(record)->phase;
    ManifestWork & w = Work();
    if (phase > 1) {
        Drop(w, "Invalid manifest phase", phase);
        return 1;
    }
    // Opening a phase empties only its own bytes, so the two phases may come in either order.
    w.phases[phase] = {};
    w.phase = phase;
    return 1;
}

int MsCliOnMsg420(const void * record, void *) {
    const auto * msg = static_cast<const Msg420 *>(record);
    const uint32_t count = msg->count < 16 ? msg->count : 16;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t map = msg->pairs[i].map, version = msg->pairs[i].version;
        if (map >= MSCLI_MAP_NONE) {
            LogPrintA(LOG_LEVEL_ERROR, "Map manifest: version of map %u ignored", map);
            continue;
        }
        // A map whose version matches gets its mask bit set again, which matters after the daily
        // clearing. The others are queued for a request.
        if (MsCliManIsCurrent(map, version))
            MsCliManSetVersion(map, version);
        else
            Work().queue.push_back(uint16_t(map));
    }
    // One save after the loop writes the file once for the whole message.
    MsCliManSave();
    MsCliManRequestNext();
    return 1;
}

int MsCliOnMsg403(const void *, void *) {
    const CContext * c = MsCliGetContext();
    // Only an instance of kind 0 that is not explorable starts the exchange; the resume timer
    // starts in every case.
    if (c->instanceKind == 0 && !(c->mapFlags & MSCLI_MAP_FLAG_EXPLORABLE)) {
        MsCliManLoad();
        MsCliManRequestNext();
    }
    MsCliStartResumeTimer();
    return 1;
}
