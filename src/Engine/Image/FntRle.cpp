/*
 * Decodes glyphs from a stream of nibbles, low half of each byte first. FntRleBegin reads the
 * sizes and mode and loads the first run; Consume loads the next one as soon as the current is
 * used up, so value and runLeft describe pending pixels while remaining is not 0. Fail clears
 * remaining, which stops the reading functions without a separate test of valid.
 */
#include "Engine/Image/FntRle.h"

#include <algorithm>

namespace IFntRle {

constexpr uint8_t LEVELS[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

void Fail(FntRle * rle) {
    rle->valid = false;
    rle->remaining = 0;
    rle->runLeft = 0;
}

uint32_t Nibble(FntRle * rle) {
    if (!rle->valid)
        return 0;
    if (rle->cursor >= rle->end) {
        Fail(rle);
        return 0;
    }
    if (!rle->highPending) {
        rle->highPending = 1;
        return *rle->cursor & 15u;
    }
    rle->highPending = 0;
    return *rle->cursor++ >> 4;
}

// Values up to 7 take one nibble; otherwise its low three bits are joined by a second nibble: 10
// then 5 gives 2 + 5 * 8 = 42.
uint32_t SmallNumber(FntRle * rle) {
    uint32_t n = Nibble(rle);
    if (n < 8)
        return n;
    return (n & 7) | Nibble(rle) << 3;
}

// A run longer than the pixels left is damage; stopping there also bounds chains of 15.
uint32_t RunLength(FntRle * rle) {
    uint32_t nibble = Nibble(rle);
    // The first nibble holds the length minus 1, and 15 means that more follows: 15, 15, 3 give 16
    // + 15 + 3 = 34, and a run of 16 needs 15, 0.
    uint32_t length = nibble + 1;
    while (nibble == 15 && length <= rle->remaining) {
        nibble = Nibble(rle);
        length += nibble;
    }
    if (length > rle->remaining)
        Fail(rle);
    return length;
}

void LoadNext(FntRle * rle) {
    if (rle->mode == 1) {
        uint32_t index = Nibble(rle);
        rle->value = LEVELS[index];
        // Only the two extreme levels carry a run length; the others stand for a single pixel.
        rle->runLeft = index == 0 || index == 15 ? RunLength(rle) : 1;
    } else {
        rle->value = uint8_t(255 - rle->value);
        rle->runLeft = RunLength(rle);
    }
    if (!rle->valid)
        rle->runLeft = 0;
}

void Consume(FntRle * rle, uint32_t n) {
    rle->remaining -= n;
    rle->runLeft -= n;
    if (!rle->runLeft && rle->remaining)
        LoadNext(rle);
}

} // namespace IFntRle

using namespace IFntRle;

bool FntRleBegin(FntRle * rle, const uint8_t * start, const uint8_t * end) {
    *rle = {};
    rle->cursor = start;
    rle->end = end;
    rle->valid = start < end;
    rle->top = SmallNumber(rle);
    rle->width = SmallNumber(rle) + 1;
    rle->height = SmallNumber(rle) + 1;
    rle->mode = uint8_t(Nibble(rle));
    if (!rle->valid || (rle->mode != 0 && rle->mode != 1 && rle->mode != 15)) {
        Fail(rle);
        return false;
    }
    rle->remaining = rle->width * rle->height;
    // Toggled by the first load: mode 0 starts with 0x00, mode 15 with 0xFF.
    rle->value = rle->mode == 0 ? 255 : 0;
    LoadNext(rle);
    return rle->valid;
}

bool FntRleNextPixel(FntRle * rle, uint8_t * value) {
    if (!rle->remaining)
        return false;
    *value = rle->value;
    // Must follow the copy of the value, because it may load the next run over it.
    Consume(rle, 1);
    return true;
}

bool FntRleNextRun(FntRle * rle, uint8_t * value, uint32_t * length) {
    if (!rle->remaining)
        return false;
    *value = rle->value;
    *length = rle->runLeft;
    Consume(rle, rle->runLeft);
    return true;
}

bool FntRleSkip(FntRle * rle, uint32_t n) {
    const bool all = n == FNT_RLE_ALL;
    while (n && rle->remaining) {
        uint32_t step = std::min(n, rle->runLeft);
        n -= step;
        Consume(rle, step);
    }
    return all ? rle->valid : n == 0;
}

const uint8_t * FntRleGetEnd(const FntRle * rle) {
    // A pending high nibble means the last byte is half used, so the end lies one byte further on;
    // glyphs start on whole bytes.
    return rle->cursor + rle->highPending;
}
