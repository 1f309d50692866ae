// The sound cache: entries found by name and variant, loaded when their files are complete,
// decoded on the decode thread, and kept while idle until the budget forces the oldest out.
#include "Engine/Sound/SndCache.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Riff.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"

#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace ISndCache {

// Requests for one name that differ in these flags get separate entries. Other flags are not
// compared, so a shared entry keeps those of the request that created it.
constexpr uint32_t VARIANT_FLAGS = SND_FLAG_PAN | SND_FLAG_PITCH | SND_FLAG_3D;
constexpr uint32_t LOOP_FLAGS = SND_FLAG_LOOP | SND_FLAG_TIMED_LOOP;
constexpr uint8_t  SCRIPT_CONTAINER = 8;
constexpr uint32_t NAME_CHARS = 260;
constexpr uint32_t MIB = 0x100000;

class CSndCacheImp;

struct Cache {
    std::unordered_multimap<uint32_t, CSndCacheImp *> table;
    TList<CSndCacheImp> * pending;
    TList<CSndCacheImp> * idle;
    // The sum of the entries' m_bytes. Code that changes one must change the other by the same
    // amount, or the destructor's assertion and the eviction loop go wrong.
    uint32_t total = 0;
    uint32_t budget = 16 * MIB;
#ifdef OV_DEV
    uint32_t physicalMb = 0;
    bool (*complete)(HFile) = nullptr;
#endif
};

Cache & C();

// One file in one variant. It stays in the table even when its file is missing, so repeated
// requests find the unplayable entry and do not open the file or log the error again.
class CSndCacheImp final : public CSndCache {
public:
    CSndCacheImp(const wchar_t name[], uint32_t hash, uint32_t flags) : m_hash(hash), m_flags(flags) {
        StrCopyW(m_name, name, NAME_CHARS);
        // The filter is created here or not at all: an entry first requested without the meter
        // flag reports level 0 for later requests too.
        if (flags & SND_FLAG_LEVEL_METER)
            m_filter = SndFilterCreate(nullptr);
    }

    ~CSndCacheImp() override {
        // Sounds point at their entry, so they must all be detached before it is deleted.
        // SndCacheFree and SndCacheDropUnscripted do not check this themselves.
        ASSERT(!m_sounds.Head());
        Cache & c = C();
        if (m_sound)
            SndGetDevice()->Release(m_sound);
        if (m_filter)
            SndFilterRelease(m_filter);
        ASSERT(c.total >= m_bytes);
        c.total -= m_bytes;
        m_data.reset();
        HandleCloseSafe(m_task);
        HandleCloseSafe(m_file);
        HandleCloseSafe(m_script);
        // Several entries can share a hash, as variants of one name do, so the one to erase is
        // found by its address. Erasing by key would drop the others as well.
        auto range = c.table.equal_range(m_hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == this) {
                c.table.erase(it);
                break;
            }
        }
    }
    CSndCacheImp(const CSndCacheImp &) = delete;
    CSndCacheImp & operator=(const CSndCacheImp &) = delete;

    void AttachSound(CSoundImp * sound) override {
        ListLinkTail(&m_sounds, sound);
        // An entry in use must leave the idle list, because SndCacheEvict deletes whatever it
        // finds there.
        ListUnlink(&idleLink);
    }

    void DetachSound(CSoundImp * sound) override {
        ListRemove(&m_sounds, sound);
        if (!m_sounds.Head())
            ListLinkTail(C().idle, this);
    }

    // Undoes one AddStreamBytes. Both use the current m_streamBytes, so the calls must pair up:
    // two streams of 1000 bytes add 2000, and each release takes 1000 off.
    void ReleaseStreamBytes() override {
        Cache & c = C();
        ASSERT(m_bytes >= m_streamBytes && c.total >= m_streamBytes);
        m_bytes -= m_streamBytes;
        c.total -= m_streamBytes;
    }

    const SndWaveFormat & GetFormat() const override { return m_format; }
    const wchar_t *       GetName() const override { return m_name; }
    uint32_t              GetFlags() const override { return m_flags; }

    // A device that refuses a voice refuses only this start: the data stays for the next one.
    SndVoice * CreateVoice() override {
        if (!m_pending) {
            ASSERT(!(m_flags & SND_FLAG_STREAMED));
            return nullptr;
        }
        if (!m_sound)
            return nullptr;
        return SndGetDevice()->CreateVoice(m_sound);
    }

    // Needs the file bytes that Read keeps for a streamed entry. Each call starts another decode
    // over the same bytes, so several sounds can stream one entry independently.
    HDecodeTask StartStreamTask() override {
        ASSERT(m_data);
        return SndDecodeStartFile(m_data, m_size, m_flags, m_name, m_filter);
    }

    // The sound keeps its own handle: the poll works on a copy, which the finish may close.
    bool PollStreamTask(HDecodeTask task, SndSound ** sound, uint32_t * bytes, SndWaveFormat * format) override {
        HDecodeTask copy = HandleDuplicate(task);
        const bool finished = SndDecodeFinish(&copy, sound, bytes, format);
        HandleCloseSafe(copy);
        // A task can finish without a sound. The result is still true, so the caller has to look
        // at *sound; the earlier size and format stay as they were.
        if (finished && *sound) {
            m_streamBytes = *bytes;
            m_format = *format;
        }
        return finished;
    }

    void  ClearPending() override { m_pending = 0; }
    void  AddStreamBytes() override {
        m_bytes += m_streamBytes;
        C().total += m_streamBytes;
    }
    void UpdateFilter(uint32_t elapsedMs) override {
        if (m_filter)
            SndFilterChainSetElapsed(m_filter, elapsedMs);
    }
    // Each reading moves the meter on.
    float GetLevel() const override {
        float level = 0.0f;
        if (m_filter)
            m_filter->GetLevel(&level);
        return level;
    }
    HandleRec * GetScriptCode() const override { return m_script; }
    bool        HasScript() const { return m_script != nullptr; }

    bool Matches(uint32_t variant, const wchar_t name[]) const {
        return (m_flags & VARIANT_FLAGS) == variant && !StrCmpIW(m_name, name);
    }
    bool HasSounds() const { return m_sounds.Head() != nullptr; }

    void Open() {
        uint32_t error = 0;
        m_file = FileOpen(m_name, FILE_OPEN_READ, &error);
        if (m_file)
            return;
        if (const uint32_t id = FileNameToId(m_name))
            LogPrintA(LOG_LEVEL_ERROR, "Sound '%#08x' not found", id);
        else
            LogPrintA(LOG_LEVEL_ERROR, "Sound '%S' not found", m_name);
        // Load then skips reading and goes straight to StartWaiting, which lets the attached
        // sounds learn that nothing will come.
        m_pending = 0;
    }

    // Moves the entry as far as it can go without blocking. The first pass may start a decode in
    // Read and find it unfinished in Finish; the next pass sees m_task, skips Read and polls
    // again. An early return leaves the entry's place in the pending list alone, so
    // SndCacheLoadPending retries it.
    void Load() {
        if (!m_sound && !m_script && !(m_flags & SND_FLAG_STREAMED) && m_pending) {
            if (!m_task && !Read())
                return;
            if (m_task && !Finish())
                return;
        }
        StartWaiting();
    }

    // Each list has its own link, so an entry can be in both: one whose last sound stopped during
    // loading is idle and still pending.
    CListLink pendingLink;
    CListLink idleLink;

private:
    // False while there is nothing to start yet.
    bool Read() {
        if (!m_file) {
            m_pending = 0;
            return false;
        }
        if (!IsComplete())
            return false;
        uint32_t size = 0;
        const uint8_t * bytes = FileRead(m_file, &size);
        if (!bytes) {
            Close();
            m_pending = 0;
            return true;
        }
        // The bytes belong to the file handle, so the deleter holds a duplicate. Close can then
        // drop m_file while a decode still reads the data; the last owner frees the bytes first
        // and the handle after.
        HFile owner = HandleDuplicate(m_file);
        std::shared_ptr<const uint8_t> data(bytes, [owner](const uint8_t * p) {
            FileFreeData(owner, p);
            HandleClose(owner);
        });
        // Scripts are recognised before ShouldLoad is asked, so neither volume nor decode load
        // holds them back.
        if (RiffGetType(size, bytes) == SCRIPT_CONTAINER) {
            LoadScript(size, bytes);
            return true;
        }
        if (!ShouldLoad()) {
            // The file stays open, so a later request tries again.
            return true;
        }
        // Stored before the choice below because both paths need it: a streamed entry keeps the
        // bytes for StartStreamTask, the other hands them to its decode and drops them in Finish.
        m_data = std::move(data);
        m_size = size;
        if (SndDecodeShouldStream(bytes, size, m_flags))
            m_flags |= SND_FLAG_STREAMED;
        else
            m_task = SndDecodeStartFile(m_data, m_size, m_flags, m_name, m_filter);
        return true;
    }

    // A damaged container leaves the entry unplayable.
    void LoadScript(uint32_t size, const uint8_t * bytes) {
        // The container borrows the bytes instead of copying them. Read's local owner keeps them
        // alive until this method has returned.
        if (HRiff riff = RiffOpen(RIFF_OPEN_BORROW, size, bytes)) {
            m_script = SndScriptLoadCode(m_name, riff);
            HandleClose(riff);
        } else {
            m_pending = 0;
        }
        Close();
    }

    bool IsComplete() const { return SndFileIsComplete(m_file); }

    // False while the decode runs. Afterwards the decoded size is charged to the entry and the
    // cache, and the file is closed, since m_sound now serves every voice. A failed decode charges
    // nothing and clears m_pending.
    bool Finish() {
        SndSound * sound = nullptr;
        uint32_t bytes = 0;
        SndWaveFormat format{};
        if (!SndDecodeFinish(&m_task, &sound, &bytes, &format))
            return false;
        m_sound = sound;
        m_format = format;
        m_pending = sound != nullptr;
        if (sound) {
            m_bytes += bytes;
            C().total += bytes;
        }
        HandleCloseSafe(m_task);
        m_task = nullptr;
        Close();
        return true;
    }

    void Close() {
        m_data.reset();
        m_size = 0;
        HandleCloseSafe(m_file);
        m_file = nullptr;
    }

    // One-shot sounds of categories 0 to 2 always load. Loops and higher categories are optional:
    // they need a category volume of at least 0.01 and a free decode slot. With maxOptionalDecodes
    // at 4, a loop is put off while 4 decodes run and allowed at 3.
    bool ShouldLoad() const {
        const uint32_t category = m_flags & SND_FLAG_CATEGORY_MASK;
        if (!(m_flags & SND_FLAG_LOOP) && category <= 2)
            return true;
        return SndGetCategoryVolume(category) >= 0.01f &&
               SndDecodeRunningCount() < uint32_t(SndGetQualityPreset().maxOptionalDecodes);
    }

    void StartWaiting() {
        bool waiting = false;
        // A start may take the voice of another sound of this entry.
        CSoundWalk walk(m_sounds);
        while (CSoundImp * sound = walk.Next()) {
            // These sounds have already started or are virtual; starting them again is not wanted.
            if (sound->GetVoice() || sound->GetScriptContext() || sound->IsVirtual())
                continue;
            if (!SndSoundStartReady(sound))
                waiting = true;
        }
        // One sound that could not start is enough to keep the entry pending, so the next
        // SndCacheLoadPending tries again. Linking an entry already in the list moves it to the
        // tail.
        if (waiting)
            ListLinkTail(C().pending, this);
        else
            ListUnlink(&pendingLink);
    }

    uint32_t                       m_hash;
    TList<CSoundImp>               m_sounds{&CSoundImp::entryLink};
    HFile                          m_file = nullptr;
    // Non-zero while the entry can still give sound, which includes the time after a successful
    // load; zero after a failure or ClearPending. It does not tell whether the entry is in the
    // pending list.
    int32_t                        m_pending = 1;
    SndWaveFormat                  m_format{};
    uint32_t                       m_flags;
    SndSound *                     m_sound = nullptr;
    // What this entry counts towards the cache total: its decoded sound plus the stream bytes
    // added and not yet released.
    uint32_t                       m_bytes = 0;
    HandleRec *                    m_script = nullptr;
    std::shared_ptr<const uint8_t> m_data;
    uint32_t                       m_size = 0;
    // The size reported by the last stream decode that finished with a sound, not a running sum.
    uint32_t                       m_streamBytes = 0;
    HDecodeTask                    m_task = nullptr;
    CSndFilter *                   m_filter = nullptr;
    wchar_t                        m_name[NAME_CHARS] = {};
};

Cache & C() {
    // The lists are built before the cache that holds their addresses, and as function statics
    // they exist from the first call on.
    static TList<CSndCacheImp> s_pending{&CSndCacheImp::pendingLink};
    static TList<CSndCacheImp> s_idle{&CSndCacheImp::idleLink};
    static Cache s_cache{{}, &s_pending, &s_idle};
    return s_cache;
}

void DeleteIf(bool (*drop)(const CSndCacheImp &)) {
    Cache & c = C();
    // The destructor erases the entry from the table, which would invalidate the iterator of the
    // loop below, so the entries are collected first and deleted afterwards.
    std::vector<CSndCacheImp *> doomed;
    for (const auto & [hash, entry] : c.table) {
        if (drop(*entry))
            doomed.push_back(entry);
    }
    for (CSndCacheImp * entry : doomed)
        delete entry;
}

#ifdef OV_DEV
std::wstring Lower(const wchar_t name[]) {
    // The map compares names exactly, so both registration and lookup fold the case to match the
    // cache's case-insensitive names.
    std::wstring text(name);
    for (wchar_t & ch : text)
        ch = wchar_t(std::towlower(ch));
    return text;
}

std::map<std::wstring, CSndCache *> & TestEntries() {
    static std::map<std::wstring, CSndCache *> s_entries;
    return s_entries;
}

// Entries a test registered by name, with their data ready at once.
bool RequestTestEntry(const wchar_t name[], CSoundHandle * handle, uint32_t flags, SndPlayParams * request) {
    const auto found = TestEntries().find(Lower(name));
    if (found == TestEntries().end())
        return false;
    CSndCache * entry = found->second;
    SndSoundStartReady(new CSoundImp(entry, handle, flags, *request));
    return true;
}
#endif

} // namespace ISndCache

void SndCacheRequest(const wchar_t name[], CSoundHandle * handle, uint32_t flags, SndPlayParams * request) {
    using namespace ISndCache;
    ASSERT(name && request);
#ifdef OV_DEV
    if (RequestTestEntry(name, handle, flags, request))
        return;
#endif
    Cache & c = C();
    wchar_t copy[NAME_CHARS];
    // Hash and comparison use the bounded copy, the same text the entry stores, so a long name
    // finds its entry again.
    StrCopyW(copy, name, NAME_CHARS);
    const uint32_t hash = StrHashIW(copy);
    const uint32_t variant = flags & VARIANT_FLAGS;
    CSndCacheImp * entry = nullptr;
    auto range = c.table.equal_range(hash);
    for (auto it = range.first; it != range.second && !entry; ++it) {
        if (it->second->Matches(variant, copy))
            entry = it->second;
    }
    if (!entry) {
        entry = new CSndCacheImp(copy, hash, flags);
        c.table.emplace(hash, entry);
        entry->Open();
        ListLinkTail(c.pending, entry);
    } else if ((flags & SND_FLAG_UNIQUE) && entry->HasSounds()) {
        return;
    }
    // The sound is created before Load, so a load that completes at once, or data already present,
    // starts it within this call.
    new CSoundImp(entry, handle, flags, *request);
    entry->Load();
}

uint32_t SndCacheBudgetFor(uint32_t physicalMb) {
    using ISndCache::MIB;
    // The limits are exclusive: 271 MB gives 16 MiB, 272 and 399 give 32 MiB, 400 gives 64 MiB.
    if (physicalMb < 272)
        return 16 * MIB;
    if (physicalMb < 400)
        return 32 * MIB;
    return 64 * MIB;
}

void SndCacheSetBudget() {
    MemSystemStatus status{};
    MemGetSystemStatus(&status);
    uint32_t mb = status.totalPhysMb;
#ifdef OV_DEV
    if (ISndCache::C().physicalMb)
        mb = ISndCache::C().physicalMb;
#endif
    ISndCache::C().budget = SndCacheBudgetFor(mb);
}

void SndCacheLoadPending() {
    using namespace ISndCache;
    // Loading moves entries to the tail or off the list: walk what was there at the start.
    std::vector<CSndCacheImp *> entries;
    for (CSndCacheImp * entry = C().pending->Head(); entry; entry = C().pending->Next(entry))
        entries.push_back(entry);
    for (CSndCacheImp * entry : entries)
        entry->Load();
}

void SndCacheEvict() {
    using namespace ISndCache;
    Cache & c = C();
    // Reaching the budget exactly already evicts. With a budget of 16 MiB and a total of 17,
    // deleting an idle entry of 2 leaves 15 and ends the loop. If no entry is idle, the total
    // stays above the budget until sounds are detached.
    while (c.total >= c.budget) {
        CSndCacheImp * oldest = c.idle->Head();
        if (!oldest)
            break;
        delete oldest;
    }
}

void SndCacheFree() {
    using namespace ISndCache;
    DeleteIf([](const CSndCacheImp &) { return true; });
    ASSERT(!C().pending->Head() && !C().idle->Head());
}

// Keeps entries whose script code is loaded. Everything else goes, including entries still waiting
// for their file or decode, so their sounds must be gone before the call.
void SndCacheDropUnscripted() {
    ISndCache::DeleteIf([](const ISndCache::CSndCacheImp & entry) { return !entry.HasScript(); });
}

#ifdef OV_DEV
// The map stores the bare pointer and never deletes it, so the test must keep the entry alive
// while it is registered. Null removes the name.
void SndDevSetTestEntry(const wchar_t name[], CSndCache * entry) {
    if (entry)
        ISndCache::TestEntries()[ISndCache::Lower(name)] = entry;
    else
        ISndCache::TestEntries().erase(ISndCache::Lower(name));
}

SndCacheCounts SndDevCacheCounts() {
    using namespace ISndCache;
    Cache & c = C();
    SndCacheCounts counts{uint32_t(c.table.size()), 0, 0, c.total, c.budget};
    for (CSndCacheImp * entry = c.pending->Head(); entry; entry = c.pending->Next(entry))
        ++counts.pending;
    for (CSndCacheImp * entry = c.idle->Head(); entry; entry = c.idle->Next(entry))
        ++counts.idle;
    return counts;
}

#endif

bool SndFileIsComplete(HandleRec * file) {
#ifdef OV_DEV
    if (ISndCache::C().complete)
        return ISndCache::C().complete(file);
#endif
    return FileIsComplete(file);
}

#ifdef OV_DEV
// Takes effect at the next SndCacheSetBudget; 0 returns to the system's own figure.
void SndDevCacheSetPhysicalMb(uint32_t mb) {
    ISndCache::C().physicalMb = mb;
}

void SndDevCacheSetCompleteCheck(bool (*check)(HandleRec * file)) {
    ISndCache::C().complete = check;
}
#endif
