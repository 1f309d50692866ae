/*
 * Keeps one entry per distinct tabard key, so views of the same design share a picture. Acquire
 * hashes the key, finds its bucket and either adds a reference to the equal entry or makes a new
 * one. The id it returns indexes a second table, which the get, set and release calls use without
 * hashing. The picture starts out null and is stored later through the set call; the last release
 * closes it and puts the id up for reuse.
 */
#include "Ui/Shell/Tabards/UiTabardCache.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"

#include <cstring>
#include <memory>
#include <vector>

namespace IUiTabardCache {
namespace {

// Both limits are powers of two, and doubling keeps the count one, because Bucket picks a slot by
// masking the hash with the count minus 1.
constexpr uint32_t FIRST_BUCKETS = 8;
constexpr uint32_t MOST_BUCKETS = 1024;
// A new entry's bucket holding this many doubles the table.
constexpr size_t CROWDED = 4;

struct Entry {
    UiTabardKey key;
    uint32_t    hash;
    uint32_t    refs;
    uint32_t    id;
    HandleRec * texture;
};

bool SameKey(const UiTabardKey & a, const UiTabardKey & b) {
    return std::memcmp(&a, &b, sizeof(UiTabardKey)) == 0;
}

class CCache {
public:
    CCache() : m_buckets(FIRST_BUCKETS), m_ids(1) {}
    // Views are gone by now; pictures still held belong to a graphics system already stopped.
    ~CCache() {
        for (Entry * entry : m_ids)
            delete entry;
    }
    CCache(const CCache &) = delete;
    CCache & operator=(const CCache &) = delete;

    uint32_t Acquire(const UiTabardKey & key) {
        const uint32_t hash = HashBytes(&key, sizeof(key));
        std::vector<Entry *> * bucket = &Bucket(hash);
        for (Entry * entry : *bucket) {
            if (entry->hash == hash && SameKey(entry->key, key)) {
                ++entry->refs;
                return entry->id;
            }
        }
        // The fifth entry bound for a bucket of 4 doubles the table, say from 8 to 16. At 1024 the
        // second test fails (2048 > 1024) and buckets just get longer.
        if (bucket->size() >= CROWDED && m_buckets.size() * 2 <= MOST_BUCKETS) {
            Grow();
            // Grow replaced the vector of buckets, so the old pointer dangles, and the wider mask
            // may choose another bucket for this hash.
            bucket = &Bucket(hash);
        }
        auto * entry = new Entry{key, hash, 1, NewId(), nullptr};
        m_ids[entry->id] = entry;
        bucket->push_back(entry);
        ++m_count;
        return entry->id;
    }

    void Release(uint32_t id) {
        Entry * entry = Get(id);
        if (--entry->refs)
            return;
        m_ids[id] = nullptr;
        m_free.push_back(id);
        std::vector<Entry *> & bucket = Bucket(entry->hash);
        for (size_t i = 0; i < bucket.size(); ++i) {
            if (bucket[i] == entry) {
                // Order within a bucket carries no meaning, so the last entry fills the gap
                // instead of shifting the rest.
                bucket[i] = bucket.back();
                bucket.pop_back();
                break;
            }
        }
        if (entry->texture)
            HandleClose(entry->texture);
        delete entry;
        --m_count;
    }

    Entry * Get(uint32_t id) const {
        ASSERT(id && id < m_ids.size() && m_ids[id]);
        return m_ids[id];
    }

    uint32_t Count() const { return m_count; }

    void Reset() {
        ASSERT(!m_count);
        m_buckets.assign(FIRST_BUCKETS, {});
        m_ids.assign(1, nullptr);
        m_free.clear();
    }
    uint32_t Buckets() const { return uint32_t(m_buckets.size()); }

private:
    std::vector<Entry *> & Bucket(uint32_t hash) { return m_buckets[hash & (m_buckets.size() - 1)]; }

    // Entries move by pointer and by their stored hash: no key is hashed again, and ids stay valid
    // because m_ids is untouched.
    void Grow() {
        std::vector<std::vector<Entry *>> buckets(m_buckets.size() * 2);
        for (const std::vector<Entry *> & bucket : m_buckets)
            for (Entry * entry : bucket)
                buckets[entry->hash & (buckets.size() - 1)].push_back(entry);
        m_buckets.swap(buckets);
    }

    // The last id freed comes back first.
    uint32_t NewId() {
        if (m_free.empty()) {
            // The new slot stays null until Acquire fills it. With slot 0 reserved, the first id
            // is 1.
            m_ids.push_back(nullptr);
            return uint32_t(m_ids.size() - 1);
        }
        const uint32_t id = m_free.back();
        m_free.pop_back();
        return id;
    }

    std::vector<std::vector<Entry *>> m_buckets;
    std::vector<Entry *>              m_ids;  // slot 0 reserved
    std::vector<uint32_t>             m_free;
    uint32_t                          m_count = 0;
};

CCache s_cache;

} // namespace
} // namespace IUiTabardCache

uint32_t UiTabardCacheAcquire(const UiTabardKey & key) {
    return IUiTabardCache::s_cache.Acquire(key);
}

void UiTabardCacheRelease(uint32_t id) {
    IUiTabardCache::s_cache.Release(id);
}

// The reference points into the entry itself, so it dies with the last release of the id.
const UiTabardKey & UiTabardCacheGetKey(uint32_t id) {
    return IUiTabardCache::s_cache.Get(id)->key;
}

HandleRec * UiTabardCacheGetTexture(uint32_t id) {
    HandleRec * texture = IUiTabardCache::s_cache.Get(id)->texture;
    return texture ? HandleDuplicate(texture) : nullptr;
}

void UiTabardCacheSetTexture(uint32_t id, HandleRec * texture) {
    auto * entry = IUiTabardCache::s_cache.Get(id);
    // Duplicated before the old handle is closed: if the caller passes the handle the entry
    // already holds, its last reference is not dropped in between.
    HandleRec * kept = texture ? HandleDuplicate(texture) : nullptr;
    if (entry->texture)
        HandleClose(entry->texture);
    entry->texture = kept;
}

uint32_t UiTabardCacheCount() {
    return IUiTabardCache::s_cache.Count();
}

uint32_t UiTabardCacheBuckets() {
    return IUiTabardCache::s_cache.Buckets();
}

#ifdef OV_DEV
void UiTabardCacheTestReset() {
    IUiTabardCache::s_cache.Reset();
}
#endif
