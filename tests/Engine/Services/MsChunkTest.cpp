// Sub-chunk headers of map section bodies, and the load progress stack.
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the reading, skipping and writing of chunk headers, and how nested progress ranges turn
// into reported values. A header is a tag byte and a little-endian 32-bit length, so Header(7, 4)
// gives 07 04 00 00 00; the stripped variant keeps the tag alone. The read tests check where the
// cursor stops as well as the result, since a failed read may still have moved it. The progress
// test gathers the reported values in a vector through Record.
std::vector<uint8_t> Header(uint8_t tag, uint32_t length) {
    return {tag, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

} // namespace

TEST(MsChunk, ReadEdgeCases) {
    // A length one byte past the end: both reads fail after the header; Skip fails at the end.
    std::vector<uint8_t> body = Header(7, 4);
    body.insert(body.end(), {1, 2, 3});
    const uint8_t * end = body.data() + body.size();
    for (uint32_t variant : {MAP_VARIANT_RAW, MAP_VARIANT_BLOATED}) {
        const uint8_t * cursor = body.data();
        uint32_t length = 0, tag = 0;
        // A false result does not mean that nothing was consumed: the cursor has passed the header
        // and the length is filled in.
        EXPECT_FALSE(MsChunkReadTag(variant, &cursor, end, 7, &length));
        EXPECT_EQ(cursor, body.data() + 5);
        EXPECT_EQ(length, 4u);
        cursor = body.data();
        EXPECT_FALSE(MsChunkReadNextTag(variant, &cursor, end, &tag, &length));
        EXPECT_EQ(cursor, body.data() + 5);
        EXPECT_EQ(tag, 7u);
        cursor = body.data();
        EXPECT_FALSE(MsChunkSkip(variant, &cursor, end));
        EXPECT_EQ(cursor, end);
    }

    // Lengths near 2^32 never form a pointer past the body.
    for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFFBu, 0x80000000u}) {
        std::vector<uint8_t> big = Header(1, length);
        big.push_back(0);
        const uint8_t * cursor = big.data();
        const uint8_t * bigEnd = big.data() + big.size();
        // Added to the header size in 32 bits, 0xFFFFFFFB + 5 wraps to 0 and would seem to fit.
        // The one byte really left must be what the length is held against.
        EXPECT_FALSE(MsChunkReadTag(MAP_VARIANT_BLOATED, &cursor, bigEnd, 1, nullptr));
        cursor = big.data();
        EXPECT_FALSE(MsChunkSkip(MAP_VARIANT_BLOATED, &cursor, bigEnd));
        EXPECT_EQ(cursor, bigEnd);
    }

    // Fewer than 5 bytes: the cursor does not move.
    const uint8_t * cursor = body.data() + 4;
    // Four of the eight bytes in `body` remain, one short of a header.
    EXPECT_FALSE(MsChunkReadTag(MAP_VARIANT_BLOATED, &cursor, end, 2, nullptr));
    EXPECT_EQ(cursor, body.data() + 4);

    // Stripped: a wrong tag consumes its byte; an empty body does not move.
    const uint8_t stripped[] = {3, 4};
    cursor = stripped;
    EXPECT_FALSE(MsChunkReadTag(MAP_VARIANT_STRIPPED, &cursor, stripped + 2, 4, nullptr));
    EXPECT_EQ(cursor, stripped + 1);
    EXPECT_TRUE(MsChunkReadTag(MAP_VARIANT_STRIPPED, &cursor, stripped + 2, 4, nullptr));
    EXPECT_FALSE(MsChunkReadTag(MAP_VARIANT_STRIPPED, &cursor, stripped + 2, 4, nullptr));
    EXPECT_EQ(cursor, stripped + 2);
    uint32_t length = 0;
    // Stripped data stores no length, so asking for one asserts, and so does a skip, which would
    // need it.
    EXPECT_ASSERTS(MsChunkReadTag(MAP_VARIANT_STRIPPED, &cursor, stripped + 2, 4, &length));
    EXPECT_ASSERTS(MsChunkSkip(MAP_VARIANT_STRIPPED, &cursor, stripped + 2));

    // Exactly 5 bytes, the right tag, length 0: success at the end.
    std::vector<uint8_t> empty = Header(9, 0);
    cursor = empty.data();
    EXPECT_TRUE(MsChunkReadTag(MAP_VARIANT_BLOATED, &cursor, empty.data() + 5, 9, &length));
    EXPECT_EQ(cursor, empty.data() + 5);
    EXPECT_EQ(length, 0u);
}

TEST(MsChunk, WriteEdgeCases) {
    TArray<uint8_t> out;
    // A byte already in the array makes the chunk start at index 1, so an offset counted from the
    // chunk's start would show up as wrong.
    out.Push(0xEE);
    size_t at = 0;
    MsChunkBeginWrite(MAP_VARIANT_BLOATED, 3, 0, &at, &out);
    EXPECT_EQ(at, 2u);
    out.Append(reinterpret_cast<const uint8_t *>("abc"), 3);
    // `at` is the index of the length field. The array now has 9 bytes, the payload starts at 2 +
    // 4 = 6, and the length written back is 3.
    MsChunkEndWrite(MAP_VARIANT_BLOATED, at, &out);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), (std::vector<uint8_t>{3, 3, 0, 0, 0, 'a', 'b', 'c'}));

    at = 77;
    // Only the tag is appended, growing the array from 9 bytes to 10, and `at` keeps its 77
    // because there is no length to fill in later.
    MsChunkBeginWrite(MAP_VARIANT_STRIPPED, 5, 1234, &at, &out);
    EXPECT_EQ(out.Count(), 10u);
    EXPECT_EQ(out[9], 5);
    EXPECT_EQ(at, 77u);
    EXPECT_ASSERTS(MsChunkEndWrite(MAP_VARIANT_STRIPPED, 2, &out));
    // A tag has to fit in one byte, so 256 asserts.
    EXPECT_ASSERTS(MsChunkBeginWrite(MAP_VARIANT_BLOATED, 256, 0, nullptr, &out));
}

namespace {

// `user` must be the vector that was handed to MsProgressInit.
void Record(int code, void * user, float value) {
    EXPECT_EQ(code, 0);
    static_cast<std::vector<float> *>(user)->push_back(value);
}

} // namespace

TEST(MsProgress, PushPopAndUpdate) {
    std::vector<float> seen;
    MsProgress progress;
    MsProgressInit(&progress, Record, &seen);
    MsProgressPush(&progress, 1.0f);
    MsProgressPop(&progress);
    EXPECT_EQ(progress.current, 1.0f);
    EXPECT_EQ(seen, std::vector<float>{1.0f});

    // Nested: a quarter of the job, half of it, then the rest of the quarter.
    MsProgressInit(&progress, Record, &seen);
    seen.clear();
    // The outer range ends at 0.25 and the inner at half of that, 0.125. Each pop reports the end
    // of its range; the pushes report nothing.
    MsProgressPush(&progress, 0.25f);
    MsProgressPush(&progress, 0.5f);
    MsProgressPop(&progress);
    MsProgressPop(&progress);
    EXPECT_EQ(seen, (std::vector<float>{0.125f, 0.25f}));
    EXPECT_EQ(progress.lastReported, 0.25f);
    // One base range remains after balanced calls, and popping it asserts, as does pushing a
    // fraction above 1.
    EXPECT_EQ(progress.ranges.Count(), 1u);

    EXPECT_ASSERTS(MsProgressPush(&progress, 1.5f));
    EXPECT_ASSERTS(MsProgressPop(&progress));
    MsProgress quiet;
    // Without a callback `current` still advances, but lastReported stays at 0.
    MsProgressInit(&quiet, nullptr, nullptr);
    MsProgressPush(&quiet, 0.5f);
    MsProgressPop(&quiet);
    EXPECT_EQ(quiet.current, 0.5f);
    EXPECT_EQ(quiet.lastReported, 0.0f);
}
