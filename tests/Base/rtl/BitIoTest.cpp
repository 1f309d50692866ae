/*
 * Checks a bit writer that appends to a byte array and a bit reader that takes the fields back,
 * both starting at the lowest bit of each byte. Fixed cases cover padding, zero widths and reads
 * past the end; the random rounds compare the bytes with a list of single bits before reading the
 * fields back. A writer needs BitWriterInit before use and BitWriterFlush after the last field.
 */
#include "Base/rtl/BitIo.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <random>
#include <vector>

TEST(BitIo, WriterPacksLowBitsFirst) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInit(&writer, &bytes);
    BitWriterWrite(&writer, 3, 5);
    // The 5 fills bits 0 to 2 and 0x11 moves up by three to 0x88; together they make 0x8D.
    BitWriterWrite(&writer, 5, 0x11);
    EXPECT_EQ(bytes.Count(), 1u);  // a whole byte goes out at once
    BitWriterFlush(&writer);
    ASSERT_EQ(bytes.Count(), 1u);
    EXPECT_EQ(bytes[0], 0x8D);

    // Flushing with nothing buffered appends nothing; a partial byte is padded with zeros.
    BitWriterFlush(&writer);
    EXPECT_EQ(bytes.Count(), 1u);
    BitWriterWrite(&writer, 32, 0xFFFFFFFF);
    BitWriterWrite(&writer, 0, 0);
    BitWriterWrite(&writer, 2, 1);
    // Whole bytes leave the buffer during the write, so fewer than eight bits can be waiting.
    EXPECT_LT(writer.bitCount, 8u);
    BitWriterFlush(&writer);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<uint8_t>{0x8D, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(BitIo, ReaderPastEndGivesZerosAndFlag) {
    const uint8_t byte = 0xAB;
    BitReader reader;
    BitReaderInit(&reader, &byte, 1);
    EXPECT_EQ(BitReaderRead(&reader, 4), 0xBu);
    // A byte counts as consumed once its first bit is read, though the reader is not at the end
    // until the other four are taken.
    EXPECT_EQ(BitReaderBytesConsumed(&reader), 1u);
    EXPECT_FALSE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 4), 0xAu);
    EXPECT_TRUE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 0), 0u);
    EXPECT_FALSE(reader.error);
    // Reaching the end is no error, nor is a read of zero bits there. The flag rises with the
    // first bit that does not exist.
    EXPECT_EQ(BitReaderRead(&reader, 1), 0u);
    EXPECT_TRUE(reader.error);

    // A read that straddles the end keeps the bits that exist.
    BitReaderInit(&reader, &byte, 1);
    // Eight bits exist and the upper four of the result are filled with zeros, which gives 0x0AB.
    EXPECT_EQ(BitReaderRead(&reader, 12), 0xABu);
    EXPECT_TRUE(reader.error);
    EXPECT_TRUE(BitReaderAtEnd(&reader));

    BitReaderClear(&reader);
    EXPECT_TRUE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 0), 0u);
    EXPECT_FALSE(reader.error);
}

// Random fields against a bit-at-a-time model of the stream.
TEST(BitIo, RandomFieldsRoundTrip) {
    const unsigned seed = 20261214;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::pair<uint32_t, uint32_t>> fields;
        std::vector<bool> model;
        TArray<uint8_t> bytes;
        BitWriter writer;
        BitWriterInit(&writer, &bytes);
        for (int i = 0; i < 200; ++i) {
            uint32_t width = random() % 33;
            // Width 0 is handled apart because shifting a 32-bit value by 32 is undefined.
            uint32_t value = width ? uint32_t(random()) >> (32 - width) : 0;
            fields.push_back({width, value});
            BitWriterWrite(&writer, width, value);
            for (uint32_t b = 0; b < width; ++b)
                model.push_back((value >> b) & 1);
        }
        BitWriterFlush(&writer);
        // The flush pads the last byte, so the bit total is rounded up: 9 bits take 2 bytes.
        ASSERT_EQ(bytes.Count(), (model.size() + 7) / 8);
        for (size_t k = 0; k < model.size(); ++k)
            ASSERT_EQ(bool((bytes[k / 8] >> (k % 8)) & 1), model[k]) << k;

        BitReader reader;
        BitReaderInitArray(&reader, bytes);
        for (const auto & [width, value] : fields)
            ASSERT_EQ(BitReaderRead(&reader, width), value);
        EXPECT_FALSE(reader.error);
        // The padding bits were never read, but their byte counts as consumed because it also
        // holds field bits.
        EXPECT_EQ(BitReaderBytesConsumed(&reader), bytes.Count());
    }
}

TEST(BitIo, MisuseAsserts) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterClear(&writer);
    // A cleared writer has no array to append to, so even a valid field is refused.
    EXPECT_ASSERTS(BitWriterWrite(&writer, 1, 1));
    EXPECT_ASSERTS(BitWriterFlush(&writer));
    BitWriterInit(&writer, &bytes);
    // The value 8 needs four bits and the field has three.
    EXPECT_ASSERTS(BitWriterWrite(&writer, 3, 8));
    EXPECT_ASSERTS(BitWriterWrite(&writer, 33, 0));
    BitReader reader;
    BitReaderClear(&reader);
    EXPECT_ASSERTS(BitReaderRead(&reader, 33));
}
