/*
 * Checks big number arithmetic against worked values, from byte conversion and comparison through
 * shifts, division and powers to expansion from a seed. A number is an array of 32-bit words,
 * lowest first, without zero words at the top, so zero is the empty array. Results are read back
 * as hex or word by word. Calls that break a precondition are expected to assert, and results
 * written over their own operands must still be right. Many steps reuse the objects of earlier
 * ones, so their order matters.
 */
#include "Base/crypt/BigNum.h"
#include "CryptTestUtil.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

TEST(BigNum, BytesAreLittleEndianAndTrimmed) {
    // Five bytes reach into a second word, but that word is zero and gets trimmed away.
    const uint8_t one[] = {1, 0, 0, 0, 0};
    BigNum number(sizeof(one), one);
    ASSERT_EQ(number.words.Count(), 1u);
    EXPECT_EQ(number.words[0], 1u);

    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    BigNumSetBytes(&number, sizeof(bytes), bytes);
    EXPECT_EQ(BigToHex(number), "60504030201");
    size_t size = 0;
    auto * out = static_cast<const uint8_t *>(BigNumGetBytes(number, &size));
    // Bytes come back in whole words, so six bytes in give eight out, the last two zero.
    ASSERT_EQ(size, 8u);
    EXPECT_EQ(BytesHex(out, size), "0102030405060000");

    const uint8_t zeros[7] = {};
    BigNumSetBytes(&number, sizeof(zeros), zeros);
    EXPECT_TRUE(number.words.Empty());
    // A null pointer is accepted only together with size 0.
    BigNumSetBytes(&number, 0, nullptr);
    EXPECT_TRUE(number.words.Empty());
    EXPECT_ASSERTS(BigNumSetBytes(&number, 1, nullptr));

    BigNumSetUnsigned(&number, 0);
    EXPECT_TRUE(number.words.Empty());
    BigNumSetUnsigned(&number, 0xdeadbeef);
    EXPECT_EQ(BigToHex(number), "deadbeef");
    EXPECT_EQ(BigToHex(BigNum(7u)), "7");
    EXPECT_TRUE(BigNum().words.Empty());
}

TEST(BigNum, CompareCountsWordsFirstAndNeedsTrimmedOperands) {
    BigNum three = BigFromHex("100000000" "00000000" "00000000");
    BigNum two = BigFromHex("ffffffff" "ffffffff");
    // 2^96 takes four words and 2^64 - 1 takes two, so the word count decides although the smaller
    // number is all ones.
    EXPECT_EQ(BigNumCompare(three, two), 1);
    EXPECT_EQ(BigNumCompare(two, three), -1);
    EXPECT_EQ(BigNumCompare(two, two), 0);
    EXPECT_EQ(BigNumCompare(BigFromHex("80000000"), BigFromHex("7fffffff")), 1);
    EXPECT_EQ(BigNumCompare(BigNum(), BigNum(1u)), -1);

    BigNum untrimmed = two;
    untrimmed.words.Push(0);
    EXPECT_ASSERTS(BigNumCompare(untrimmed, two));
    EXPECT_ASSERTS(BigNumCompare(two, untrimmed));
    BigNumTrim(&untrimmed, untrimmed.words.Count());
    EXPECT_EQ(BigNumCompare(untrimmed, two), 0);
    // Trimming to fewer words keeps the low ones.
    BigNum low = BigFromHex("5" "00000000" "00000000");
    BigNumTrim(&low, 2);
    EXPECT_TRUE(low.words.Empty());
    // The number is zero and has no words left, so a count of 1 is more than it holds.
    EXPECT_ASSERTS(BigNumTrim(&low, 1));
}

TEST(BigNum, CopyAndBitRanges) {
    BigNum a = BigFromHex("123456789abcdef0fedcba98");
    BigNum b;
    BigNumCopy(&b, a);
    EXPECT_EQ(BigToHex(b), "123456789abcdef0fedcba98");
    BigNumCopy(&b, b);
    EXPECT_EQ(BigToHex(b), "123456789abcdef0fedcba98");

    // The arguments are the lowest bit and the number of bits, and the old value is dropped: bits
    // 3 and 4 give 8 + 16 = 0x18.
    BigNumSetBitRange(&b, 3, 2);
    EXPECT_EQ(BigToHex(b), "18");
    BigNumSetBitRange(&b, 40, 0);
    EXPECT_TRUE(b.words.Empty());
    BigNumSetBitRange(&b, 0, 32);
    EXPECT_EQ(BigToHex(b), "ffffffff");
    BigNumSetBitRange(&b, 32, 32);
    EXPECT_EQ(BigToHex(b), "ffffffff00000000");
    // Bits 31 and 32 fall in different words: 2^31 + 2^32 = 0x180000000.
    BigNumSetBitRange(&b, 31, 2);
    EXPECT_EQ(BigToHex(b), "180000000");
    BigNumSetBitRange(&b, 0xffffffff, 0);
    EXPECT_TRUE(b.words.Empty());
    // Bit 2^20 lies in word 2^20 / 32 = 2^15, and the words below it must be present and zero.
    BigNumSetBitRange(&b, 1u << 20, 1);
    ASSERT_EQ(b.words.Count(), (1u << 15) + 1);
    EXPECT_EQ(b.words[1u << 15], 1u);
    EXPECT_EQ(b.words[0], 0u);
}

TEST(BigNum, ShiftsTakeZeroToThirtyOneBits) {
    BigNum a = BigFromHex("80000000ffffffff");
    BigNum r;
    BigNumShiftLeft(&r, a, 0);
    EXPECT_EQ(BigToHex(r), "80000000ffffffff");
    // The top word 0x80000000 moves 31 bits up and carries 0x40000000 into a new third word.
    BigNumShiftLeft(&r, a, 31);
    EXPECT_EQ(BigToHex(r), "400000007fffffff80000000");
    BigNumShiftRight(&r, a, 31);
    EXPECT_EQ(BigToHex(r), "100000001");
    BigNumShiftRight(&r, BigNum(1u), 1);
    EXPECT_TRUE(r.words.Empty());
    // In place.
    BigNumShiftLeft(&a, a, 4);
    EXPECT_EQ(BigToHex(a), "80000000ffffffff0");
    BigNumShiftRight(&a, a, 8);
    EXPECT_EQ(BigToHex(a), "80000000fffffff");

    EXPECT_ASSERTS(BigNumShiftLeft(&r, a, 32));
    EXPECT_ASSERTS(BigNumShiftRight(&r, a, 32));
}

TEST(BigNum, DivModExamplesAndRules) {
    BigNum q, r;
    // The remainder is the first output and the quotient the second.
    BigNumDivMod(BigNum(7u), BigNum(10u), &r, &q);
    EXPECT_TRUE(q.words.Empty());
    EXPECT_EQ(BigToHex(r), "7");

    BigNumDivMod(BigFromHex("10000000000000000"), BigNum(3u), &r, &q);
    EXPECT_EQ(BigToHex(q), "5555555555555555");  // 6,148,914,691,236,517,205
    EXPECT_EQ(BigToHex(r), "1");

    // Either output alone; outputs may be operands.
    BigNum n = BigFromHex("123456789abcdef0123456789");
    BigNum d = BigFromHex("fedcba987");
    BigNumDivMod(n, d, nullptr, &q);
    BigNumDivMod(n, d, &r, nullptr);
    BigNum n2 = n, d2 = d;
    // Each operand is overwritten by a result here, the divisor by the remainder and the dividend
    // by the quotient.
    BigNumDivMod(n2, d2, &d2, &n2);
    EXPECT_EQ(BigToHex(n2), BigToHex(q));
    EXPECT_EQ(BigToHex(d2), BigToHex(r));
    BigNum m = n;
    BigNumMod(&m, m, d);
    EXPECT_EQ(BigToHex(m), BigToHex(r));

    // One object cannot take both results. A zero or untrimmed divisor is refused as well.
    EXPECT_ASSERTS(BigNumDivMod(n, d, &r, &r));
    EXPECT_ASSERTS(BigNumDivMod(n, BigNum(), &r, &q));
    BigNum untrimmed = d;
    untrimmed.words.Push(0);
    EXPECT_ASSERTS(BigNumDivMod(n, untrimmed, &r, &q));
}

TEST(BigNum, ProductsAndPowersAcceptTheirOperandsAsResult) {
    BigNum a = BigFromHex("ffffffffffffffffffff");
    BigNum r;
    BigNumMultiply(&r, a, BigNum());
    EXPECT_TRUE(r.words.Empty());
    BigNumMultiply(&a, a, a);
    EXPECT_EQ(BigToHex(a), "fffffffffffffffffffe" "00000000000000000001");  // 2^160 - 2^81 + 1
    BigNum s = BigFromHex("ffffffffffffffffffff");
    BigNumSquare(&s, s);
    EXPECT_EQ(BigToHex(s), BigToHex(a));

    BigNum p;
    // 4^13 = 67,108,864 = 497 * 135,027 + 445.
    BigNumPowMod(&p, BigNum(4u), BigNum(13u), BigNum(497u));
    EXPECT_EQ(BigToHex(p), "1bd");  // 445
    BigNum base(4u);
    // The result, the base and the exponent are all the same object.
    BigNumPowMod(&base, base, base, BigNum(497u));
    EXPECT_EQ(BigToHex(base), "100");  // 4^4 = 256
    BigNumPowMod(&p, BigNum(12345u), BigNum(), BigNum(497u));
    EXPECT_EQ(BigToHex(p), "1");
    EXPECT_ASSERTS(BigNumPowMod(&p, BigNum(2u), BigNum(3u), BigNum()));
}

TEST(BigNum, SeedExpansionFillsTheBitsAndMovesTheSeed) {
    // One seed word, two output words: the word is mixed on its first use only.
    BigNum seed(5u);
    BigNum r;
    BigNumFromSeed(&r, 64, &seed);
    auto next = [](uint32_t s) { return (s / 44488 + s * 48271) & 0x7fffffff; };
    uint32_t s = 5 ^ 0x9e3779b9;
    uint32_t expected[2];
    for (uint32_t & word : expected) {
        // Two generator steps make one output word: the low 16 bits of the first become its lower
        // half, those of the second its upper half.
        s = next(s);
        uint32_t low = s & 0xffff;
        s = next(s);
        word = low | (s & 0xffff) << 16;
    }
    ASSERT_EQ(r.words.Count(), 2u);
    EXPECT_EQ(r.words[0], expected[0]);
    EXPECT_EQ(r.words[1], expected[1]);
    // The final state is stored back in the seed, so another call continues the sequence instead
    // of repeating it.
    EXPECT_EQ(seed.words[0], s);

    // Output shorter than the seed: the unused words come first for the next call.
    BigNum wide = BigFromHex("30000000" "20000000" "10000000");
    // 33 bits need two words and so use two of the three seed words. The unused 0x30000000 moves
    // from the top to the front.
    BigNumFromSeed(&r, 33, &wide);
    EXPECT_LT(r.words.Count(), 3u);
    // Only bit 32 belongs to the second word, so it is at most 1, and trimming may remove it.
    EXPECT_TRUE(r.words.Count() < 2 || r.words[1] <= 1);
    EXPECT_EQ(wide.words[0], 0x30000000u);

    // An empty seed gets a word; no bits give zero.
    BigNum empty;
    BigNumFromSeed(&r, 0, &empty);
    EXPECT_TRUE(r.words.Empty());
    EXPECT_EQ(empty.words.Count(), 1u);
}
