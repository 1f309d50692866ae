/*
 * Sets, merges and searches growable bit arrays one 32-bit word at a time. Each operation that
 * changes an array first grows it with zeroed words or resizes it, writes, and then drops zero
 * words from its end. Both searches share one loop that can invert the words.
 */
#include "Base/rtl/BitArray.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <bit>

namespace IBitArray {

// A dropped word reads the same as a stored zero, so trimming {5, 0, 0} to {5} changes no bit; an
// all-zero array becomes empty.
void Trim(BitArray * bits) {
    size_t count = bits->words.Count();
    while (count && !bits->words[count - 1])
        --count;
    bits->words.Truncate(count);
}

void GrowZeroed(BitArray * bits, size_t count) {
    size_t old = bits->words.Count();
    if (count > old)
        MemZero(bits->words.Append(count - old), (count - old) * sizeof(uint32_t));
}

// With invert ~0u a clear bit shows as set, so one loop serves both searches. The first mask
// applies to the starting word only. Searching {0, 0x10} from word 0 gives 32 + 4 = 36.
int64_t Find(const BitArray * bits, size_t wordIndex, uint32_t firstMask, uint32_t invert) {
    uint32_t mask = firstMask;
    for (size_t i = wordIndex; i < bits->words.Count(); ++i, mask = ~0u) {
        uint32_t word = (bits->words[i] ^ invert) & mask;
        if (word)
            return int64_t(i) * 32 + std::countr_zero(word);
    }
    return -1;
}

} // namespace IBitArray

void BitArraySetBytes(BitArray * bits, const void * bytes, size_t size) {
    // Rounds up to whole words: 5 bytes take 2 words, the second only a quarter filled.
    size_t count = (size + 3) / 4;
    bits->words.Reserve(count);
    if (count)
        bits->words[count - 1] = 0;  // the bytes may not fill the last word
    MemCopy(bits->words.Data(), bytes, size);
    IBitArray::Trim(bits);
}

void BitArrayOr(BitArray * bits, const BitArray * other) {
    IBitArray::GrowZeroed(bits, other->words.Count());
    for (size_t i = 0; i < other->words.Count(); ++i)
        bits->words[i] |= other->words[i];
    IBitArray::Trim(bits);
}

int64_t BitArrayFindSet(const BitArray * bits, size_t wordIndex, uint32_t firstMask) {
    return IBitArray::Find(bits, wordIndex, firstMask, 0);
}

// Looks at stored words only, so -1 can come back although the bits beyond them read as clear.
int64_t BitArrayFindClear(const BitArray * bits, size_t wordIndex, uint32_t firstMask) {
    return IBitArray::Find(bits, wordIndex, firstMask, ~0u);
}

void BitArraySetBits(BitArray * bits, size_t position, uint32_t width, uint32_t value) {
    ASSERT(width >= 1 && width <= 32);
    ASSERT(width == 32 || !(value >> width));
    size_t word = position / 32;
    uint32_t shift = position % 32;
    uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
    // The field touches at most two words. Position 30, width 5, value 22 (binary 10110) gives
    // shift 30 and last = word + 1: the low bits 10 land in bits 30-31, and 22 >> 2 = 5 goes to
    // the next word. A split field implies a nonzero shift, so 32 - shift stays below 32.
    size_t last = word + (shift + width - 1) / 32;
    IBitArray::GrowZeroed(bits, last + 1);

    bits->words[word] = (bits->words[word] & ~(mask << shift)) | (value << shift);
    if (last != word)
        bits->words[last] = (bits->words[last] & ~(mask >> (32 - shift))) | (value >> (32 - shift));
    // Only a write to the final word can leave a zero there.
    if (last + 1 == bits->words.Count())
        IBitArray::Trim(bits);
}
