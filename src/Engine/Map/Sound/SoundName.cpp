/*
 * Keeps one counted copy of each sound name in a hash table, so that holders can share a pointer
 * to its characters. Acquire finds or inserts the entry and adds a reference; Release finds it
 * again by its text and deletes it with the last reference, after which the pointer is dead.
 */
#include "Engine/Map/Sound/SoundName.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"

#include <atomic>
#include <string>

namespace ISoundName {
namespace {

constexpr size_t FIRST_BUCKETS = 8;

struct Entry {
    CHashLink             link;
    std::wstring          name;
    std::atomic<uint32_t> refs{0};
};

// The maps of every thread share it; only the counts change off the thread that made an entry.
THashTable<Entry> & Table() {
    static THashTable<Entry> table{&Entry::link, FIRST_BUCKETS};
    return table;
}

Entry * Find(const wchar_t name[]) {
    return HashFindByWideName(&Table(), name, [](const Entry & e) { return e.name.c_str(); });
}

} // namespace
} // namespace ISoundName

SoundNameRef SoundNameAcquire(const wchar_t name[]) {
    using namespace ISoundName;
    if (!name)
        return nullptr;
    Entry * entry = Find(name);
    if (!entry) {
        entry = new Entry;
        entry->name = name;
        HashInsert(&Table(), entry, StrHashIW(name));
    }
    // A new entry starts at 0, so its first reference is counted here too.
    entry->refs.fetch_add(1);
    return entry->name.c_str();
}

void SoundNameRelease(SoundNameRef name) {
    using namespace ISoundName;
    ASSERT(name);
    Entry * entry = Find(name);
    ASSERT(entry);
    ASSERT(entry->refs.load());
    // fetch_sub returns the count from before, so 1 means this was the last reference.
    if (entry->refs.fetch_sub(1) == 1) {
        HashRemove(&Table(), entry);
        delete entry;
    }
}

#ifdef OV_DEV
uint32_t SoundNameDevRefs(const wchar_t name[]) {
    const ISoundName::Entry * entry = ISoundName::Find(name);
    return entry ? entry->refs.load() : 0;
}
#endif
