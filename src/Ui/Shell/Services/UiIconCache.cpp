// The four icon caches: a hash table of entries by key and a recency list, least recent first.
#include "Ui/Shell/Services/UiIconCache.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstItem.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Shell/Services/UiServices.h"

#include <list>
#include <unordered_map>

namespace IUiIconCache {
namespace {

constexpr uint32_t TEXTURE_FLAGS = 80;

#if defined(OV_DEV) || defined(OV_UI_BENCH)
// While set, it replaces the loaders of all four caches.
UiIconTestLoader s_testLoader;
#endif

HandleRec * LoadFile(FileId file) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return GrTextureLoad(name, TEXTURE_FLAGS);
}

// Only the tinted kind and the test loader use `value`. The returned handle belongs to the cache
// entry, and Evict closes it.
HandleRec * Load(UiIconCacheKind kind, uint32_t key, uint32_t value) {
#if defined(OV_DEV) || defined(OV_UI_BENCH)
    if (s_testLoader)
        return s_testLoader(kind, key, value);
#endif
    switch (kind) {
    case UI_ICON_CACHE_ITEM: return CpsLoadItemUiTexture(key);
    case UI_ICON_CACHE_TINTED: {
        const ConstPvpItem * record = ConstGetPvpItem(key);
        return CpsLoadUiTextureDyed(record->model, record->itemFlags, value, 0);
    }
    case UI_ICON_CACHE_ALT: {
        const ConstPvpUpgrade * record = ConstGetPvpItemUpgrade(key);
        return CpsLoadUiTextureFlags(record->file, record->flags);
    }
    case UI_ICON_CACHE_SKILL: return LoadFile(UiGetSkillIcon(key));
    }
    FATAL("unknown icon cache");
}

// The tinted cache keys on the pair: a colour of 340 or more would otherwise share an entry.
uint64_t KeyOf(uint32_t key, uint32_t value) {
    // The key fills the low half and the value the high half: key 5 with colour 2 becomes
    // 0x200000005. With value 0 the result is the key itself, which is why UiIconCacheEvict can
    // pass an item number as it is.
    return uint64_t(value) << 32 | key;
}

class CUiIconCache {
public:
    CUiIconCache(UiIconCacheKind kind, uint32_t capacity) : m_kind(kind), m_capacity(capacity) {
        // With no capacity, Find would take the front of an empty list on its first miss.
        ASSERT(capacity);
    }
    // A copy's table would still point into the source's list, and both would close the same
    // textures.
    CUiIconCache(const CUiIconCache &) = delete;
    CUiIconCache & operator=(const CUiIconCache &) = delete;

    // Borrowed: the Get operations duplicate it.
    HandleRec * Find(uint32_t key, uint32_t value = 0) {
        const uint64_t k = KeyOf(key, value);
        auto found = m_table.find(k);
        if (found == m_table.end()) {
            // Makes room before the new entry goes in, so the list never grows past the capacity:
            // with 54 entries held, a miss drops the front one and ends at 54 again.
            if (m_recency.size() >= m_capacity)
                Evict(m_recency.front().key);
            // A null texture is stored too, so a load that gave nothing is not tried again until
            // the entry is evicted.
            m_recency.push_back({k, Load(m_kind, key, value)});
            found = m_table.emplace(k, std::prev(m_recency.end())).first;
        } else {
            // Splicing moves the node to the recent end without copying it, so the iterator in the
            // table stays valid.
            m_recency.splice(m_recency.end(), m_recency, found->second);
        }
        return found->second->texture;
    }
    // An unknown key is ignored. Only the cache's own handle is closed; duplicates handed out
    // earlier belong to their callers.
    void Evict(uint64_t key) {
        const auto found = m_table.find(key);
        if (found == m_table.end())
            return;
        if (found->second->texture)
            HandleClose(found->second->texture);
        // The list node goes first because its iterator is read from the table entry erased next.
        m_recency.erase(found->second);
        m_table.erase(found);
    }
    void Clear() {
        while (!m_recency.empty())
            Evict(m_recency.front().key);
    }
    uint32_t Count() const { return uint32_t(m_recency.size()); }

private:
    struct Entry {
        uint64_t    key;
        HandleRec * texture;
    };
    UiIconCacheKind                                       m_kind;
    uint32_t                                              m_capacity;
    // A list, because the table holds iterators into it that must survive insertions, moves and
    // the removal of other entries.
    std::list<Entry>                                      m_recency;
    std::unordered_map<uint64_t, std::list<Entry>::iterator> m_table;
};

// Indexed by UiIconCacheKind, so the order here must follow the enumerators.
CUiIconCache s_caches[] = {{UI_ICON_CACHE_ITEM, 54}, {UI_ICON_CACHE_TINTED, 54}, {UI_ICON_CACHE_ALT, 54},
                           {UI_ICON_CACHE_SKILL, 64}};

HandleRec * Duplicate(HandleRec * texture) {
    return texture ? HandleDuplicate(texture) : nullptr;
}

} // namespace

// Borrowed, unlike the Get operations: the caller must not close it and should use it at once,
// since a later miss in this cache can evict it.
HandleRec * SkillIcon(uint32_t skill) {
    return s_caches[UI_ICON_CACHE_SKILL].Find(skill);
}

} // namespace IUiIconCache

HandleRec * UiIconGetItem(uint32_t item) {
    ASSERT(item);
    return IUiIconCache::Duplicate(IUiIconCache::s_caches[UI_ICON_CACHE_ITEM].Find(item));
}

HandleRec * UiIconGetTinted(uint32_t index, uint32_t colour) {
    ASSERT(index);
    return IUiIconCache::Duplicate(IUiIconCache::s_caches[UI_ICON_CACHE_TINTED].Find(index, colour));
}

HandleRec * UiIconGetAlt(uint32_t index) {
    ASSERT(index);
    return IUiIconCache::Duplicate(IUiIconCache::s_caches[UI_ICON_CACHE_ALT].Find(index));
}

void UiIconCacheEvict(uint32_t item) {
    IUiIconCache::s_caches[UI_ICON_CACHE_ITEM].Evict(item);
}

void UiIconRefresh(uint32_t item) {
    // Evicted before the broadcast, so a window that fetches the icon again on this message gets a
    // fresh load. The item number travels in the pointer value itself and must not be
    // dereferenced.
    UiIconCacheEvict(item);
    FrBroadcastMessage(UI_MSG_ICON_CHANGED, reinterpret_cast<const void *>(uintptr_t(item)), 0);
}

void UiIconCacheClear(UiIconCacheKind cache) {
    IUiIconCache::s_caches[cache].Clear();
}

uint32_t UiIconCacheCount(UiIconCacheKind cache) {
    return IUiIconCache::s_caches[cache].Count();
}

#if defined(OV_DEV) || defined(OV_UI_BENCH)
void UiIconTestSetLoader(UiIconTestLoader loader) {
    IUiIconCache::s_testLoader = loader;
}
#endif
