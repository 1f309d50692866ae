// Frame lookups by child id: FrGetChild over 10,000 children of 100 parents, against a
// std::unordered_map from (parent, child id) to the frame, over the same keys in the same order.
#include "BenchUtil.h"

#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

int main() {
    constexpr uint32_t PARENTS = 100;
    constexpr uint32_t CHILDREN = 100;
    constexpr int PASSES = 20;
    FrInitialize(nullptr);
    std::unordered_map<uint64_t, FrameId> reference;
    std::vector<std::pair<FrameId, uint32_t>> keys;
    for (uint32_t p = 0; p < PARENTS; ++p) {
        const FrameId parent = FrCreate(0, 0, p, nullptr, 0, nullptr);
        for (uint32_t c = 0; c < CHILDREN; ++c) {
            // Ids run 3, 10, 17 up to 696, so a child's id is never its index among its siblings.
            const uint32_t childId = c * 7 + 3;
            // The parent fills the upper 32 bits and the child id the lower, so no two pairs share
            // a key. The reference lookup must build its key in the same way.
            reference[uint64_t(parent) << 32 | childId] = FrCreate(parent, 0, childId, nullptr, 0, nullptr);
            keys.emplace_back(parent, childId);
        }
    }
    // Lookups don't follow the order of creation, and the fixed seed repeats the same order in
    // each run. Both sides walk this one list.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(0x93));

    // The sums keep the lookups in use and check them: they agree when both sides ran equally
    // often and found the same frames.
    uint64_t oursSum = 0, refSum = 0;
    BenchCompareRate("frame_get_child", double(keys.size()) * PASSES, "lookups/s",
        [&] {
            for (int pass = 0; pass < PASSES; ++pass) {
                for (const auto & [parent, childId] : keys)
                    oursSum += FrGetChild(parent, childId);
            }
        },
        [&] {
            for (int pass = 0; pass < PASSES; ++pass) {
                // Each key was put in the map above, so find's result is used without a test for
                // end().
                for (const auto & [parent, childId] : keys)
                    refSum += reference.find(uint64_t(parent) << 32 | childId)->second;
            }
        });
    FrShutdown();
    return oursSum == refSum ? 0 : 1;
}
