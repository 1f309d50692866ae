#include "Base/crypt/BigNum.h"
#include "Base/crypt/BigNumWords.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <bit>
#include <utility>

using namespace IBigNum;

namespace {

// Arithmetic modulo m' = m x 2^s, where m' has its top bit set. Values are kept as
// x x 2^s, so x x y is the product shifted right by s, reduced modulo m'.
class CScaledModulus {
public:
    CScaledModulus(const BigNum & modulus, CScratch & scratch)
        : m_count(modulus.words.Count()),
          m_shift(unsigned(std::countl_zero(modulus.words[m_count - 1]))),
          m_words(scratch.Take(m_count)) {
        ShiftLeftWords(m_words, modulus.words.Data(), m_count, m_shift);
    }

    size_t   Count() const { return m_count; }
    unsigned Shift() const { return m_shift; }

    // x (count words, with room for one more) becomes x mod m'; returns its word count.
    size_t Reduce(uint32_t * x, size_t count) const {
        count = TrimCount(x, count);
        if (CompareWords(x, count, m_words, m_count) < 0)
            return count;
        x[count] = 0;
        DivWords(x, count + 1, m_words, m_count, nullptr);
        return TrimCount(x, m_count);
    }

    // Plain a mod m, for values that are not scaled: (a x 2^s mod m') / 2^s.
    size_t ReducePlain(uint32_t * x, size_t count) const {
        x[count] = ShiftLeftWords(x, x, count, m_shift);
        count = Reduce(x, count + 1);
        ShiftRightWords(x, x, count, m_shift);
        return TrimCount(x, count);
    }

private:
    size_t     m_count;
    unsigned   m_shift;
    uint32_t * m_words;
};

// product = a x b (either may be empty); returns the product's word count.
size_t Multiply(uint32_t * product, const uint32_t * a, size_t na, const uint32_t * b, size_t nb) {
    if (!na || !nb)
        return 0;
    if (a == b && na == nb)
        SqrWords(product, a, na);
    else
        MulWords(product, a, na, b, nb);
    return na + nb;
}

} // namespace

void BigNumPowMod(BigNum * number, const BigNum & base, const BigNum & exponent, const BigNum & modulus) {
    ASSERT(number);
    const size_t nm = modulus.words.Count();
    ASSERT(nm && modulus.words[nm - 1]);
    const size_t ne = TrimCount(exponent.words.Data(), exponent.words.Count());
    if (!ne) {
        BigNumSetUnsigned(number, nm == 1 && modulus.words[0] == 1 ? 0 : 1);
        return;
    }

    const size_t nb = base.words.Count();
    // Room for any product met below, plus the spare words of the plain reduction.
    const size_t bufferWords = std::max({2 * nb, nm + nb, 2 * nm}) + 2;
    CScratch scratch(3 * nm + 2 * bufferWords);
    CScaledModulus mod(modulus, scratch);
    uint32_t * acc = scratch.Take(bufferWords);
    uint32_t * next = scratch.Take(bufferWords);

    // Digit values 1, 2 and 3: the base itself, base^2 mod m and base^3 mod m.
    uint32_t * powers = scratch.Take(2 * nm);
    const uint32_t * table[4] = {nullptr, base.words.Data(), powers, powers + nm};
    size_t tableCount[4] = {0, nb, 0, 0};
    for (unsigned d = 2; d <= 3; ++d) {
        size_t count = mod.ReducePlain(next, Multiply(next, table[d - 1], tableCount[d - 1], table[1], nb));
        MemCopy(powers + (d - 2) * nm, next, count * sizeof(uint32_t));
        tableCount[d] = count;
    }

    // Left to right over 2-bit digits, starting from one scaled: 2^s.
    acc[0] = 1u << mod.Shift();
    size_t accCount = 1;
    bool started = false;
    for (size_t i = ne; i-- > 0;) {
        const uint32_t word = exponent.words[i];
        for (int bit = 30; bit >= 0; bit -= 2) {
            if (started) {
                for (int k = 0; k < 2; ++k) {
                    size_t count = Multiply(next, acc, accCount, acc, accCount);
                    ShiftRightWords(next, next, count, mod.Shift());
                    accCount = mod.Reduce(next, count);
                    std::swap(acc, next);
                }
            }
            const uint32_t digit = (word >> bit) & 3;
            if (digit) {
                accCount = mod.Reduce(next, Multiply(next, acc, accCount, table[digit], tableCount[digit]));
                std::swap(acc, next);
                started = true;
            }
        }
    }
    ShiftRightWords(acc, acc, accCount, mod.Shift());
    SetWords(number, acc, accCount);
}
