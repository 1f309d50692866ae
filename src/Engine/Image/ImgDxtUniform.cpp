#include "Engine/Image/ImgDxtSearch.h"

#include <atomic>

namespace IImgDxt {

// Every pixel of a uniform block takes the same entry at the same distance, so the block error
// is the count times one pixel's and the residual has the sign of one pixel's: the search runs on
// one pixel, with one entry per lane.
// Returns the pair, with the entry every pixel takes in bits 32 and 33.
template <uint32_t candidates>
[[gnu::always_inline]] inline uint64_t SearchUniform(uint32_t colour, uint32_t count) {
    const ImgDxtYcc ycc = ImgDxtRgbToYcc(Red(colour), Green(colour), Blue(colour));
    const Lanes y = Lanes{} + int32_t(8 * ycc.y), cb = Lanes{} + int32_t(4 * ycc.cb), cr = Lanes{} + int32_t(4 * ycc.cr);
    const ImgDxtRgb rgb = YccToRgb(ycc);
    uint32_t which = 0, bestWhich = 0;
    Entries e{};
    const uint32_t best = Search(
        EndpointsOf(rgb, rgb, count), count, 524288,
        [&](const Entries & entries, uint32_t bound) __attribute__((always_inline)) {
            e = entries;
            Lanes d = Abs(y - e.template Part<0>()) + Abs(cb - e.template Part<1>()) + Abs(cr - e.template Part<2>()) + Lanes{0, 1, 2, 3};
            if constexpr (candidates == 3)
                d[3] = INT32_MAX;
            d = Min(d, Shuffle<2, 3, 0, 1>(d));
            d = Min(d, Shuffle<1, 0, 3, 2>(d));
            which = uint32_t(d[0]) & 3;
            const uint32_t error = uint32_t(d[0]) >> 2;
            if (error < bound)
                bestWhich = which;
            return error;
        },
        [&](int32_t residual[3]) __attribute__((always_inline)) {
            const uint32_t entry = uint32_t(e.entry[which][3]);
            residual[0] = int32_t(Blue(colour)) - int32_t(Blue(entry));
            residual[1] = int32_t(Green(colour)) - int32_t(Green(entry));
            residual[2] = int32_t(Red(colour)) - int32_t(Red(entry));
        });
    return best | uint64_t(bestWhich) << 32;
}

// Flat areas repeat a few colours, and a uniform block's answer depends only on its colour and
// on whether every pixel takes part: the latest answers are kept by that key. Key and answer
// share one word, so that threads encoding at once read a whole answer or a miss.
constexpr uint32_t kKeptAnswers = 1024;

static_assert(std::atomic<uint64_t>::is_always_lock_free);

std::atomic<uint64_t> s_kept[kKeptAnswers];

// One colour throughout (flat areas): searched on one pixel, with no vectors of pixels, in a
// function of its own (its frame is small) and on any instruction set alike.
IMG_DXT_ALIGN void EncodeUniform(uint32_t words[2], const Taking & taking) {
    const uint32_t outside = Spread(~taking.inside & 0xFFFF);
    const bool full = taking.count == kPixels;
    // Bit 25 tells a kept answer from an empty slot.
    const uint64_t key = (taking.first & 0xFFFFFF) | uint32_t(full) << 24 | 1u << 25;
    std::atomic<uint64_t> & slot = s_kept[(key * 0x9E3779B1u & 0xFFFFFFFF) >> 22];
    uint64_t answer = slot.load(std::memory_order_relaxed);
    if (answer >> 34 != key) {
        answer = (full ? SearchUniform<4>(taking.first, taking.count) : SearchUniform<3>(taking.first, taking.count)) |
                 key << 34;
        slot.store(answer, std::memory_order_relaxed);
    }
    words[0] = uint32_t(answer);
    words[1] = (uint32_t(answer >> 32 & 3) * 0x55555555u & ~outside) | outside;
}

} // namespace IImgDxt
