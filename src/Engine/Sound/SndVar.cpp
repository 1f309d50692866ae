// Sound variables and the callbacks scripts call by key: two tables keyed by 32-bit keys that
// are their own hashes.
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/MemPool.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusicAddOn.h"

#include <new>

namespace ISnd {

// Two hash tables hold the values that scripts set and the callbacks they call, both found by a
// 32-bit key. Setting a value also tells the music add-on; the music mode and state are plain
// variables under fixed keys. Each table is made on first use, takes its entries from its own pool
// and can be filled again after it is freed.
struct KeyValue {
    CHashLink link;
    uint32_t  key;
    uint32_t  value;
};

struct ScriptEntry {
    CHashLink         link;
    uint32_t          key;
    SndScriptCallback callback;
    uint32_t          userValue;
};

constexpr size_t FIRST_BUCKETS = 8;
constexpr uint32_t MOST_BUCKETS = 1024;

// T must have a link and a key member. The key itself serves as the hash.
template <class T>
struct KeyTable {
    THashTable<T> table{&T::link, FIRST_BUCKETS};
    MemPool       pool;

    KeyTable() { table.growthLimit = MOST_BUCKETS; }

    T * Find(uint32_t key) const {
        return table.Find(key, [key](const T & entry) { return entry.key == key; });
    }

    // Does not look for an entry that already has the key; VarSet does so before it calls this.
    T * Add(uint32_t key) {
        // The pool gives raw memory, so the entry is constructed in place with its fields zeroed,
        // and Remove has to call the destructor by hand.
        T * entry = new (MemPoolAlloc(&pool, sizeof(T), __FILE__)) T{};
        entry->key = key;
        HashInsert(&table, entry, key);
        return entry;
    }

    void Remove(T * entry) {
        HashRemove(&table, entry);
        entry->~T();
        MemPoolFree(&pool, entry);
    }

    // Back to the first bucket count, with the pool's chunks given back.
    void Free() {
        // The table lets go of its entries first, because they live in the chunks that the pool
        // then gives back.
        HashInitEmpty(&table);
        HashSetBucketCount(&table, FIRST_BUCKETS);
        MemPoolDestroy(&pool);
    }
};

KeyTable<KeyValue> & Vars() {
    static KeyTable<KeyValue> s_vars;
    return s_vars;
}

KeyTable<ScriptEntry> & Scripts() {
    static KeyTable<ScriptEntry> s_scripts;
    return s_scripts;
}

// The add-on is told on each call, even when the value stays the same.
void VarSet(uint32_t key, uint32_t value) {
    KeyValue * entry = Vars().Find(key);
    if (!entry)
        entry = Vars().Add(key);
    entry->value = value;
    SndMusicAddOnNoteVar(key, value);
}

void VarsFree() {
    Vars().Free();
}

void ScriptTableFree() {
    Scripts().Free();
}

} // namespace ISnd

void SndVarSet(uint32_t key, uint32_t value) {
    SND_TRACE("SndVarSet(%#x, %u)", key, value);
    ISnd::VarSet(key, value);
}

// The default stands in only for a key that was never set; a stored 0 comes back as 0.
uint32_t SndVarGet(uint32_t key, uint32_t defaultValue) {
    const ISnd::KeyValue * entry = ISnd::Vars().Find(key);
    return entry ? entry->value : defaultValue;
}

void SndSetMusicMode(uint32_t value) {
    ISnd::VarSet(SND_VAR_MUSIC_MODE, value);
}

void SndSetMusicState(uint32_t first, uint32_t second) {
    ISnd::VarSet(SND_VAR_MUSIC_STATE, first);
    ISnd::VarSet(SND_VAR_MUSIC_STATE2, second);
}

uint32_t SndGetMusicState() {
    return SndVarGet(SND_VAR_MUSIC_STATE, 0);
}

uint32_t SndGetMusicState2(uint32_t defaultValue) {
    return SndVarGet(SND_VAR_MUSIC_STATE2, defaultValue);
}

void SndScriptTableAdd(SndScriptCallback callback, uint32_t key, uint32_t userValue) {
    ASSERT(callback);
    ISnd::ScriptEntry * entry = ISnd::Scripts().Add(key);
    entry->callback = callback;
    entry->userValue = userValue;
}

void SndScriptTableRemove(uint32_t key) {
    if (ISnd::ScriptEntry * entry = ISnd::Scripts().Find(key))
        ISnd::Scripts().Remove(entry);
}

// An unknown key does nothing. The entry is not touched after the call, so a callback may remove
// itself.
void SndScriptTableCall(uint32_t key) {
    if (const ISnd::ScriptEntry * entry = ISnd::Scripts().Find(key))
        entry->callback(entry->userValue);
}
