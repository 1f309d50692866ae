// The shadow run-length codec on hand-made rows and bitmaps.
#include "Engine/Terrain/TrnCodecShadow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A bitmap of `rows` rows of w bits from a pattern of '0' and '1', repeated to fill each row.
Bytes Rows(uint32_t w, uint32_t rows, const std::string & pattern, uint32_t pitch = 0) {
    // A pitch of 0 means rows packed to whole bytes: 13 bits take 2 bytes.
    pitch = pitch ? pitch : (w + 7) / 8;
    // Zeroed so that padding bits and any bytes between rows are 0, which lets whole bitmaps be
    // compared.
    Bytes bitmap(size_t(pitch) * rows, 0);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t x = 0; x < w; ++x)
            if (pattern[x % pattern.size()] == '1')
                bitmap[r * pitch + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bitmap;
}

// A bitmap given as (value, run) pairs in one row.
Bytes Runs(std::initializer_list<std::pair<char, uint32_t>> runs) {
    std::string row;
    for (auto [value, count] : runs)
        row.append(count, value);
    return Rows(uint32_t(row.size()), 1, row);
}

Bytes Encode(const Bytes & bitmap, uint32_t w, uint32_t rows, uint32_t pitch = 0) {
    pitch = pitch ? pitch : (w + 7) / 8;
    // A row needs at most one byte per bit and a leading 0, w + 1 bytes, so this room is enough
    // and nothing gets dropped.
    Bytes out(2 * size_t(w) * rows + 16);
    size_t size = 0;
    EXPECT_TRUE(TrnShadowEncode(bitmap.data(), w, pitch, rows, out.data(), out.size(), &size));
    out.resize(size);
    return out;
}

struct EncodeCase {
    const char * name;
    Bytes bitmap;
    uint32_t w;
    uint32_t rows;
    Bytes coded;  // empty: only its size is checked
    size_t size;
};

TEST(TrnShadowCodec, EncodingVectorsRoundTrip) {
    // Runs alternate between zeros and ones and each row starts with zeros, so a row that begins
    // with a one is coded with a leading 0. A byte of 255 means 254 bits with the run going on in
    // the next byte: 272 zeros are 255, 18, as 254 + 18 = 272, and a run of 255 is 255, 1.
    const EncodeCase cases[] = {
        {"zero row", Rows(272, 1, "0"), 272, 1, {255, 18}, 2},
        {"zero bitmap", Rows(272, 272, "0"), 272, 272, {}, 544},
        {"all-one row", Rows(272, 1, "1"), 272, 1, {0, 255, 18}, 3},
        {"8 bits starting with a one", Rows(8, 1, "10110000"), 8, 1, {0, 1, 1, 2, 4}, 5},
        {"run of 254", Runs({{'0', 254}, {'1', 1}}), 255, 1, {254, 1}, 2},
        {"run of 255", Runs({{'1', 255}}), 255, 1, {0, 255, 1}, 3},
        {"run of 508", Runs({{'0', 508}, {'1', 4}}), 512, 1, {255, 254, 4}, 3},
        {"run of 509", Runs({{'0', 509}}), 509, 1, {255, 255, 1}, 3},
        {"alternating bits", Rows(272, 2, "01"), 272, 2, {}, 544},
        {"row of one bit", Rows(1, 3, "1"), 1, 3, {0, 1, 0, 1, 0, 1}, 6},
    };
    for (const EncodeCase & c : cases) {
        SCOPED_TRACE(c.name);
        Bytes coded = Encode(c.bitmap, c.w, c.rows);
        EXPECT_EQ(coded.size(), c.size);
        if (!c.coded.empty()) {
            EXPECT_EQ(coded, c.coded);
        }
        // The filler differs from both all zeros and all ones, so the decoder must write the zero
        // bits as well.
        Bytes back(c.bitmap.size(), 0xCC);
        ASSERT_TRUE(TrnShadowDecode(coded.data(), coded.size(), back.data(), c.w, (c.w + 7) / 8, c.rows));
        EXPECT_EQ(back, c.bitmap);
    }
}

struct DecodeCase {
    const char * name;
    Bytes coded;
    uint32_t w;
    bool ok;
};

TEST(TrnShadowCodec, DecodingChecksEveryRowAddsUp) {
    // A row is good when its runs add up to exactly 272 bits. 255, 255 reaches at least 508, 255,
    // 17 stops at 271, and one more run of 1 completes it.
    const DecodeCase cases[] = {
        {"255, 255 overshoots", {255, 255}, 272, false},
        {"255, 17 falls short", {255, 17}, 272, false},
        {"255, 17, 1 is whole", {255, 17, 1}, 272, true},
        {"empty input", {}, 272, false},
        {"run past the row", {200, 73}, 272, false},
        {"zero runs toggle", {0, 0, 255, 18}, 272, true},
        {"bytes after the last row", {255, 18, 7, 7}, 272, true},
    };
    for (const DecodeCase & c : cases) {
        SCOPED_TRACE(c.name);
        Bytes row(34 + 1, 0x5A);  // one guard byte after the row
        EXPECT_EQ(TrnShadowDecode(c.coded.data(), c.coded.size(), row.data(), c.w, 34, 1), c.ok);
        // The byte after the row must stay untouched even when a run is too long and the decode
        // fails.
        EXPECT_EQ(row.back(), 0x5A);
    }
}

TEST(TrnShadowCodec, RowsFollowThePitchAndPadLastBytesWithZeros) {
    // Rows of 13 bits in a pitch of 5 bytes: the bytes between rows stay as they were.
    Bytes bitmap = Rows(13, 3, "1101", 5);
    Bytes coded = Encode(bitmap, 13, 3, 5);
    Bytes back(15, 0x77);
    ASSERT_TRUE(TrnShadowDecode(coded.data(), coded.size(), back.data(), 13, 5, 3));
    for (uint32_t r = 0; r < 3; ++r) {
        EXPECT_EQ(back[5 * r], bitmap[5 * r]);
        EXPECT_EQ(back[5 * r + 1], bitmap[5 * r + 1]);
        // 13 bits leave the low 3 bits of the second byte as padding, and they must be 0 although
        // the buffer was filled with 0x77.
        EXPECT_EQ(back[5 * r + 1] & 7, 0);
        EXPECT_EQ(back[5 * r + 2], 0x77);
    }
    // A failed second row fails the whole bitmap; the first row stays decoded.
    Bytes shortCoded(coded.begin(), coded.end() - 1);
    EXPECT_FALSE(TrnShadowDecode(shortCoded.data(), shortCoded.size(), back.data(), 13, 5, 3));
}

TEST(TrnShadowCodec, EncodingDropsWhatExceedsTheCapacity) {
    Bytes bitmap = Rows(272, 2, "0");
    uint8_t out[3] = {9, 9, 9};
    size_t size = 99;
    // Each row codes to 255, 18, so two rows need 4 bytes and the last 18 is dropped. The result
    // is still true, and size counts only the bytes stored.
    EXPECT_TRUE(TrnShadowEncode(bitmap.data(), 272, 34, 2, out, 3, &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 18);
    EXPECT_EQ(out[2], 255);
    // A capacity of 0 allows a null output.
    EXPECT_TRUE(TrnShadowEncode(bitmap.data(), 272, 34, 2, nullptr, 0, &size));
    EXPECT_EQ(size, 0u);
}

} // namespace
