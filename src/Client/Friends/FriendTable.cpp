// The friend table: entries by id (ids of removed entries reused last first), counts by type, and
// lookups by name, character name and key.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Client/Friends/Friend.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace IFriendTable {

// Owns the friend entries and keeps three lookup maps and the counts by type in step with them.
// The vector owns each entry through its own allocation, so the bare pointers in the maps stay
// valid while the vector grows. The maps are keyed by copies of the entry's names and key, so a
// change to one of these has to go through its setter, which takes the entry out under the old
// value, writes the field and files it under the new one. Removal empties the slot and stacks the
// id for reuse.
struct CTable {
    std::vector<std::unique_ptr<FriendEntry>>             entries{1};   // element 0 stays null
    std::vector<uint32_t>                                 freeIds;
    uint32_t                                              counts[FRIEND_TYPES] = {};
    std::unordered_multimap<std::wstring, FriendEntry *>  byName;
    std::unordered_multimap<std::wstring, FriendEntry *>  byCharName;
    std::unordered_multimap<std::string, FriendEntry *>   byKey;
};

CTable & Table() {
    static CTable table;
    return table;
}

bool KeyIsZero(const uint8_t key[FRIEND_KEY_BYTES]) {
    for (uint32_t i = 0; i < FRIEND_KEY_BYTES; ++i)
        if (key[i])
            return false;
    return true;
}

std::string Key(const uint8_t key[FRIEND_KEY_BYTES]) {
    // The length is given explicitly, so zero bytes inside a key do not cut the string short.
    return std::string(reinterpret_cast<const char *>(key), FRIEND_KEY_BYTES);
}

template <class Map, class K>
void Leave(Map & map, const K & key, const FriendEntry * entry) {
    // Several entries may share a key of the map, so only the pair that points to this entry is
    // erased. The caller must pass the value the entry was filed under, before overwriting it.
    auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == entry) {
            map.erase(it);
            return;
        }
    }
}

FriendEntry * Entry(uint32_t id) {
    CTable & t = Table();
    // Refuses 0, ids never given out and ids whose entry was removed.
    ASSERT(id && id < t.entries.size() && t.entries[id]);
    return t.entries[id].get();
}

template <class Map, class K>
FriendEntry * Find(const Map & map, const K & key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

} // namespace IFriendTable

using namespace IFriendTable;

void FriendTableInit() {
    FriendTableReset();
}

void FriendTableDestroy() {
    // The table has to be emptied by a reset first. The assignment also drops the free ids, so
    // numbering starts at 1 again.
    ASSERT(Table().byName.empty());
    Table() = {};
}

void FriendTableResetAll() {
    CTable & t = Table();
    // Removal empties slots without shrinking the vector, so the loop may go on over them. With
    // entries 1, 2 and 3 the free list ends in 3, and the next entry added gets id 3.
    for (uint32_t id = 1; id < t.entries.size(); ++id)
        if (t.entries[id])
            FriendTableRemove(id);
}

void FriendTableReset() {
    FriendTableResetAll();
}

FriendEntry * FriendTableAdd(uint32_t type, uint32_t status, const uint8_t key[FRIEND_KEY_BYTES], const wchar_t * name,
                             const wchar_t * charName) {
    ASSERT(type < FRIEND_TYPES && key && name && name[0] && charName);
    CTable & t = Table();
    auto entry = std::make_unique<FriendEntry>();
    entry->type = type;
    entry->status = status;
    std::memcpy(entry->key, key, FRIEND_KEY_BYTES);
    StrCopyW(entry->name, name, FRIEND_NAME_UNITS);
    // An entry without a character name is filed under its account name there too.
    StrCopyW(entry->charName, charName[0] ? charName : name, FRIEND_NAME_UNITS);
    // Searches for the name as stored, which is the form the map holds. The arguments are copied
    // by now, so they may even point into the entry removed here. Its id goes on top of the free
    // list and is taken again just below: with 4 free and the old entry at 7, the new one becomes
    // 7. No UI message is sent for the replaced entry.
    if (FriendEntry * old = Find(t.byName, std::wstring(entry->name)))
        FriendTableRemove(old->id);
    if (!t.freeIds.empty()) {
        entry->id = t.freeIds.back();
        t.freeIds.pop_back();
    } else {
        entry->id = uint32_t(t.entries.size());
        t.entries.emplace_back();
    }
    FriendEntry * e = entry.get();
    t.entries[e->id] = std::move(entry);
    ++t.counts[type];
    t.byName.emplace(e->name, e);
    t.byCharName.emplace(e->charName, e);
    if (!KeyIsZero(e->key))
        t.byKey.emplace(Key(e->key), e);
    return e;
}

void FriendTableRemove(uint32_t id) {
    CTable & t = Table();
    FriendEntry * e = Entry(id);
    // The maps are left first, as the values to search for are read from the entry; the reset at
    // the end destroys it, and every pointer to it is dead from then on.
    Leave(t.byName, std::wstring(e->name), e);
    Leave(t.byCharName, std::wstring(e->charName), e);
    if (!KeyIsZero(e->key))
        Leave(t.byKey, Key(e->key), e);
    --t.counts[e->type];
    t.freeIds.push_back(id);
    t.entries[id].reset();
}

void FriendTableSetCategory(uint32_t id, uint32_t type) {
    ASSERT(type < FRIEND_TYPES);
    CTable & t = Table();
    FriendEntry * e = Entry(id);
    // Setting the type it already has takes one off and adds one to the same count, so the sum
    // stays right.
    --t.counts[e->type];
    ++t.counts[type];
    e->type = type;
}

void FriendTableSetCharName(uint32_t id, const wchar_t * charName) {
    ASSERT(charName);
    FriendEntry * e = Entry(id);
    // An empty name keeps the old one. The comparison stops at what the field can hold beside its
    // terminator.
    if (!charName[0] || StrCmpW(e->charName, charName, FRIEND_NAME_UNITS - 1) == 0)
        return;
    CTable & t = Table();
    Leave(t.byCharName, std::wstring(e->charName), e);
    StrCopyW(e->charName, charName, FRIEND_NAME_UNITS);
    t.byCharName.emplace(e->charName, e);
}

void FriendTableSetAccountName(uint32_t id, const wchar_t * name) {
    ASSERT(name && name[0]);
    FriendEntry * e = Entry(id);
    if (StrCmpW(e->name, name, FRIEND_NAME_UNITS - 1) == 0)
        return;
    CTable & t = Table();
    Leave(t.byName, std::wstring(e->name), e);
    StrCopyW(e->name, name, FRIEND_NAME_UNITS);
    t.byName.emplace(e->name, e);
}

void FriendTableSetKey(uint32_t id, const uint8_t key[FRIEND_KEY_BYTES]) {
    // Entries with a zero key are not in byKey, so a key can be set or replaced here but not
    // cleared.
    ASSERT(key && !KeyIsZero(key));
    FriendEntry * e = Entry(id);
    if (std::memcmp(e->key, key, FRIEND_KEY_BYTES) == 0)
        return;
    CTable & t = Table();
    if (!KeyIsZero(e->key))
        Leave(t.byKey, Key(e->key), e);
    std::memcpy(e->key, key, FRIEND_KEY_BYTES);
    t.byKey.emplace(Key(e->key), e);
}

void FriendTableSetStatus(uint32_t id, uint32_t status) {
    Entry(id)->status = status;
}

void FriendTableSetUserData(uint32_t id, uint32_t value) {
    Entry(id)->userValue = value;
}

// Start with a cursor of 0, which is the slot that stays null. With entries at 1 and 3 and slot 2
// empty, the calls leave the cursor at 1, 3 and then 4 with a null result. Removing the entry just
// returned does not disturb the walk, since slots do not move.
const FriendEntry * FriendNext(uint32_t * cursor) {
    ASSERT(cursor);
    CTable & t = Table();
    while (++*cursor < t.entries.size())
        if (t.entries[*cursor])
            return t.entries[*cursor].get();
    *cursor = uint32_t(t.entries.size());
    return nullptr;
}

// Unlike the lookups by name and key, this one does not answer an unknown id with null: the id
// must belong to a present entry.
const FriendEntry * FriendFindById(uint32_t id) {
    return Entry(id);
}

const FriendEntry * FriendFindByName(const wchar_t * name) {
    ASSERT(name);
    return Find(Table().byName, std::wstring(name));
}

const FriendEntry * FriendFindByCharName(const wchar_t * charName) {
    ASSERT(charName);
    return Find(Table().byCharName, std::wstring(charName));
}

const FriendEntry * FriendFindByKey(const uint8_t key[FRIEND_KEY_BYTES]) {
    ASSERT(key);
    return Find(Table().byKey, Key(key));
}

uint32_t FriendGetCategoryCount(uint32_t type) {
    ASSERT(type < FRIEND_TYPES);
    return Table().counts[type];
}

bool FriendIsIgnored(const wchar_t * charName) {
    // Goes by the character name, not the account name; a name not in the table counts as not
    // ignored.
    const FriendEntry * e = FriendFindByCharName(charName);
    return e && e->type == FRIEND_TYPE_IGNORED;
}
