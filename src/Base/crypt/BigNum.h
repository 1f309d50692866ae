// Unsigned big integers: 32-bit words, least significant first. Every operation leaves its
// result trimmed: the top word is not 0 and zero has no words.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

struct BigNum {
    BigNum() = default;
    explicit BigNum(uint32_t value);
    // Little-endian bytes: byte i holds bits 8i to 8i + 7.
    BigNum(size_t size, const void * bytes);

    TArray<uint32_t> words{4};
};

void BigNumSetUnsigned(BigNum * number, uint32_t value);
void BigNumSetBytes(BigNum * number, size_t size, const void * bytes);
// The words as little-endian bytes; *sizeOut = 4 x word count.
const void * BigNumGetBytes(const BigNum & number, size_t * sizeOut);
void BigNumCopy(BigNum * number, const BigNum & source);
// Keeps the first `count` words, then drops leading zero words.
void BigNumTrim(BigNum * number, size_t count);
// -1, 0 or 1.
int  BigNumCompare(const BigNum & a, const BigNum & b);
// (2^count - 1) x 2^position.
void BigNumSetBitRange(BigNum * number, uint32_t position, uint32_t count);
// Shifts by 0-31 bits.
void BigNumShiftLeft(BigNum * number, const BigNum & source, unsigned shift);
void BigNumShiftRight(BigNum * number, const BigNum & source, unsigned shift);

// Results may be operands.
void BigNumMultiply(BigNum * number, const BigNum & a, const BigNum & b);
void BigNumSquare(BigNum * number, const BigNum & a);
// Floor division. Either output may be null; they must differ.
void BigNumDivMod(const BigNum & numerator, const BigNum & divisor, BigNum * remainder, BigNum * quotient);
void BigNumMod(BigNum * number, const BigNum & a, const BigNum & modulus);
void BigNumPowMod(BigNum * number, const BigNum & base, const BigNum & exponent, const BigNum & modulus);

// A pseudo-random number below 2^bits expanded from `seed`, which moves on.
void BigNumFromSeed(BigNum * number, uint32_t bits, BigNum * seed);
