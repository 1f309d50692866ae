// The shared icon texture cache: entries in the order they were added (trimming frees the
// oldest), found by their id's hash.
#include "Ui/Skill/UiSkill.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"

#include <list>
#include <unordered_map>

struct GmCtlTextureCache {
    struct Hasher {
        size_t operator()(uint32_t fileId) const { return HashKey32(fileId); }
    };
    using Entries = std::list<GmCtlTextureCacheEntry>;

    uint32_t                                                users = 0;
    Entries                                                 entries;
    std::unordered_map<uint32_t, Entries::iterator, Hasher> index;
};

namespace IGmCtlTextureCache {
namespace {

GmCtlTextureCache * s_cache;

} // namespace
} // namespace IGmCtlTextureCache

GmCtlTextureCache * GmCtlTextureCacheAcquire() {
    using IGmCtlTextureCache::s_cache;
    if (!s_cache)
        s_cache = new GmCtlTextureCache;
    ++s_cache->users;
    return s_cache;
}

GmCtlTextureCache * GmCtlTextureCacheGet() {
    return IGmCtlTextureCache::s_cache;
}

void GmCtlTextureCacheRelease(GmCtlTextureCache * cache) {
    using IGmCtlTextureCache::s_cache;
    ASSERT(cache && cache == s_cache && cache->users > 0);
    if (--cache->users)
        return;
    GmCtlTextureCacheClear(cache);
    delete cache;
    s_cache = nullptr;
}

void GmCtlTextureCacheAdd(GmCtlTextureCache * cache, uint32_t fileId) {
    ASSERT(cache);
    if (cache->index.contains(fileId))
        return;
    cache->entries.push_back({fileId, 0});
    cache->index.emplace(fileId, std::prev(cache->entries.end()));
}

void GmCtlTextureCacheTrim(GmCtlTextureCache * cache, uint32_t count) {
    ASSERT(cache);
    for (auto it = cache->entries.begin(); it != cache->entries.end() && cache->entries.size() > count;) {
        if (it->users) {
            ++it;
            continue;
        }
        cache->index.erase(it->fileId);
        it = cache->entries.erase(it);
    }
}

void GmCtlTextureCacheClear(GmCtlTextureCache * cache) {
    ASSERT(cache);
    for (const GmCtlTextureCacheEntry & entry : cache->entries)
        ASSERT(entry.users == 0);
    cache->index.clear();
    cache->entries.clear();
}

GmCtlTextureCacheEntry * GmCtlTextureCacheLookup(GmCtlTextureCache * cache, uint32_t fileId) {
    ASSERT(cache);
    const auto found = cache->index.find(fileId);
    return found == cache->index.end() ? nullptr : &*found->second;
}

uint32_t GmCtlTextureCacheCount(const GmCtlTextureCache * cache) {
    ASSERT(cache);
    return uint32_t(cache->entries.size());
}
