// The ground-cover atlas layout: textures counted by size bucket, the counts carried upward into
// the blocks of the next bucket, and the blocks split level by level down to the textures.
#include "Engine/Terrain/Zones/ZnCluster.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <bit>

namespace IZnAtlas {
namespace {

constexpr uint32_t SMALLEST = 8, LARGEST = 512;
constexpr uint32_t TOP = ZN_ATLAS_BUCKETS - 1;  // 2048 x 1024, the budget

struct Block {
    uint32_t x, y;
};

} // namespace
} // namespace IZnAtlas

// A size is kept only if both sides are powers of two from 8 to 512 and the width equals the
// height or is twice it. So 64 x 32 stays, while 32 x 64 becomes 8 x 8.
ZnSize ZnAtlasNormalSize(ZnSize declared) {
    using namespace IZnAtlas;
    const auto [w, h] = declared;
    if (SMALLEST <= h && h <= w && w <= LARGEST && 2 * h >= w && std::has_single_bit(w) && std::has_single_bit(h))
        return declared;
    return {SMALLEST, SMALLEST};
}

// The bucket is log2 of the area less 6: 8 x 8 gives 0, 16 x 8 gives 1 and 512 x 512 gives 12.
uint32_t ZnAtlasBucket(ZnSize size) {
    return uint32_t(std::bit_width(size.first * size.second)) - 1 - 6;
}

bool ZnAtlasPack(uint32_t count, const ZnSize sizes[], ZnSize * atlas, uint32_t x[], uint32_t y[]) {
    using namespace IZnAtlas;
    ASSERT(atlas && (!count || (sizes && x && y)));
    if (!count) {
        *atlas = {0, 0};
        return true;
    }
    uint32_t n[ZN_ATLAS_BUCKETS] = {};
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t b = ZnAtlasBucket(sizes[i]);
        ASSERT(b < TOP);
        ++n[b];
        order[i] = i;
    }
    // Two blocks of a bucket fill one of the next, and an odd one still takes a whole block. Three
    // 8 x 8 textures give counts 3, 2, 1, 1 and so on up to TOP.
    for (uint32_t b = 0; b < TOP; ++b)
        n[b + 1] += (n[b] + 1) / 2;
    if (n[TOP] > 1) {
        LogPrintA(LOG_LEVEL_ERROR, "Maximum groundcover texture budget exceeded");
        std::fill(x, x + count, 0u);
        std::fill(y, y + count, 0u);
        *atlas = ZnClusterTextureSize(TOP);
        return false;
    }
    // Drops the single blocks on top that only wrap a single smaller one; for counts 3, 2, 1, 1 it
    // stops at bucket 2.
    uint32_t e = TOP;
    while (e > 0 && n[e - 1] == 1)
        --e;
    *atlas = ZnClusterTextureSize(e);
    // Larger buckets first; within a bucket the higher slot first.
    auto key = [&](uint32_t i) { return ZnAtlasBucket(sizes[i]) * 65536 + i; };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) > key(b); });
    std::vector<Block> level{{0, 0}}, next;
    size_t taken = 0;
    // The first `split` blocks are halved for the bucket below and the rest take textures. Three 8
    // x 8 textures go from (0, 0) to (0, 0), (0, 8), then to (0, 0), (8, 0), (0, 8).
    for (uint32_t b = e + 1; b-- > 0;) {
        ASSERT(level.size() == n[b]);
        const uint32_t below = b ? n[b - 1] : 0;
        const size_t split = (below + 1) / 2;
        const auto [w, h] = ZnClusterTextureSize(b);
        next.clear();
        for (size_t k = 0; k < split; ++k) {
            next.push_back(level[k]);
            if (next.size() < below)
                next.push_back(b & 1 ? Block{level[k].x + w / 2, level[k].y} : Block{level[k].x, level[k].y + h / 2});
        }
        for (size_t k = split; k < level.size(); ++k, ++taken) {
            ASSERT(taken < count && ZnAtlasBucket(sizes[order[taken]]) == b);
            x[order[taken]] = level[k].x;
            y[order[taken]] = level[k].y;
        }
        level.swap(next);
    }
    ASSERT(taken == count);
    return true;
}
