/*
 * Divides by long division on scaled scratch copies of both operands. The outputs are written only
 * after the operands have been read, so either output may also be an operand.
 */
#include "Base/crypt/BigNum.h"
#include "Base/crypt/BigNumWords.h"
#include "Base/rtl/EdError.h"

#include <bit>

using namespace IBigNum;

void BigNumDivMod(const BigNum & numerator, const BigNum & divisor, BigNum * remainder, BigNum * quotient) {
    ASSERT(remainder != quotient);
    const size_t nv = divisor.words.Count();
    // Rules out division by zero, and a zero top word, for which the shift below would be 32.
    ASSERT(nv && divisor.words[nv - 1]);
    const size_t nn = numerator.words.Count();
    if (CompareWords(numerator.words.Data(), nn, divisor.words.Data(), nv) < 0) {
        // The remainder goes first: the quotient may be the numerator, which setting it to 0 would
        // wipe.
        if (remainder)
            BigNumCopy(remainder, numerator);
        if (quotient)
            BigNumSetUnsigned(quotient, 0);
        return;
    }

    // Both shifted so that the divisor's top bit is set; the remainder is shifted back.
    const unsigned shift = unsigned(std::countl_zero(divisor.words[nv - 1]));
    // The extra word holds the bits shifted out. It stays below 2^shift, hence below the divisor's
    // top word, as DivWords requires.
    const size_t nu = nn + 1;
    CScratch scratch(nv + nu + (nu - nv));
    uint32_t * v = scratch.Take(nv);
    uint32_t * u = scratch.Take(nu);
    uint32_t * q = scratch.Take(nu - nv);
    ShiftLeftWords(v, divisor.words.Data(), nv, shift);
    u[nn] = ShiftLeftWords(u, numerator.words.Data(), nn, shift);
    DivWords(u, nu, v, nv, q);
    // Scaling leaves the quotient alone but scales the remainder: 7 / 3 with shift 30 gives
    // quotient 2 and remainder 2^30, shifted back to 1.
    ShiftRightWords(u, u, nv, shift);
    if (remainder)
        SetWords(remainder, u, nv);
    if (quotient)
        SetWords(quotient, q, nu - nv);
}

void BigNumMod(BigNum * number, const BigNum & a, const BigNum & modulus) {
    ASSERT(number);
    BigNumDivMod(a, modulus, number, nullptr);
}
