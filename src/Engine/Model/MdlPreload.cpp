/*
 * Fetches models ahead of use and keeps the recent ones alive by holding a handle to each.
 * ModelPreload opens a stream for an archive id and records it; once the data has arrived,
 * TryComplete turns the stream into a model, either on a repeated request or in
 * ModelPreloadAdvance, which also trims old records. The recency list owns the records and the id
 * map points into it, so both must change together.
 */
#include "Engine/Model/MdlPreload.h"
#include "Base/rtl/Hash.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/Model.h"

#include <list>
#include <unordered_map>

namespace IMdlPreload {

struct Record {
    uint32_t id = 0;
    HFile    stream = nullptr;  // while the data is arriving (pending)
    HModel   model = nullptr;   // once it has
};

struct KeyHash {
    size_t operator()(uint32_t key) const { return HashKey32(key); }
};

struct Globals {
    std::list<Record> recency;  // oldest first
    std::unordered_map<uint32_t, std::list<Record>::iterator, KeyHash> byId;
#ifdef OV_DEV
    bool (*complete)(HFile) = nullptr;
#endif
};

Globals & G() {
    static Globals globals;
    return globals;
}

bool IsComplete(HFile stream) {
#ifdef OV_DEV
    if (G().complete)
        return G().complete(stream);
#endif
    return FileIsComplete(stream);
}

void TryComplete(Record & r) {
    // A null stream means this record was already handled, so its model is created only once.
    if (!r.stream || !IsComplete(r.stream))
        return;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(r.id, name);
    r.model = ModelCreateSimple(name, {0, 0, 0});
    HandleClose(r.stream);
    r.stream = nullptr;
}

// Leaves the closed handles in the record, so the caller must drop the record straight after.
void Free(Record & r) {
    if (r.stream)
        HandleClose(r.stream);
    if (r.model)
        HandleClose(r.model);
}

}  // namespace IMdlPreload

// Returns 0 while the data is still on its way. A 1 means there is nothing to wait for: the model
// is ready, or preloading cannot help with this name.
uint32_t ModelPreload(const wchar_t * name) {
    using namespace IMdlPreload;
    const uint32_t id = FileNameToId(name);
    if (!id)
        return 1;
    Globals & g = G();
    if (auto known = g.byId.find(id); known != g.byId.end()) {
        Record & r = *known->second;
        if (!r.model)
            TryComplete(r);
        // Splicing moves the node without invalidating its iterator, so the map entry stays right.
        g.recency.splice(g.recency.end(), g.recency, known->second);
        return r.model ? 1 : 0;
    }
    // Without the archive copy there is nothing to fetch: the caller's own create reports it.
    if (!FileHasDefaultArchive() || ModelIsCached(MDL_RECORD_GEOMETRY, name) ||
        !(FileArchiveExists(nullptr, id, MDL_STREAM_BLOATED_MODEL) || FileArchiveExists(nullptr, id, MDL_STREAM_ARCHIVE)))
        return 1;
    HFile stream = ModelOpenBloatedStream(name, FILE_OPEN_READ);
    if (!stream)
        return 1;
    Record & r = g.recency.emplace_back(Record{id, stream, nullptr});
    g.byId.emplace(id, std::prev(g.recency.end()));
    // Data that is already there completes at once, so even a first request can return 1.
    TryComplete(r);
    return r.model ? 1 : 0;
}

void ModelPreloadAdvance(int64_t, int32_t) {
    using namespace IMdlPreload;
    Globals & g = G();
    for (Record & r : g.recency)
        TryComplete(r);
    // Pending records are passed over, so the list can stay above the limit while streams are
    // open. With two too many and the oldest pending, the next two ready ones go.
    for (auto at = g.recency.begin(); at != g.recency.end() && g.recency.size() > MODEL_PRELOAD_KEEP;) {
        if (at->stream) {
            ++at;
            continue;
        }
        Free(*at);
        // The id is read from the record, so the map entry must go before the list node.
        g.byId.erase(at->id);
        at = g.recency.erase(at);
    }
}

void ModelPreloadShutdown() {
    using namespace IMdlPreload;
    Globals & g = G();
    for (Record & r : g.recency)
        Free(r);
    g.recency.clear();
    g.byId.clear();
}

uint32_t ModelPreloadCount() {
    return uint32_t(IMdlPreload::G().recency.size());
}

#ifdef OV_DEV
void ModelDevPreloadSetCompleteCheck(bool (*complete)(HFile stream)) {
    IMdlPreload::G().complete = complete;
}

void ModelDevPreloadList(std::vector<uint32_t> * ids, std::vector<bool> * ready) {
    for (const IMdlPreload::Record & r : IMdlPreload::G().recency) {
        ids->push_back(r.id);
        ready->push_back(r.model != nullptr);
    }
}
#endif
