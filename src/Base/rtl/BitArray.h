// Bit arrays: bit i is bit (i mod 32) of 32-bit word i / 32, so the byte image is the
// little-endian bit string. Bits past the last word read as clear.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

struct BitArray {
    TArray<uint32_t> words;

    explicit BitArray(uint32_t growth = ARRAY_DEFAULT_GROWTH) : words(growth) {}

    bool Test(size_t bit) const {
        size_t word = bit / 32;
        return word < words.Count() && (words[word] >> (bit % 32) & 1);
    }
};

// The same reading over words held elsewhere.
inline bool BitWordsTest(const uint32_t words[], size_t count, size_t bit) {
    return bit / 32 < count && (words[bit / 32] >> (bit % 32) & 1);
}

// The array becomes exactly the given bytes (trailing zero words trimmed).
void    BitArraySetBytes(BitArray * bits, const void * bytes, size_t size);
void    BitArrayOr(BitArray * bits, const BitArray * other);
// The lowest set (clear) bit from word `wordIndex` on, the first word masked with `firstMask`;
// -1 when the words hold none.
int64_t BitArrayFindSet(const BitArray * bits, size_t wordIndex, uint32_t firstMask);
int64_t BitArrayFindClear(const BitArray * bits, size_t wordIndex, uint32_t firstMask);
// Writes a field of 1-32 bits; the array grows (zero-filled) to hold it.
void    BitArraySetBits(BitArray * bits, size_t position, uint32_t width, uint32_t value);
