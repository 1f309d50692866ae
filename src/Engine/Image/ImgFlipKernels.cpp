// The 24 flip kernels: pixels of 1-4 bytes moved within rows or between rows, and blocks moved
// with their index fields mirrored.
#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgFlipInternal.h"

#include <algorithm>
#include <cstring>

// Needs no body: the reference from the registry's file brings this object file in, and with it
// the static kernels below, whose constructors do the registering.
void ImgFlipKernelsLink() {}

namespace IImgFlip {

namespace {

// Sixteen fields of `bits` each starting at bit `base` of a little-endian value of `bytes`.
void PermuteFields(uint8_t * data, uint32_t bytes, uint32_t base, uint32_t bits, const CPermutation & p) {
    uint64_t value = 0;
    std::memcpy(&value, data, bytes);
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    // Starting from a full copy keeps the bits below `base`, which hold the endpoints in the 3-bit
    // layout. Fields are read from `value` and written to `out`, so a replaced field is never read
    // back. With base 16, bits 3 and from[1] = 2, the field at bit 22 lands at bit 19.
    uint64_t out = value;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint64_t field = value >> (base + bits * p.from[k]) & mask;
        out = (out & ~(mask << (base + bits * k))) | field << (base + bits * k);
    }
    std::memcpy(data, &out, bytes);
}

} // namespace

// The colour part holds two 16-bit endpoints and then its 2-bit indices: at offset 4 in a DXT1
// block, at 12 where 8 bytes of alpha come first. The 3-bit alpha indices start at bit 16, after
// two endpoint bytes.
void PermuteBlock(uint8_t * block, uint32_t unit, const CPermutation & permutation) {
    switch (unit) {
    case UNIT_DXT1:
        PermuteFields(block + 4, 4, 0, 2, permutation);
        break;
    case UNIT_ALPHA4:
        PermuteFields(block, 8, 0, 4, permutation);
        PermuteFields(block + 12, 4, 0, 2, permutation);
        break;
    case UNIT_ALPHA8:
        PermuteFields(block, 8, 16, 3, permutation);
        PermuteFields(block + 12, 4, 0, 2, permutation);
        break;
    case UNIT_DXTA:
        PermuteFields(block, 8, 16, 3, permutation);
        break;
    default:
        FATAL("flip unit");
    }
}

namespace {

// The ranges must not overlap, so callers pass two different pixels, rows or blocks.
void SwapBytes(uint8_t * a, uint8_t * b, uint32_t count) {
    std::swap_ranges(a, a + count, b);
}

// Pixels of `bytes` each: mirrored within rows, rows exchanged, or both.
class CPixels : public CKernel {
public:
    using CKernel::CKernel;
    void Flip(uint8_t * level, ImgSize size, uint32_t pitch) const override {
        const uint32_t bytes = key[0] / 8;
        const bool horizontal = key[1], vertical = key[2];
        const uint32_t w = size.width, h = size.height;
        auto at = [&](uint32_t x, uint32_t y) { return level + size_t(y) * pitch + size_t(x) * bytes; };
        if (vertical) {
            // Stopping at h / 2 swaps each pair of rows once; going on would undo the work.
            // Flipping both ways runs x over the full width because the partner lies in another
            // row. With h = 5, rows 0 and 1 trade with 4 and 3, and row 2 is left to the loop
            // below.
            for (uint32_t y = 0; y < h / 2; ++y) {
                if (horizontal) {
                    for (uint32_t x = 0; x < w; ++x)
                        SwapBytes(at(x, y), at(w - 1 - x, h - 1 - y), bytes);
                } else {
                    SwapBytes(at(0, y), at(0, h - 1 - y), w * bytes);
                }
            }
        }
        // Horizontal only: every row; both ways: the middle row of an odd height.
        const uint32_t first = vertical ? h / 2 : 0, last = vertical ? (h % 2 ? h / 2 + 1 : h / 2) : h;
        if (horizontal)
            for (uint32_t y = first; y < last; ++y)
                for (uint32_t x = 0; x < w / 2; ++x)
                    SwapBytes(at(x, y), at(w - 1 - x, y), bytes);
    }
};

// Blocks moved to their mirrored place, each mirrored within itself.
class CBlocks : public CKernel {
public:
    using CKernel::CKernel;
    // Mirroring full 4 x 4 blocks needs a flipped side that is a multiple of 4, which ImgFlipApply
    // checks first; rounding `bw` and `bh` up covers partly used blocks on the other side.
    void Flip(uint8_t * level, ImgSize size, uint32_t pitch) const override {
        const uint32_t unit = key[0], bytes = BlockBytes(unit);
        const bool horizontal = key[1], vertical = key[2];
        const uint32_t bw = (size.width + 3) / 4, bh = (size.height + 3) / 4;
        const CPermutation mirror = Mirror(4, 4, horizontal, vertical);
        auto at = [&](uint32_t x, uint32_t y) { return level + size_t(y) * pitch + size_t(x) * bytes; };
        // Pairs of blocks exchanged once each; a block paired with itself stays.
        const size_t blocks = size_t(bw) * bh;
        for (size_t n = 0; n < blocks; ++n) {
            const uint32_t x = uint32_t(n % bw), y = uint32_t(n / bw);
            const uint32_t mx = horizontal ? bw - 1 - x : x, my = vertical ? bh - 1 - y : y;
            const size_t partner = size_t(my) * bw + mx;
            // The lower-numbered block of a pair does the work for both. In a 3 x 2 grid flipped
            // both ways, block 1 pairs with 4, so 4 is skipped later; in a horizontal flip of
            // three blocks, block 1 is its own partner and is permuted just once.
            if (partner < n)
                continue;
            if (partner != n)
                SwapBytes(at(x, y), at(mx, my), bytes);
            PermuteBlock(at(x, y), unit, mirror);
            if (partner != n)
                PermuteBlock(at(mx, my), unit, mirror);
        }
    }
};

// Each object enters the registry under its unit and the two switches as 1 or 0, the key
// ImgFlipApply looks up. A new unit needs all three combinations.
const CPixels s_8h({8, 1, 0}), s_8v({8, 0, 1}), s_8b({8, 1, 1});
const CPixels s_16h({16, 1, 0}), s_16v({16, 0, 1}), s_16b({16, 1, 1});
const CPixels s_24h({24, 1, 0}), s_24v({24, 0, 1}), s_24b({24, 1, 1});
const CPixels s_32h({32, 1, 0}), s_32v({32, 0, 1}), s_32b({32, 1, 1});
const CBlocks s_dxt1h({UNIT_DXT1, 1, 0}), s_dxt1v({UNIT_DXT1, 0, 1}), s_dxt1b({UNIT_DXT1, 1, 1});
const CBlocks s_alpha4h({UNIT_ALPHA4, 1, 0}), s_alpha4v({UNIT_ALPHA4, 0, 1}), s_alpha4b({UNIT_ALPHA4, 1, 1});
const CBlocks s_alpha8h({UNIT_ALPHA8, 1, 0}), s_alpha8v({UNIT_ALPHA8, 0, 1}), s_alpha8b({UNIT_ALPHA8, 1, 1});
const CBlocks s_dxtah({UNIT_DXTA, 1, 0}), s_dxtav({UNIT_DXTA, 0, 1}), s_dxtab({UNIT_DXTA, 1, 1});

} // namespace
} // namespace IImgFlip
