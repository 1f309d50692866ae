// Tabard cache: 2,000 views of 500 designs acquire their entries and release them again, against
// a std::unordered_map keyed by the same 36 bytes with a reference count per entry. Both hash the
// key with HashBytes, the hash the cache's buckets are defined by: the containers are compared.
#include "BenchUtil.h"

#include "Base/rtl/Hash.h"
#include "Ui/Shell/Tabards/UiTabardCache.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t VIEWS = 2000, DESIGNS = 500;

struct KeyHash {
    size_t operator()(const UiTabardKey & key) const {
        return HashBytes(&key, sizeof(key));
    }
};
struct KeyEqual {
    bool operator()(const UiTabardKey & a, const UiTabardKey & b) const {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
};

} // namespace

int main() {
    // Designs told apart by their cape data, as guild lists give them; the views in list order.
    std::vector<UiTabardKey> views(VIEWS);
    for (uint32_t i = 0; i < VIEWS; ++i) {
        const uint32_t design = (i * 7) % DESIGNS;
        views[i] = {};
        std::memcpy(views[i].cape, &design, sizeof(design));
        views[i].cape[20] = uint8_t(design * 13);
    }
    std::vector<uint32_t> ids(VIEWS);
    std::unordered_map<UiTabardKey, uint32_t, KeyHash, KeyEqual> reference;
    uint64_t checks = 0;
    BenchCompareRate("UiTabardCache", double(VIEWS) * 2, "calls/s",
        [&] {
            for (uint32_t i = 0; i < VIEWS; ++i)
                ids[i] = UiTabardCacheAcquire(views[i]);
            checks += UiTabardCacheCount();
            for (uint32_t i = 0; i < VIEWS; ++i)
                UiTabardCacheRelease(ids[i]);
        },
        [&] {
            for (uint32_t i = 0; i < VIEWS; ++i)
                ++reference[views[i]];
            checks += reference.size();
            for (uint32_t i = 0; i < VIEWS; ++i) {
                const auto found = reference.find(views[i]);
                if (!--found->second)
                    reference.erase(found);
            }
        });
    return checks && UiTabardCacheCount() == 0 && reference.empty() ? 0 : 1;
}
