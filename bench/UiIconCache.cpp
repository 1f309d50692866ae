// Icon cache look-ups: 200 item keys at capacity 54, most asked again soon (hits) and some new
// (misses, a faked texture load each), against a std::unordered_map and std::list LRU of the
// same capacity over the same keys in the same order.
#include "BenchUtil.h"

#include "Ui/Shell/Services/UiIconCache.h"

#include <cstdint>
#include <list>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t KEYS = 200, CAPACITY = 54, LOOKUPS = 100000;

uint64_t g_loads;

HandleRec * FakeLoad(UiIconCacheKind, uint32_t, uint32_t) {
    ++g_loads;
    return nullptr;
}

class CReferenceLru {
public:
    void Find(uint32_t key) {
        const auto found = m_table.find(key);
        if (found != m_table.end()) {
            m_order.splice(m_order.end(), m_order, found->second);
            return;
        }
        if (m_order.size() >= CAPACITY) {
            m_table.erase(m_order.front());
            m_order.pop_front();
        }
        ++loads;
        m_order.push_back(key);
        m_table.emplace(key, std::prev(m_order.end()));
    }
    uint64_t loads = 0;

private:
    std::list<uint32_t>                                         m_order;
    std::unordered_map<uint32_t, std::list<uint32_t>::iterator> m_table;
};

} // namespace

int main() {
    // Four in five look-ups among 40 recent items, the rest over all 200.
    std::mt19937 random(0x1C0);
    std::vector<uint32_t> keys(LOOKUPS);
    for (uint32_t & key : keys)
        key = 1 + (random() % 5 ? random() % 40 : random() % KEYS);
    UiIconTestSetLoader(FakeLoad);
    CReferenceLru reference;
    BenchCompareRate("UiIconCache", double(LOOKUPS), "lookups/s",
        [&] {
            for (uint32_t key : keys)
                UiIconGetItem(key);
        },
        [&] {
            for (uint32_t key : keys)
                reference.Find(key);
        });
    UiIconCacheClear(UI_ICON_CACHE_ITEM);
    UiIconTestSetLoader(nullptr);
    return g_loads && reference.loads ? 0 : 1;
}
