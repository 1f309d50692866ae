/*
 * Converts big numbers from integers and bytes, and compares, shifts and multiplies them.
 * Operations first size the word array, have a kernel or a copy fill it, then cut leading zero
 * words. Reserve is relied on to set the array's word count, not just its storage. Products are
 * built in a separate array and moved in, since the multiplication kernels must not overlap their
 * operands.
 */
#include "Base/crypt/BigNum.h"
#include "Base/crypt/BigNumWords.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <bit>

using namespace IBigNum;

// The byte form is the word storage itself.
static_assert(std::endian::native == std::endian::little);

namespace {

bool IsTrimmed(const BigNum & number) {
    return number.words.Empty() || number.words[number.words.Count() - 1];
}

// Replaces the words with a product computed aside, so results may be operands.
void TakeWords(BigNum * number, TArray<uint32_t> && words) {
    // The kernels fill all na + nb words even when the top one is 0: 2 x 3 gives the words 6 and
    // 0, cut here to one.
    words.Truncate(TrimCount(words.Data(), words.Count()));
    number->words = std::move(words);
}

} // namespace

void IBigNum::SetWords(BigNum * number, const uint32_t * words, size_t count) {
    count = TrimCount(words, count);
    number->words.Reserve(count);
    MemMove(number->words.Data(), words, count * sizeof(uint32_t));
}

BigNum::BigNum(uint32_t value) {
    BigNumSetUnsigned(this, value);
}

BigNum::BigNum(size_t size, const void * bytes) {
    BigNumSetBytes(this, size, bytes);
}

void BigNumSetUnsigned(BigNum * number, uint32_t value) {
    ASSERT(number);
    number->words.Reserve(value ? 1 : 0);
    if (value)
        number->words[0] = value;
}

void BigNumSetBytes(BigNum * number, size_t size, const void * bytes) {
    ASSERT(number);
    ASSERT(bytes || !size);
    // Rounding the size up to whole words then neither wraps nor exceeds MEM_MAX_REQUEST.
    ASSERT(size <= MEM_MAX_REQUEST - 3);
    const size_t count = (size + 3) / 4;
    number->words.Reserve(count);
    if (!count)
        return;
    // The bytes may fill the top word only in part. With size 5, two words are reserved and the
    // second receives one byte; its other three must be 0.
    number->words[count - 1] = 0;
    MemCopy(number->words.Data(), bytes, size);
    BigNumTrim(number, count);
}

const void * BigNumGetBytes(const BigNum & number, size_t * sizeOut) {
    ASSERT(sizeOut);
    *sizeOut = number.words.Count() * sizeof(uint32_t);
    // Points into the number's own storage, so changing the number can invalidate it.
    return number.words.Data();
}

void BigNumCopy(BigNum * number, const BigNum & source) {
    ASSERT(number);
    if (number != &source)
        number->words = source.words;
}

void BigNumTrim(BigNum * number, size_t count) {
    ASSERT(number);
    ASSERT(count <= number->words.Count());
    number->words.Truncate(TrimCount(number->words.Data(), count));
}

int BigNumCompare(const BigNum & a, const BigNum & b) {
    // The comparison looks at word counts first, so a leading zero word would make a small number
    // look larger.
    ASSERT(IsTrimmed(a));
    ASSERT(IsTrimmed(b));
    return CompareWords(a.words.Data(), a.words.Count(), b.words.Data(), b.words.Count());
}

void BigNumSetBitRange(BigNum * number, uint32_t position, uint32_t count) {
    ASSERT(number);
    if (!count) {
        number->words.Reserve(0);
        return;
    }
    // In 64 bits, because position + count can pass 2^32.
    const uint64_t end = uint64_t(position) + count;
    const size_t words = size_t((end + 31) / 32);
    number->words.Reserve(words);
    uint32_t * w = number->words.Data();
    MemZero(w, words * sizeof(uint32_t));
    // Each round sets the ones that fall into one word. Position 30 and count 5 give end 35: first
    // 2 bits at bit 30 of word 0, then 3 bits at bit 0 of word 1. The last word holds bit end - 1,
    // so no trim is needed.
    for (uint64_t bit = position; bit < end;) {
        const unsigned low = unsigned(bit % 32);
        const uint64_t take = std::min<uint64_t>(32 - low, end - bit);
        // A full word is a case of its own, as shifting a 32-bit value by 32 is undefined.
        const uint32_t ones = take == 32 ? 0xffffffffu : (1u << take) - 1;
        w[bit / 32] |= ones << low;
        bit += take;
    }
}

void BigNumShiftLeft(BigNum * number, const BigNum & source, unsigned shift) {
    ASSERT(number);
    ASSERT(shift < 32);
    // Read before Reserve, which changes this count when the source is the number itself.
    const size_t count = source.words.Count();
    number->words.Reserve(count + 1);  // may move the source when it is the number itself
    const uint32_t * src = number == &source ? number->words.Data() : source.words.Data();
    // The extra word takes the bits pushed out of the top: 0x80000000 shifted by 1 becomes the
    // words 0 and 1. The trim drops it when it is 0.
    number->words[count] = ShiftLeftWords(number->words.Data(), src, count, shift);
    BigNumTrim(number, count + 1);
}

void BigNumShiftRight(BigNum * number, const BigNum & source, unsigned shift) {
    ASSERT(number);
    ASSERT(shift < 32);
    const size_t count = source.words.Count();
    if (number != &source)
        number->words.Reserve(count);
    ShiftRightWords(number->words.Data(), source.words.Data(), count, shift);
    BigNumTrim(number, count);
}

void BigNumMultiply(BigNum * number, const BigNum & a, const BigNum & b) {
    ASSERT(number);
    const size_t na = a.words.Count(), nb = b.words.Count();
    // MulWords needs at least one word on each side, so zero is answered here.
    if (!na || !nb) {
        BigNumSetUnsigned(number, 0);
        return;
    }
    TArray<uint32_t> product(na + nb, number->words.Growth());
    MulWords(product.Data(), a.words.Data(), na, b.words.Data(), nb);
    TakeWords(number, std::move(product));
}

void BigNumSquare(BigNum * number, const BigNum & a) {
    ASSERT(number);
    const size_t n = a.words.Count();
    if (!n) {
        BigNumSetUnsigned(number, 0);
        return;
    }
    TArray<uint32_t> square(2 * n, number->words.Growth());
    SqrWords(square.Data(), a.words.Data(), n);
    TakeWords(number, std::move(square));
}
