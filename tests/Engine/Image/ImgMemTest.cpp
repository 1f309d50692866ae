// Level counts and sizes, buffer layouts on this target's pointer size, top levels added and
// dropped, and what validation rejects.
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgMem.h"
#include "Base/rtl/Mem.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

// Checks the level arithmetic and the single block that holds a whole mip chain: a null-terminated
// table of level pointers, an optional palette, then the levels from the smallest to the largest.
// Tests allocate a block, compare offsets within it, change its levels or damage its pointers, and
// ask validation for a verdict. Paint and Holds work as a pair to show that pixel data survives
// when levels are renumbered. Offsets are counted in kSlot, so the expectations hold for any
// pointer size.
constexpr size_t kSlot = sizeof(void *);

size_t Offset(const void * buffer, const void * at) {
    return size_t(static_cast<const uint8_t *>(at) - static_cast<const uint8_t *>(buffer));
}

// Fills every level with bytes that name the level and the position.
void Paint(ImgBuffer * buffer, ImgFormat format, ImgSize size, uint32_t levels, uint8_t seed) {
    for (uint32_t n = 0; n < levels; ++n) {
        uint64_t bytes = ImgCalcLevelSize(format, size, n);
        // The value wraps at 256. With seed 7, level 2 starts at 7 + 62 = 69, so a level copied to
        // the wrong place shows up at its first byte.
        for (uint64_t i = 0; i < bytes; ++i)
            buffer[n][i] = uint8_t(seed + 31 * n + i);
    }
}

// Level `from` of the painting equals level `to` of the buffer.
bool Holds(ImgBuffer * buffer, ImgFormat format, ImgSize size, uint32_t to, uint32_t from, uint8_t seed) {
    // The size and `to` describe the buffer as it is now, while `from` is the number the level had
    // when it was painted. The seed must be the one given to Paint.
    uint64_t bytes = ImgCalcLevelSize(format, size, to);
    for (uint64_t i = 0; i < bytes; ++i) {
        if (buffer[to][i] != uint8_t(seed + 31 * from + i))
            return false;
    }
    return true;
}

// A copy of the buffer in a block `extra` bytes larger, its pointers moved along.
ImgBuffer * Rebased(ImgBuffer * buffer, size_t extra) {
    size_t bytes = MemSize(buffer);
    auto copy = static_cast<ImgBuffer *>(ALLOC(bytes + extra, MEM_FLAG_ZERO));
    MemCopy(copy, buffer, bytes);
    // The copied table still points into the old block, so each pointer is rebuilt from its offset
    // there. The loop ends at the first null entry, which the table must therefore have.
    for (uint32_t n = 0; buffer[n]; ++n)
        copy[n] = reinterpret_cast<uint8_t *>(copy) + Offset(buffer, buffer[n]);
    return copy;
}

TEST(ImgCalc, MaxLevels) {
    struct Case {
        ImgSize  size;
        uint32_t levels;
    };
    // The longer side counts as a nearby power of two, not simply the one below: 5 counts as 4 and
    // gives 3 levels, 6 counts as 8 and gives 4, and 768 counts as 1024 and gives 11.
    const Case cases[] = {
        {{256, 256}, 9}, {{1, 1}, 1},    {{3, 3}, 3},      {{5, 1}, 3},       {{6, 2}, 4},
        {{640, 480}, 10}, {{768, 8}, 11}, {{1, 4096}, 13}, {{16384, 1}, 15}, {{0x80000000u, 1}, 32},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ImgCalcMaxLevels(c.size), c.levels) << c.size.width << "x" << c.size.height;
    EXPECT_ASSERTS(ImgCalcMaxLevels({0, 4}));
    EXPECT_ASSERTS(ImgCalcMaxLevels({4, 0}));
}

TEST(ImgCalc, LevelBytes) {
    // 8x8 is four blocks of 8 bytes. The 2x2 and 1x1 levels still take one whole block each.
    const uint64_t dxt1[] = {32, 8, 8, 8};
    for (uint32_t n = 0; n < 4; ++n)
        EXPECT_EQ(ImgCalcLevelSize(IMG_DXT1, {8, 8}, n), dxt1[n]);
    EXPECT_EQ(ImgCalcLevelSize(IMG_DXT5, {1, 1}, 0), 16u);
    EXPECT_EQ(ImgCalcLevelSize(IMG_RGB_888, {3, 5}, 0), 45u);
    // Level 1 of 3x5 is 1x2, because halving rounds down: two pixels of 3 bytes, with no row
    // padding.
    EXPECT_EQ(ImgCalcLevelSize(IMG_RGB_888, {3, 5}, 1), 6u);
    // A level far past the end of the chain counts as 1x1; the sides stop at 1 and do not reach 0.
    EXPECT_EQ(ImgCalcLevelSize(IMG_ARGB_8888, {5, 3}, 40), 4u);
    // Past 32 bits the count stays exact.
    EXPECT_EQ(ImgCalcLevelSize(IMG_ARGB_8888, {65536, 65536}, 0), uint64_t(1) << 34);
    EXPECT_ASSERTS(ImgCalcLevelBytes(32, {3, 1}, {4, 4}, 0));
    EXPECT_ASSERTS(ImgCalcLevelBytes(32, {4, 0}, {4, 4}, 0));
}

TEST(ImgCalc, SizeAcceptance) {
    struct Case {
        ImgSize size;
        bool    accepted;
    };
    // Two limits are at work: no side above 16384, and no more than 8192 x 8192 pixels in all.
    // 16384x4096 meets the second exactly and one more row breaks it. The last case would multiply
    // to 1 in 32 bits, so it must not pass on a wrapped product.
    const Case cases[] = {
        {{1, 1}, true},       {{8192, 8192}, true},   {{16384, 4096}, true},  {{4096, 16384}, true},
        {{16384, 4097}, false}, {{8193, 8192}, false}, {{16385, 1}, false},    {{1, 16385}, false},
        {{0, 16}, false},     {{16, 0}, false},       {{0xFFFFFFFF, 0xFFFFFFFF}, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ImgCalcSizeIsAcceptable(c.size), c.accepted) << c.size.width << "x" << c.size.height;
}

TEST(ImgMem, ArgbLayout) {
    ImgBuffer * buffer = ImgMemAlloc(IMG_ARGB_8888, {4, 4}, 0, nullptr);
    // 12 table entries, then levels 2, 1 and 0 (4, 16 and 64 bytes); 132 bytes with 4-byte pointers.
    EXPECT_GE(MemSize(buffer), 12 * kSlot + 84);
    // The smallest level comes directly after the table and level 0 comes last.
    EXPECT_EQ(Offset(buffer, buffer[2]), 12 * kSlot);
    EXPECT_EQ(Offset(buffer, buffer[1]), 12 * kSlot + 4);
    EXPECT_EQ(Offset(buffer, buffer[0]), 12 * kSlot + 20);
    for (uint32_t n = 3; n < 12; ++n)
        EXPECT_EQ(buffer[n], nullptr) << n;
    // Zero stands for the full chain, so it and the true count of 3 must agree.
    EXPECT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {4, 4}, 0, 0), 1u);
    EXPECT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {4, 4}, 3, 0), 1u);
    ImgMemFree(buffer);
}

TEST(ImgMem, PaletteLayout) {
    uint32_t * palette = nullptr;
    ImgBuffer * buffer = ImgMemAlloc(IMG_P_8, {2, 2}, 0, &palette);
    // The 256 colours of 4 bytes lie between the table and the levels. The 1x1 level is a single
    // byte, yet level 0 starts 4 bytes on, since level sizes are rounded up to 4.
    EXPECT_EQ(Offset(buffer, palette), 12 * kSlot);
    EXPECT_EQ(Offset(buffer, buffer[1]), 12 * kSlot + 1024);
    EXPECT_EQ(Offset(buffer, buffer[0]), 12 * kSlot + 1028);
    EXPECT_EQ(ImgMemValidate(buffer, IMG_P_8, {2, 2}, 0, 1), 1u);
    // Without the palette its words would be table entries, which must be zero.
    palette[0] = 0xFF000000;
    EXPECT_EQ(ImgMemValidate(buffer, IMG_P_8, {2, 2}, 0, 0), 0u);
    ImgMemFree(buffer);

    // Starts from a pointer that is not null, so the check shows that the allocation clears it for
    // a format without a palette.
    palette = reinterpret_cast<uint32_t *>(&palette);
    buffer = ImgMemAlloc(IMG_RGB_565, {2, 2}, 0, &palette);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(Offset(buffer, buffer[0]), 12 * kSlot + 4);
    ImgMemFree(buffer);
}

TEST(ImgMem, LevelCounts) {
    struct Case {
        ImgFormat format;
        ImgSize   size;
        uint32_t  asked, levels;
    };
    const Case cases[] = {
        {IMG_ARGB_8888, {16, 16}, 20, 5}, {IMG_ARGB_8888, {16, 16}, 0, 5}, {IMG_ARGB_8888, {16, 16}, 2, 2},
        {IMG_DXT1, {8, 8}, 0, 4},         {IMG_L_8, {1, 4096}, 0, 13},     {IMG_DXT5, {640, 480}, 0, 10},
    };
    for (const Case & c : cases) {
        ImgBuffer * buffer = ImgMemAlloc(c.format, c.size, c.asked, nullptr);
        EXPECT_EQ(ImgMemLevelCount(buffer), c.levels);
        // The table has five entries more than there are levels, but at least 12: 5 levels give 12
        // entries and 13 levels give 18.
        size_t entries = std::max<size_t>(c.levels + 5, 12);
        EXPECT_EQ(Offset(buffer, buffer[c.levels - 1]), entries * kSlot);
        // Validation gets the count that was asked for, not the real one, so it must cut 20 down
        // to 5 just as the allocation did.
        EXPECT_EQ(ImgMemValidate(buffer, c.format, c.size, c.asked, 0), 1u);
        ImgMemFree(buffer);
    }
    EXPECT_ASSERTS(ImgMemAlloc(IMG_FORMAT_COUNT, {4, 4}, 0, nullptr));
    EXPECT_ASSERTS(ImgMemAlloc(IMG_ARGB_8888, {0, 4}, 0, nullptr));
}

TEST(ImgMem, AddTopLevel) {
    // 12 entries leave room for the new level's table entry: the block grows where the heap allows.
    ImgBuffer * buffer = ImgMemAlloc(IMG_ARGB_8888, {4, 4}, 0, nullptr);
    Paint(buffer, IMG_ARGB_8888, {4, 4}, 3, 7);
    buffer = ImgMemResizeLevels(buffer, 32, {1, 1}, {8, 8}, 4);
    ASSERT_EQ(ImgMemLevelCount(buffer), 4u);
    // Level 0 is new and has no painted content to compare; each old level has moved down by one
    // number.
    for (uint32_t n = 1; n < 4; ++n)
        EXPECT_TRUE(Holds(buffer, IMG_ARGB_8888, {8, 8}, n, n - 1, 7)) << n;
    EXPECT_EQ(Offset(buffer, buffer[3]), 12 * kSlot);
    EXPECT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {8, 8}, 4, 0), 1u);
    ImgMemFree(buffer);
}

TEST(ImgMem, AddTopLevelsBeyondTheTable) {
    // One level and 12 entries: twelve levels need 13, so the levels move to a new block.
    ImgBuffer * buffer = ImgMemAlloc(IMG_DXT1, {1, 1}, 0, nullptr);
    Paint(buffer, IMG_DXT1, {1, 1}, 1, 3);
    buffer = ImgMemResizeLevels(buffer, 4, {4, 4}, {2048, 2048}, 12);
    ASSERT_EQ(ImgMemLevelCount(buffer), 12u);
    EXPECT_TRUE(Holds(buffer, IMG_DXT1, {2048, 2048}, 11, 0, 3));
    // Twelve levels plus five spare entries make a table of 17.
    EXPECT_EQ(Offset(buffer, buffer[11]), 17 * kSlot);
    EXPECT_EQ(ImgMemValidate(buffer, IMG_DXT1, {2048, 2048}, 0, 0), 1u);
    ImgMemFree(buffer);
}

TEST(ImgMem, DropTopLevel) {
    ImgBuffer * buffer = ImgMemAlloc(IMG_DXT5, {8, 8}, 0, nullptr);
    Paint(buffer, IMG_DXT5, {8, 8}, 4, 11);
    // The size and count describe the image after the drop: 8x8 with four levels becomes 4x4 with
    // three. The result replaces the old pointer.
    buffer = ImgMemRemoveLevel(buffer, IMG_DXT5, {4, 4}, 3);
    ASSERT_EQ(ImgMemLevelCount(buffer), 3u);
    for (uint32_t n = 0; n < 3; ++n)
        EXPECT_TRUE(Holds(buffer, IMG_DXT5, {4, 4}, n, n + 1, 11)) << n;
    EXPECT_EQ(ImgMemValidate(buffer, IMG_DXT5, {4, 4}, 3, 0), 1u);
    // The same count again leaves the buffer as it is.
    EXPECT_EQ(ImgMemRemoveLevel(buffer, IMG_DXT5, {4, 4}, 3), buffer);
    EXPECT_ASSERTS(ImgMemRemoveLevel(buffer, IMG_P_8, {2, 2}, 2));
    ImgMemFree(buffer);
}

TEST(ImgMem, ValidateRejects) {
    EXPECT_EQ(ImgMemValidate(nullptr, IMG_ARGB_8888, {4, 4}, 0, 0), 0u);
    ImgBuffer * buffer = ImgMemAlloc(IMG_ARGB_8888, {16, 8}, 0, nullptr);
    ASSERT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {16, 8}, 0, 0), 1u);
    EXPECT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {8, 8}, 0, 0), 0u);  // another size
    EXPECT_EQ(ImgMemValidate(buffer, IMG_RGB_565, {16, 8}, 0, 0), 0u);   // another format
    EXPECT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {16, 8}, 4, 0), 0u); // fewer levels

    // Some spare room at the end of the block is tolerated: 4000 bytes pass and 4161 do not.
    ImgBuffer * roomy = Rebased(buffer, 4000);
    EXPECT_EQ(ImgMemValidate(roomy, IMG_ARGB_8888, {16, 8}, 0, 0), 1u);
    ImgMemFree(roomy);
    ImgBuffer * tooRoomy = Rebased(buffer, 4097 + 64);
    EXPECT_EQ(ImgMemValidate(tooRoomy, IMG_ARGB_8888, {16, 8}, 0, 0), 0u);
    ImgMemFree(tooRoomy);

    for (uint32_t n = 0; n < 5; ++n) {
        // Each pointer is put back before the next is moved, so every level is shown to be checked
        // by itself.
        buffer[n] += 1;
        EXPECT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {16, 8}, 0, 0), 0u) << "level " << n;
        buffer[n] -= 1;
    }
    // Entry 9 lies beyond the terminator. Counting levels up to the first null would miss it, so
    // the rest of the table has to be checked too.
    buffer[9] = buffer[0];
    EXPECT_EQ(ImgMemValidate(buffer, IMG_ARGB_8888, {16, 8}, 0, 0), 0u);
    buffer[9] = nullptr;
    // A smallest level that leaves no room for the table is a programming error.
    buffer[4] = reinterpret_cast<uint8_t *>(buffer) + 2 * kSlot;
    EXPECT_ASSERTS(ImgMemValidate(buffer, IMG_ARGB_8888, {16, 8}, 0, 0));
    ImgMemFree(buffer);
}

TEST(ImgMem, SixFaces) {
    ImgBuffer ** faces = ImgMemAllocLevelTable(IMG_ARGB_8888, {4, 4}, 0);
    // One face: 12 entries and 84 bytes of levels, rounded to a pointer.
    size_t face = (12 * kSlot + 84 + kSlot - 1) / kSlot * kSlot;
    for (size_t k = 0; k < 6; ++k) {
        // The block opens with six face pointers, and each face behind them has a table and levels
        // of its own.
        EXPECT_EQ(Offset(faces, faces[k]), 6 * kSlot + k * face) << k;
        EXPECT_EQ(Offset(faces[k], faces[k][2]), 12 * kSlot);
        EXPECT_EQ(Offset(faces[k], faces[k][0]), 12 * kSlot + 20);
    }
    EXPECT_EQ(ImgMemValidateFaces(faces, IMG_ARGB_8888, {4, 4}, 0), 1u);
    EXPECT_EQ(ImgMemValidateFaces(faces, IMG_ARGB_8888, {8, 8}, 0), 0u);
    faces[5][1] += 4;
    EXPECT_EQ(ImgMemValidateFaces(faces, IMG_ARGB_8888, {4, 4}, 0), 0u);
    faces[5][1] -= 4;
    // Face 2 is a sound image in itself, so this fails only if the place of each face is checked
    // as well as its content.
    faces[3] = faces[2];
    EXPECT_EQ(ImgMemValidateFaces(faces, IMG_ARGB_8888, {4, 4}, 0), 0u);
    EXPECT_EQ(ImgMemValidateFaces(nullptr, IMG_ARGB_8888, {4, 4}, 0), 0u);
    EXPECT_ASSERTS(ImgMemValidateFaces(faces, IMG_P_8, {4, 4}, 0));
    EXPECT_ASSERTS(ImgMemAllocLevelTable(IMG_P_8, {4, 4}, 0));
    // One call frees everything, because the faces are parts of a single block.
    ImgMemFree(faces);
}

} // namespace
