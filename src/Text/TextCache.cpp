// The string cache: requested strings per (language, id), their files loaded at the pace of the
// frame tick, strings unused for a minute forgotten.
#include "Text/TextCache.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Text/TextContext.h"
#include "Text/TextDecode.h"
#include "Text/TextDecodeState.h"

#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

// An entry is created by a request, before its record is there, or by a file load that brings the
// record along. It lives in a list node, so its address stays valid while the ready queue and
// running deliveries point to it.
struct TextCacheEntry {
    TextId                        id = 0;
    uint32_t                      language = 0;
    std::vector<TextDecodeReq *>  waiting;
    std::vector<uint8_t>          record;
    bool                          loaded = false;
    bool                          ready = false;    // on the ready list
    uint32_t                      serving = 0;      // deliveries running: the entry must stay
    uint32_t                      lastUse = 0;
};

struct TextFileEntry {
    bool                                 fetchRequested = false;
    // Milliseconds spent in the loading list since the last completed read; it sets the polling
    // pace.
    uint32_t                             waited = 0;
    std::wstring                         name;
    HFile                                file = nullptr;
    uint32_t                             language = 0;
    TextId                               first = 0;
    TextId                               end = 0;
    bool                                 queued = false;
    // Meaningful only while `queued` is true.
    std::list<TextFileEntry *>::iterator link;
};

struct TextCacheState {
    TextFileFetchProc                       fetch = nullptr;
    uint32_t                                perFile = 0;
    std::vector<TextFileEntry>              files[TEXT_LANGUAGES];
    uint32_t                                clock = 0;
    std::list<TextCacheEntry>               byUse;  // least recently used first
    // Holds iterators into byUse, so an entry must be erased here whenever its list node goes.
    std::unordered_map<uint64_t, std::list<TextCacheEntry>::iterator> entries;
    std::deque<TextCacheEntry *>            ready;
    std::list<TextFileEntry *>              loading;
};

namespace IText {

constexpr uint32_t POLL_FAST_MS = 32;
constexpr uint32_t POLL_SLOW_MS = 128;
constexpr uint32_t POLL_FAST_UNTIL = 256;

#ifdef OV_DEV
TextFileCompleteProc s_completeCheck;
#endif

bool IsComplete(HFile file) {
#ifdef OV_DEV
    if (s_completeCheck)
        return s_completeCheck(file);
#endif
    return FileIsComplete(file);
}

TextCacheState * Cache() {
    TextContext * context = TextGetContext();
    if (!context->cache)
        context->cache = new TextCacheState;
    return context->cache;
}

// The language fills the upper 32 bits: language 2 with id 5 gives 0x200000005. The cast has to
// come before the shift, or the language would be lost.
uint64_t Key(uint32_t language, TextId id) {
    return uint64_t(language) << 32 | id;
}

TextCacheEntry * Find(TextCacheState * cache, uint32_t language, TextId id) {
    auto found = cache->entries.find(Key(language, id));
    return found == cache->entries.end() ? nullptr : &*found->second;
}

// Marks a use: the entry moves to the young end of the use order.
void Touch(TextCacheState * cache, TextCacheEntry * entry) {
    entry->lastUse = cache->clock;
    auto at = cache->entries.at(Key(entry->language, entry->id));
    // Splicing relinks the node without copying it, so the iterator in the map and pointers to the
    // entry stay valid.
    cache->byUse.splice(cache->byUse.end(), cache->byUse, at);
}

TextCacheEntry * Create(TextCacheState * cache, uint32_t language, TextId id) {
    TextCacheEntry & entry = cache->byUse.emplace_back();
    entry.id = id;
    entry.language = language;
    entry.lastUse = cache->clock;
    cache->entries.emplace(Key(language, id), std::prev(cache->byUse.end()));
    return &entry;
}

// A file queued already moves to the back of the list. Its waited time is kept, so new requests do
// not restart its polling.
void Queue(TextCacheState * cache, TextFileEntry * file) {
    if (file->queued)
        cache->loading.erase(file->link);
    file->link = cache->loading.insert(cache->loading.end(), file);
    file->queued = true;
}

void Unqueue(TextCacheState * cache, TextFileEntry * file) {
    if (file->queued)
        cache->loading.erase(file->link);
    file->queued = false;
}

// Hands the record to every waiting request, the last added first. Requests added meanwhile
// put the entry on the ready list again.
void Serve(TextCacheEntry * entry) {
    std::vector<TextDecodeReq *> waiting;
    // The swap leaves an empty list behind, so requests added by callbacks do not disturb the
    // vector being walked.
    waiting.swap(entry->waiting);
    // A callback may start another decode request, which ticks the cache; the count keeps Drop
    // from freeing this entry and its record meanwhile.
    ++entry->serving;
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
        TextDecodeDeliver(*it, entry->id, entry->record.data(), entry->record.size());
    --entry->serving;
}

// Walks from the least recently used entry and stops at the first one that must stay, even if
// later ones could go. An entry is dropped only when loaded, idle and unused for more than the
// keep time: 60000 ms stays, 60001 goes. The unsigned subtraction also gives the right age after
// the clock wraps.
void Drop(TextCacheState * cache) {
    for (uint32_t freed = 0; freed < TEXT_CACHE_DROP_LIMIT && !cache->byUse.empty(); ++freed) {
        TextCacheEntry & entry = cache->byUse.front();
        if (!entry.loaded || !entry.waiting.empty() || entry.serving || entry.ready ||
            cache->clock - entry.lastUse <= TEXT_CACHE_KEEP_MS)
            return;
        cache->entries.erase(Key(entry.language, entry.id));
        cache->byUse.pop_front();
    }
}

// True when the file's records were all good.
bool StoreRecords(TextCacheState * cache, const TextFileEntry * file, const uint8_t * data, uint32_t size) {
    uint32_t at = 0;
    for (TextId id = file->first; id < file->end; ++id) {
        // Cannot underflow, because each accepted length is at most what was left.
        const uint32_t left = size - at;
        const uint8_t * record = data + at;
        const uint32_t length = left >= TEXT_RECORD_HEADER ? uint32_t(record[0] | record[1] << 8) : 0;
        if (left < TEXT_RECORD_HEADER || length < TEXT_RECORD_HEADER || length > left || record[4] < 1 ||
            record[4] > 16) {
            LogPrintA(LOG_LEVEL_ERROR, "Invalid text string file data at language %u string %u", file->language, id);
            return false;
        }
        TextCacheEntry * entry = Find(cache, file->language, id);
        // A record of the header alone gets an entry only if someone has already asked for it; ids
        // with a body are cached ahead of any request.
        if (!entry && length > TEXT_RECORD_HEADER)
            entry = Create(cache, file->language, id);
        // A loaded record is never replaced, since a running delivery may still be reading its
        // bytes.
        if (entry && !entry->loaded) {
            entry->record.assign(record, record + length);
            entry->loaded = true;
            Touch(cache, entry);
        }
        at += length;
    }
    return true;
}

// Due when the waited time crosses a multiple of the step. Going from 30 to 40 ms crosses 32 and
// is due, 40 to 60 is not; past 256 ms the step is 128, so 300 to 390 is due because it crosses
// 384. A file that has not waited yet is due at once, even in a tick of 0 ms.
bool PollDue(uint32_t before, uint32_t after) {
    if (!before)
        return true;
    const uint32_t step = before <= POLL_FAST_UNTIL ? POLL_FAST_MS : POLL_SLOW_MS;
    return after / step != before / step;
}

void Advance(TextCacheState * cache, TextFileEntry * file, uint32_t ms) {
    const uint32_t before = file->waited;
    file->waited += ms;
    if (!PollDue(before, file->waited))
        return;
    const uint32_t id = FileNameToId(file->name.c_str());
    // The flag is never cleared, so each file is asked for at most once, however often it is
    // polled or queued again.
    if (id && !file->fetchRequested) {
        file->fetchRequested = true;
        if (cache->fetch)
            cache->fetch(id);
    }
    // The handle stays open between polls until the file is complete, so later polls skip the
    // opening.
    if (!file->file) {
        uint32_t error = 0;
        file->file = FileOpen(file->name.c_str(), FILE_OPEN_READ, &error);
        if (!file->file)
            return;
    }
    if (!IsComplete(file->file))
        return;
    uint32_t size = 0;
    const uint8_t * data = FileRead(file->file, &size);
    // StoreRecords copies the records, so the file data can be freed right after it.
    const bool good = data && StoreRecords(cache, file, data, size);
    if (data)
        FileFreeData(file->file, data);
    HandleClose(file->file);
    file->file = nullptr;
    file->waited = 0;
    // The file's state is settled before any callback runs, because a callback may queue this same
    // file or tick again. A file with bad data leaves the list too; a later request for a string
    // still not loaded queues it again.
    Unqueue(cache, file);
    if (!good)
        return;
    for (TextId id = file->first; id < file->end; ++id) {
        // Looked up afresh for each id, because the callbacks of the previous one may have changed
        // the cache.
        TextCacheEntry * entry = Find(cache, file->language, id);
        if (entry && !entry->waiting.empty())
            Serve(entry);
    }
}

void Load(TextCacheState * cache, uint32_t ms) {
    // Callbacks of a load may queue files and tick again: walk a copy, skip what left the list.
    const std::vector<TextFileEntry *> files(cache->loading.begin(), cache->loading.end());
    for (TextFileEntry * file : files)
        if (file->queued)
            Advance(cache, file, ms);
}

void ServeReady(TextCacheState * cache) {
    while (!cache->ready.empty()) {
        TextCacheEntry * entry = cache->ready.front();
        cache->ready.pop_front();
        // Cleared before serving, so that a request made by a callback can put the entry back; the
        // loop then serves it in this same tick.
        entry->ready = false;
        Serve(entry);
    }
}

} // namespace IText

// Must come before TextSetLanguageFiles and any request, since both use the strings-per-file
// number to map ids to files.
void TextSetFileCallback(TextFileFetchProc fetch, uint32_t stringsPerFile) {
    ASSERT(stringsPerFile);
    TextCacheState * cache = IText::Cache();
    cache->fetch = fetch;
    cache->perFile = stringsPerFile;
}

void TextSetLanguageFiles(uint32_t language, uint32_t count, const wchar_t * const names[]) {
    TextCacheState * cache = IText::Cache();
    ASSERT(language < TEXT_LANGUAGES && cache->perFile && names);
    std::vector<TextFileEntry> & files = cache->files[language];
    ASSERT(files.empty());
    // Sized only once: the loading list keeps pointers to these elements, and growing the vector
    // later would break them.
    files.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(names[i]);
        files[i].name = names[i];
        files[i].language = language;
        files[i].first = i * cache->perFile;
        files[i].end = (i + 1) * cache->perFile;
    }
}

void TextCacheRequest(uint32_t language, TextId id, TextDecodeReq * request) {
    TextCacheState * cache = IText::Cache();
    ASSERT(language < TEXT_LANGUAGES);
    std::vector<TextFileEntry> & files = cache->files[language];
    // With 1024 strings per file, id 2500 belongs to file 2, which holds 2048 to 3071.
    ASSERT(cache->perFile && id / cache->perFile < files.size());
    TextCacheEntry * entry = IText::Find(cache, language, id);
    if (entry)
        IText::Touch(cache, entry);
    else
        entry = IText::Create(cache, language, id);
    entry->waiting.push_back(request);
    if (!entry->loaded) {
        IText::Queue(cache, &files[id / cache->perFile]);
    } else if (!entry->ready) {
        entry->ready = true;
        cache->ready.push_back(entry);
    }
}

// The clock moves first so that ages are current. Serving comes last, so cached strings requested
// by the deliveries of a file load still go out in this tick.
void TextCacheTick(uint32_t ms) {
    TextCacheState * cache = IText::Cache();
    cache->clock += ms;
    IText::Drop(cache);
    IText::Load(cache, ms);
    IText::ServeReady(cache);
}

void TextCacheDestroy(TextContext * context) {
    TextCacheState * cache = context->cache;
    if (!cache)
        return;
    // Only queued files can hold an open handle, as Advance closes it before taking the file off
    // the list. Waiting requests get no callback.
    for (TextFileEntry * file : cache->loading)
        if (file->file)
            HandleClose(file->file);
    delete cache;
    context->cache = nullptr;
}

#ifdef OV_DEV
void TextCacheSetCompleteCheck(TextFileCompleteProc check) {
    IText::s_completeCheck = check;
}

size_t TextCacheGetEntryCount() {
    return IText::Cache()->byUse.size();
}
#endif
