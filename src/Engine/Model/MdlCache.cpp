/*
 * Finds model records by kind and name and delays their deletion after the last reference goes.
 * When its count reaches zero, a record in the table joins the release list with a due time, and a
 * new reference takes it off again; the sweep and the flush delete from the head of that list.
 * Finding a record takes no reference, so a caller that keeps it must add one.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Engine/Model/MdlBuffers.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlRecords.h"
#include "Engine/Model/MdlTex.h"

#include <unordered_map>

namespace IMdlCache {

constexpr uint32_t RELEASE_DELAY_MS = 1000;

struct Key {
    uint32_t        kind;
    // Borrowed, not copied: the entry must be erased before its record is deleted, and the name
    // must not change while the record is in the table.
    const wchar_t * name;  // the record's own name
};

struct KeyHash {
    size_t operator()(const Key & key) const { return StrHashIW(key.name) ^ key.kind; }
};

struct KeyEqual {
    bool operator()(const Key & a, const Key & b) const {
        return a.kind == b.kind && StrCmpIW(a.name, b.name) == 0;
    }
};

struct Cache {
    std::unordered_map<Key, ModelCacheRecord *, KeyHash, KeyEqual> table;
    ModelCacheRecord * head = nullptr;  // release list, oldest first
    ModelCacheRecord * tail = nullptr;
};

Cache & State() {
    static Cache cache;
    return cache;
}

void Unlink(ModelCacheRecord * record) {
    Cache & c = State();
    (record->prev ? record->prev->next : c.head) = record->next;
    (record->next ? record->next->prev : c.tail) = record->prev;
    record->prev = record->next = nullptr;
    record->released = false;
}

void Append(ModelCacheRecord * record) {
    Cache & c = State();
    record->prev = c.tail;
    record->next = nullptr;
    (c.tail ? c.tail->next : c.head) = record;
    c.tail = record;
    record->released = true;
    record->releaseTime = TimeGetMs() + RELEASE_DELAY_MS;
}

void Delete(ModelCacheRecord * record) {
    if (record->released)
        Unlink(record);
    if (record->cached)
        State().table.erase(Key{record->kind, record->name.c_str()});
    delete record;
}

}  // namespace IMdlCache

ModelCacheRecord * ModelCacheFind(uint32_t kind, const wchar_t * name) {
    auto & table = IMdlCache::State().table;
    const auto found = table.find(IMdlCache::Key{kind, name});
    return found == table.end() ? nullptr : found->second;
}

void ModelCacheInsert(ModelCacheRecord * record) {
    ASSERT(!record->cached);
    record->cached = true;
    IMdlCache::State().table.emplace(IMdlCache::Key{record->kind, record->name.c_str()}, record);
}

size_t ModelCacheCount() {
    return IMdlCache::State().table.size();
}

void ModelCacheRecordAddRef(ModelCacheRecord * record) {
    if (record->released)
        IMdlCache::Unlink(record);
    ++record->refCount;
}

void ModelCacheRecordRelease(ModelCacheRecord * record, bool immediate) {
    ASSERT(record->refCount != 0);
    if (--record->refCount)
        return;
    // A record in no table (an instance's own copy) is never found again: kept, it would only
    // hold its geosets, materials and textures until the next sweep.
    if (immediate || !record->cached) {
        ASSERT(!record->released);
        IMdlCache::Delete(record);
    } else {
        IMdlCache::Append(record);
    }
}

// Hands a record without references to the sweep; one in use or already on the list is left as it
// is.
void ModelCacheRecordDrop(ModelCacheRecord * record) {
    if (!record->refCount && !record->released)
        IMdlCache::Append(record);
}

void ModelFreeUnusedRecords() {
    auto & c = IMdlCache::State();
    // Releases are appended in order, so the first record not yet due ends the sweep. The signed
    // difference holds across a 32-bit wrap: released at 0xffffff00, a record is due at 744, and
    // at 0xfffffff0 the difference is -760, so it stays.
    while (c.head && int32_t(TimeGetMs() - c.head->releaseTime) > 0)
        IMdlCache::Delete(c.head);
}

void ModelFlushCaches() {
    ModelEffectTableReset(ModelEffectsArchiveTable());
    ModelEffectTableReset(ModelEffectsNamedTable());
    ModelMaterialSetsFlush();
    auto & c = IMdlCache::State();
    // Due times are ignored. The head is read anew each turn, so a record released while another
    // is deleted goes too; records still referenced stay.
    while (c.head)
        IMdlCache::Delete(c.head);
    ModelMaterialDefaultsFree();
    ModelFreeBuffers();
}
