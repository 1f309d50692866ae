/*
 * Checks bit arrays stored as 32-bit words, with bit 0 lowest in word 0 and no zero word left at
 * the end after a write. Fixed cases pin down fields across word borders, trimming, loading from
 * bytes, OR and the two searches. A random run then repeats writes, ORs and searches on a plain
 * vector of bools and compares the words after each step.
 */
#include "Base/rtl/BitArray.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <random>
#include <vector>

namespace {
// Copies the stored words into a vector, so that a comparison covers the word count as well as the
// contents and a failure prints both sides.
std::vector<uint32_t> Words(const BitArray & bits) {
    return std::vector<uint32_t>(bits.words.begin(), bits.words.end());
}
} // namespace

TEST(BitArray, SetBitsEdges) {
    BitArray bits;
    // Bits 30 and 31 fall in word 0 and give 0xC0000000; bits 32 and 33 are the two lowest of word
    // 1 and give 0x3.
    BitArraySetBits(&bits, 30, 4, 0xF);  // across two words
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0xC0000000, 0x3}));
    for (size_t i = 29; i <= 34; ++i)
        EXPECT_EQ(bits.Test(i), i >= 30 && i <= 33) << i;

    // The low half 0x1234 lands in the upper half of word 0 and 0xABCD in the lower half of word
    // 1. The four bits set before lie inside the field and are overwritten, not combined.
    BitArraySetBits(&bits, 16, 32, 0xABCD1234);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0x12340000, 0xABCD}));
    BitArraySetBits(&bits, 64, 32, 0xFFFFFFFF);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0x12340000, 0xABCD, 0xFFFFFFFF}));

    // Clearing the last word trims it; clearing inside keeps the count.
    BitArraySetBits(&bits, 64, 32, 0);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0x12340000, 0xABCD}));
    BitArraySetBits(&bits, 0, 32, 0);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0, 0xABCD}));
    BitArraySetBits(&bits, 200, 1, 0);  // clearing beyond the end adds nothing
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0, 0xABCD}));

    // 0x1FF needs nine bits and the field has eight, so the value is refused instead of being cut.
    // Widths outside 1 to 32 are refused too, and the words stay unchanged.
    EXPECT_EQ(TestCatchAssert([&] { BitArraySetBits(&bits, 40, 8, 0x1FF); }).file, "BitArray.cpp");
    EXPECT_ASSERTS(BitArraySetBits(&bits, 0, 0, 0));
    EXPECT_ASSERTS(BitArraySetBits(&bits, 0, 33, 0));
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0, 0xABCD}));
}

TEST(BitArray, BytesOrAndFind) {
    BitArray bits;
    // The lowest byte comes first, so the first four bytes form 0x80000001. The last two make an
    // incomplete second word.
    const uint8_t image[6] = {0x01, 0x00, 0x00, 0x80, 0x00, 0x00};
    BitArraySetBytes(&bits, image, sizeof(image));
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0x80000001}));  // trailing zero word trimmed
    EXPECT_TRUE(bits.Test(31));

    BitArraySetBits(&bits, 40, 8, 0xFF);
    const uint8_t shorter[1] = {0x02};
    BitArraySetBytes(&bits, shorter, 1);  // the old bits do not survive
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0x2}));
    BitArraySetBytes(&bits, nullptr, 0);
    EXPECT_TRUE(bits.words.Empty());

    BitArray other;
    // Bit 70 is bit 6 of word 2, since 70 = 2 * 32 + 6, so the OR has to extend the shorter array
    // by two words.
    BitArraySetBits(&other, 70, 1, 1);
    BitArraySetBits(&bits, 3, 1, 1);
    BitArrayOr(&bits, &other);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0x8, 0, 0x40}));
    BitArray zero;
    zero.words.Reserve(4);
    for (uint32_t & w : zero.words)
        w = 0;
    // An operand without a set bit must not lengthen the result with zero words.
    BitArrayOr(&bits, &zero);
    EXPECT_EQ(bits.words.Count(), 3u);

    // The arguments are a starting word and a mask for it, while the result is a bit index counted
    // from the start of the array.
    EXPECT_EQ(BitArrayFindSet(&bits, 0, ~0u), 3);
    EXPECT_EQ(BitArrayFindSet(&bits, 0, ~0u << 4), 70);  // the mask applies to the first word only
    // Bit 70 is bit 6 of its word, just outside the mask 0x3F, and no word follows.
    EXPECT_EQ(BitArrayFindSet(&bits, 2, 0x3F), -1);
    EXPECT_EQ(BitArrayFindSet(&bits, 3, ~0u), -1);
    EXPECT_EQ(BitArrayFindClear(&bits, 0, ~0u), 0);
    EXPECT_EQ(BitArrayFindClear(&bits, 0, 0x8), 32);  // under the mask word 0 has no clear bit
    BitArray full;
    BitArraySetBits(&full, 0, 32, 0xFFFFFFFF);
    EXPECT_EQ(BitArrayFindClear(&full, 0, ~0u), -1);  // only stored words are scanned
}

// Random field writes, ORs and searches against std::vector<bool>.
TEST(BitArray, RandomAgainstVectorBool) {
    const unsigned seed = 0xB17A0001;
    std::printf("BitArray random seed %#x\n", seed);
    std::mt19937 random(seed);
    BitArray bits;
    std::vector<bool> model;
    // Packs the model the way the array stores it, rounding up to whole words and then dropping
    // zero words at the end. The model may therefore be longer than the array and still compare
    // equal.
    auto modelWords = [&] {
        std::vector<uint32_t> words((model.size() + 31) / 32);
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i])
                words[i / 32] |= 1u << (i % 32);
        while (!words.empty() && !words.back())
            words.pop_back();
        return words;
    };
    for (int step = 0; step < 30000; ++step) {
        switch (random() % 4) {
        case 0:
        case 1: {
            size_t position = random() % 600;
            uint32_t width = 1 + random() % 32;
            // The width is 1 to 32, so the shift is 0 to 31 and the value always fits its field. A
            // width of 5 shifts by 27 and leaves five bits.
            uint32_t value = uint32_t(random()) >> (32 - width);
            BitArraySetBits(&bits, position, width, value);
            if (model.size() < position + width)
                model.resize(position + width);
            for (uint32_t i = 0; i < width; ++i)
                model[position + i] = value >> i & 1;
            break;
        }
        case 2: {
            BitArray other;
            size_t position = random() % 600;
            BitArraySetBits(&other, position, 1, 1);
            BitArrayOr(&bits, &other);
            if (model.size() <= position)
                model.resize(position + 1);
            model[position] = true;
            break;
        }
        case 3: {
            // Fields end at bit 631 at the latest, so the array has at most 20 words. When it has
            // fewer, the start can lie behind the last word and the answer must be -1.
            size_t word = random() % 20;
            uint32_t mask = uint32_t(random());
            bool clear = random() % 2;
            int64_t expected = -1;
            std::vector<uint32_t> words = modelWords();
            for (size_t i = word * 32; i < words.size() * 32; ++i) {
                // The mask filters bits of the starting word only; later words are searched whole.
                if (i < (word + 1) * 32 && !(mask >> (i % 32) & 1))
                    continue;
                // Bits behind the end of the model but inside the last stored word count as clear.
                // Comparing with the flag finds a set bit when it is false and a clear bit when it
                // is true.
                if ((i < model.size() && model[i]) != clear) {
                    expected = int64_t(i);
                    break;
                }
            }
            ASSERT_EQ(clear ? BitArrayFindClear(&bits, word, mask) : BitArrayFindSet(&bits, word, mask), expected)
                << "step " << step;
            break;
        }
        }
        ASSERT_EQ(Words(bits), modelWords()) << "step " << step;
    }
}
