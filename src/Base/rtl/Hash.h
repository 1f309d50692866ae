// Hash tables of intrusive entries: every entry carries its key hash and two links, one in the
// table's entry list (insertion order) and one in its bucket's list.
#pragma once
#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Str.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace IHash {

// Any fixed table of well-mixed words serves; the hashes only index in-memory tables.
constexpr std::array<uint32_t, 256> MakeByteTable() {
    std::array<uint32_t, 256> table{};
    uint64_t state = 0;
    for (uint32_t & word : table) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = uint32_t((z ^ (z >> 31)) >> 32);
    }
    const uint32_t firstRow[8] = {0x2EB3C21D, 0xA6F1D482, 0xBE24628F, 0x35699E30,
                                  0xC87EE224, 0x04BA0097, 0x791F0EAF, 0xA162D466};
    for (int i = 0; i < 8; ++i)
        table[i] = firstRow[i];
    table[255] = 0xFE23282B;
    return table;
}

inline constexpr std::array<uint32_t, 256> s_byteTable = MakeByteTable();

} // namespace IHash

constexpr uint32_t HASH_BYTES_SEED = 0x325D1EAE;

// The part of a hash step from h that does not depend on the byte: a key prefix hashed once
// can keep it, so that the next byte costs a single table look-up.
inline uint32_t HashStepMix(uint32_t h) {
    return IHash::s_byteTable[h >> 24] ^ (h >> 6);
}

// One byte's step from h, `mix` being HashStepMix(h).
inline uint32_t HashStep(uint32_t h, uint32_t mix, uint8_t byte) {
    return h + (IHash::s_byteTable[byte] ^ mix);
}

// HashBytes of earlier bytes followed by these: `h` is the hash of the earlier ones (the seed
// before any), so a key's common prefix is hashed once.
inline uint32_t HashBytesFrom(uint32_t h, const void * buffer, size_t length) {
    const auto * bytes = static_cast<const uint8_t *>(buffer);
    for (size_t i = 0; i < length; ++i)
        h = HashStep(h, HashStepMix(h), bytes[i]);
    return h;
}

inline uint32_t HashBytes(const void * buffer, size_t length) {
    return HashBytesFrom(HASH_BYTES_SEED, buffer, length);
}

inline uint32_t HashKey32(uint32_t key) {
    return HashBytes(&key, sizeof(key));
}

// Three-word keys of registries looked up by a triple (a format and two switches, say).
using KeyTriple = std::array<uint32_t, 3>;

inline bool KeyTripleEqual(const KeyTriple & a, const KeyTriple & b) {
    return a == b;
}

inline uint32_t HashKeyTriple(const KeyTriple & key) {
    return HashBytes(key.data(), sizeof(key));
}

// Carried by every entry at the table's key offset.
struct CHashLink {
    uint32_t  hash;
    CListLink entryLink;
    CListLink bucketLink;
};

constexpr uint32_t HASH_DEFAULT_GROWTH_LIMIT = 1024;

// A table knows its entries only through their links; it never owns or frees them.
struct CHashTable {
    CListHead                    entries;
    size_t                       keyOffset = LIST_OFFSET_UNSET;
    std::unique_ptr<CListHead[]> buckets;
    uint32_t                     mask = 0;  // bucket count - 1
    uint32_t                     growthLimit = HASH_DEFAULT_GROWTH_LIMIT;  // most buckets growth makes

    CHashTable() = default;
    ~CHashTable();
    CHashTable(const CHashTable &) = delete;
    CHashTable & operator=(const CHashTable &) = delete;

    bool Empty() const { return entries.Empty(); }
    size_t BucketCount() const { return buckets ? size_t(mask) + 1 : 0; }
};

namespace IHash {

inline CHashLink * LinkOf(const CHashTable * table, const void * entry) {
    ASSERT(table->keyOffset != LIST_OFFSET_UNSET);
    return reinterpret_cast<CHashLink *>(const_cast<uint8_t *>(static_cast<const uint8_t *>(entry)) + table->keyOffset);
}

inline size_t ChainLength(const CListHead * bucket, size_t stopAt) {
    size_t length = 0;
    for (void * entry = ListNext(bucket, nullptr); entry && length < stopAt; entry = ListNext(bucket, entry))
        ++length;
    return length;
}

} // namespace IHash

// Takes every entry out of its bucket; the entry list stays.
inline void HashUnlinkBuckets(CHashTable * table) {
    ListArrayUnlink(table->buckets.get(), table->BucketCount());
}

inline void HashFreeBuckets(CHashTable * table) {
    HashUnlinkBuckets(table);
    table->buckets.reset();
    table->mask = 0;
}

// Rebuilds the buckets and relinks every entry, in entry-list order, at the tail of its new bucket.
inline void HashSetBucketCount(CHashTable * table, size_t count) {
    ASSERT(count >= 2);
    ASSERT(!(count & (count - 1)) && count <= 0x80000000u);
    ASSERT(table->keyOffset != LIST_OFFSET_UNSET);
    if (table->BucketCount() == count)
        return;
    HashFreeBuckets(table);
    table->buckets = std::make_unique<CListHead[]>(count);
    for (size_t i = 0; i < count; ++i)
        ListSetLinkOffset(&table->buckets[i], table->keyOffset + offsetof(CHashLink, bucketLink));
    table->mask = uint32_t(count - 1);
    for (void * entry = ListNext(&table->entries, nullptr); entry; entry = ListNext(&table->entries, entry))
        ListLinkTail(&table->buckets[IHash::LinkOf(table, entry)->hash & table->mask], entry);
}

// Gives an empty table its key offset and at least `count` buckets (a power of two, 8 or more).
inline void HashSetup(CHashTable * table, size_t keyOffset, size_t count) {
    ASSERT(table->Empty());
    ASSERT(keyOffset != LIST_OFFSET_UNSET);
    ASSERT(count <= 0x80000000u);
    size_t buckets = 8;
    while (buckets < count)
        buckets *= 2;
    if (keyOffset != table->keyOffset) {
        HashFreeBuckets(table);
        table->keyOffset = keyOffset;
        ListSetLinkOffset(&table->entries, keyOffset + offsetof(CHashLink, entryLink));
    }
    HashSetBucketCount(table, buckets);
}

// Doubles the buckets when `bucket` already chains 4 entries and the growth limit allows it.
inline void HashGrowIfNeeded(CHashTable * table, uint32_t bucket) {
    uint64_t doubled = 2 * (uint64_t(table->mask) + 1);
    if (table->growthLimit >= doubled && IHash::ChainLength(&table->buckets[bucket & table->mask], 4) >= 4)
        HashSetBucketCount(table, size_t(doubled));
}

// Stores the key hash in the entry and links it at the tail of the entry list and of its bucket.
inline void HashInsert(CHashTable * table, void * entry, uint32_t hash) {
    ASSERT(entry);
    ASSERT(table->buckets);
    CHashLink * link = IHash::LinkOf(table, entry);
    ListRemove(&table->entries, entry);
    ListUnlink(&link->bucketLink);
    link->hash = hash;
    HashGrowIfNeeded(table, hash & table->mask);
    ListLinkTail(&table->entries, entry);
    ListLinkTail(&table->buckets[hash & table->mask], entry);
}

inline void HashRemove(CHashTable * table, void * entry) {
    ASSERT(entry);
    CHashLink * link = IHash::LinkOf(table, entry);
    ListUnlink(&link->entryLink);
    ListUnlink(&link->bucketLink);
}

// The next entry with this key hash after `after` (from the start for null), or null.
inline void * HashFindKey(const CHashTable * table, uint32_t hash, const void * after) {
    if (!table->buckets)
        return nullptr;
    const CListHead * bucket = &table->buckets[hash & table->mask];
    for (void * entry = ListNext(bucket, after); entry; entry = ListNext(bucket, entry)) {
        if (IHash::LinkOf(table, entry)->hash == hash)
            return entry;
    }
    return nullptr;
}

// Takes every entry out of the table; the key offset, buckets and growth limit stay.
inline void HashInitEmpty(CHashTable * table) {
    HashUnlinkBuckets(table);
    ListUnlinkAll(&table->entries);
}

inline void HashDestroy(CHashTable * table) {
    HashFreeBuckets(table);
    ListUnlinkAll(&table->entries);
}

// Back to a table without key offset, buckets or entries, with the default growth limit.
inline void HashInit(CHashTable * table) {
    HashDestroy(table);
    ListHeadInit(&table->entries);
    table->keyOffset = LIST_OFFSET_UNSET;
    table->growthLimit = HASH_DEFAULT_GROWTH_LIMIT;
}

inline CHashTable::~CHashTable() {
    HashDestroy(this);
}

// A table of T whose entries carry their CHashLink in the given member.
template <class T>
class THashTable : public CHashTable {
public:
    THashTable() = default;
    explicit THashTable(CHashLink T::* link, size_t buckets = 8) { HashSetup(this, ListMemberOffset(link), buckets); }

    // Entries in insertion order.
    T * Head() const { return static_cast<T *>(ListNext(&entries, nullptr)); }
    T * Next(const T * entry) const { return static_cast<T *>(ListNext(&entries, entry)); }

    T * FindKey(uint32_t hash, const T * after = nullptr) const {
        return static_cast<T *>(HashFindKey(this, hash, after));
    }

    // The first entry with this hash for which equal(entry) holds.
    template <class Equal>
    T * Find(uint32_t hash, Equal equal) const {
        for (T * entry = FindKey(hash); entry; entry = FindKey(hash, entry)) {
            if (equal(*entry))
                return entry;
        }
        return nullptr;
    }
};

// Entries keyed by a 4-byte value hashed with HashKey32; keyOf reads an entry's key.
template <class T, class KeyOf>
T * HashFindKey4(const THashTable<T> * table, uint32_t key, KeyOf keyOf) {
    return table->Find(HashKey32(key), [&](const T & entry) { return std::invoke(keyOf, entry) == key; });
}

// Entries keyed by an 8-byte value hashed with HashBytes over its 8 bytes.
template <class T, class KeyOf>
T * HashFindKey8(const THashTable<T> * table, uint64_t key, KeyOf keyOf) {
    return table->Find(HashBytes(&key, sizeof(key)), [&](const T & entry) { return std::invoke(keyOf, entry) == key; });
}

// Entries named in UTF-16 (nameOf reads an entry's name), hashed with StrHashW: exact names.
template <class T, class NameOf>
T * HashFindByName(const THashTable<T> * table, const wchar_t name[], NameOf nameOf) {
    return table->Find(StrHashW(name), [&](const T & entry) { return !StrCmpW(std::invoke(nameOf, entry), name); });
}

// Entries named in UTF-16, hashed with StrHashIW: names compared without regard to case.
template <class T, class NameOf>
T * HashFindByWideName(const THashTable<T> * table, const wchar_t name[], NameOf nameOf) {
    return table->Find(StrHashIW(name), [&](const T & entry) { return !StrCmpIW(std::invoke(nameOf, entry), name); });
}

// An 8-bit name looked up in a table of HashFindByWideName: each byte is taken as one UTF-16 unit.
template <class T, class NameOf>
T * HashFindByNarrowName(const THashTable<T> * table, const char name[], NameOf nameOf) {
    std::wstring wide;
    for (const char * c = name; *c; ++c)
        wide.push_back(wchar_t(uint8_t(*c)));
    return HashFindByWideName(table, wide.c_str(), nameOf);
}
