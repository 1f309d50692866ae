// Texture containers: the header check, the block-level passes as the writer chooses them, the
// QTTX gutters, write-then-read of every format, and the bloat.
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgMip.h"
#include "Engine/Image/ImgQtex.h"
#include "Engine/Image/ImgQtexInternal.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using IImgQtex::CLayout;
using IImgQtex::LayoutOf;

// Builds containers in memory and checks how they are accepted, written, decoded and completed
// with further levels. Container() lays out bytes by hand for the header check, while RandomLevel,
// Mixed and Mirrored make block data that goes through the writer and back through
// ImgQtexReadHeader and ImgQtexDecode. Most comparisons are between block words, so a round trip
// has to be exact and not merely look alike. The random generators start from fixed seeds and are
// passed by reference, so each test sees the same data on every run.
std::vector<uint8_t> Container(const char magic[5], const char fourCC[5], uint16_t width, uint16_t height,
                               std::initializer_list<std::vector<uint32_t>> chunks) {
    // The header takes 12 bytes: magic at 0, fourCC at 4, width at 8 and height at 10. Chunks
    // follow directly. The first word of a chunk is its size including its own 8-byte head, so
    // {16, 0, 1, 2} is a complete chunk of four words with flags 0 and 8 bytes of body.
    std::vector<uint8_t> bytes(12);
    std::memcpy(bytes.data(), magic, 4);
    std::memcpy(bytes.data() + 4, fourCC, 4);
    std::memcpy(bytes.data() + 8, &width, 2);
    std::memcpy(bytes.data() + 10, &height, 2);
    for (const std::vector<uint32_t> & words : chunks) {
        const size_t at = bytes.size();
        bytes.resize(at + 4 * words.size());
        std::memcpy(bytes.data() + at, words.data(), 4 * words.size());
    }
    return bytes;
}

TEST(ImgQtexTest, HeaderAcceptsOnlyWholeContainers) {
    struct Case {
        const char * name;
        std::vector<uint8_t> bytes;
        uint32_t accepted;
        uint32_t levels;
    };
    // Several rows sit right at a limit. The wrapping size would give 12 + 0xFFFFFFFC = 8 in 32
    // bits and look as if it ended inside the data. The spare word after the 1 x 1 level is
    // ignored because the chain is already complete, while the same kind of leftover after an 8 x
    // 8 level is a cut chunk head. The 12-byte DXT5 chunks hold less than one block and are still
    // accepted, so acceptance says nothing about whether the body covers its level.
    const Case cases[] = {
        {"one 4x4 DXT1 level", Container("QTEX", "DXT1", 4, 4, {{16, 0, 1, 2}}), 1, 1},
        {"two levels of 8x4, QTTX DXT5", Container("QTTX", "DXT5", 8, 4, {{12, 0, 0}, {12, 0, 0}}), 1, 2},
        {"trailing bytes ignored", Container("QTEX", "DXT1", 1, 1, {{16, 0, 1, 2}, {99}}), 1, 1},
        {"fewer levels than the chain", Container("QTEX", "DXTN", 64, 64, {{12, 0, 0}}), 1, 1},
        {"exactly 20 bytes", Container("QTEX", "DXT1", 4, 4, {{8, 0}}), 0, 0},
        {"19 bytes", std::vector<uint8_t>(19, 0), 0, 0},
        {"magic", Container("QTEY", "DXT1", 4, 4, {{16, 0, 1, 2}}), 0, 0},
        {"fourCC", Container("QTEX", "DXT6", 4, 4, {{16, 0, 1, 2}}), 0, 0},
        {"flags 32", Container("QTEX", "DXT1", 4, 4, {{16, 32, 1, 2}}), 0, 0},
        {"flags 31", Container("QTEX", "DXT1", 4, 4, {{16, 31, 1, 2}}), 1, 1},
        {"chunk past the end", Container("QTEX", "DXT1", 4, 4, {{20, 0, 1, 2}}), 0, 0},
        {"chunk size wraps", Container("QTEX", "DXT1", 4, 4, {{0xFFFFFFFC, 0, 1, 2}}), 0, 0},
        {"second head cut", Container("QTEX", "DXT1", 8, 8, {{16, 0, 1, 2}, {12}}), 0, 0},
        {"zero size", Container("QTEX", "DXT1", 0, 0, {{16, 0, 1, 2}}), 0, 0},
        {"over the side limit", Container("QTEX", "DXT1", 20000, 4, {{16, 0, 1, 2}}), 0, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        ImgFormat format = 0;
        ImgSize size{};
        uint32_t levels = 0;
        EXPECT_EQ(ImgQtexReadHeader(c.bytes.data(), c.bytes.size(), &format, &size, &levels), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(levels, c.levels);
        }
    }
    ImgFormat format = 0;
    ImgSize size{};
    uint32_t levels = 0;
    // 5 x 3 is not a multiple of the block size, so this shows that the header returns the size in
    // pixels and does not round it up to whole blocks.
    const auto n = Container("QTEX", "DXTN", 5, 3, {{16, 0, 0, 0}});
    ASSERT_EQ(ImgQtexReadHeader(n.data(), n.size(), &format, &size, &levels), 1u);
    EXPECT_EQ(format, IMG_DXTN);
    EXPECT_EQ(size.width, 5u);
    EXPECT_EQ(size.height, 3u);
}

// A level of `blocks` blocks of a format, as words.
struct Level {
    ImgFormat format;
    ImgSize size;
    std::vector<uint32_t> words;
    // Blocks lie one after another with LayoutOf(format).words words each, so block 3 of a DXT3
    // level starts at word 12. The pointer goes straight into the vector and is valid only while
    // words is not resized.
    uint32_t * Block(size_t b) { return words.data() + b * LayoutOf(format).words; }
};

Level RandomLevel(ImgFormat format, ImgSize size, std::mt19937 & random) {
    // BlockCount takes pixels and counts partial blocks as whole ones: 5 x 3 gives two blocks.
    // Random words will do as blocks because the container stores them without judging the pixels
    // they describe.
    Level level{format, size, std::vector<uint32_t>(IImgQtex::BlockCount(size) * LayoutOf(format).words)};
    for (uint32_t & w : level.words)
        w = random();
    return level;
}

// The container of one level, and its chunk.
struct Written {
    TArray<uint8_t> bytes;
    // These accessors use fixed offsets and therefore describe the first chunk only: size at byte
    // 12, flags at 16, body from 20. The size includes the 8 bytes of the head.
    uint32_t ChunkSize() const { uint32_t v; std::memcpy(&v, bytes.Data() + 12, 4); return v; }
    uint32_t Flags() const { uint32_t v; std::memcpy(&v, bytes.Data() + 16, 4); return v; }
    uint32_t BodyWord(size_t i) const { uint32_t v; std::memcpy(&v, bytes.Data() + 20 + 4 * i, 4); return v; }
};

Written Write(const Level & level, bool qttx = false) {
    Written w;
    // The writers take an array of non-const level pointers, so a const level needs the cast. One
    // element is enough, as the level count passed below is 1.
    const ImgBuffer levels[] = {const_cast<uint8_t *>(reinterpret_cast<const uint8_t *>(level.words.data()))};
    EXPECT_EQ((qttx ? ImgQttxWrite : ImgQtexWrite)(levels, level.format, level.size, 1, &w.bytes), 1u);
    return w;
}

std::vector<uint32_t> Read(const TArray<uint8_t> & bytes, ImgFormat format, ImgSize size, uint32_t level = 0) {
    ImgFormat f = 0;
    ImgSize s{};
    uint32_t levels = 0;
    EXPECT_EQ(ImgQtexReadHeader(bytes.Data(), bytes.Count(), &f, &s, &levels), 1u);
    EXPECT_EQ(f, format);
    // The buffer is made for as many levels as the container holds, since the decoder fills them
    // all; only the requested one is copied out. That level must be below the count found by the
    // header check.
    ImgBuffer * image = ImgMemAlloc(format, size, levels, nullptr);
    ImgQtexDecode(bytes.Data(), bytes.Count(), format, size, levels, image, nullptr);
    const ImgSize dims = ImgCalcLevelDims(size, level);
    std::vector<uint32_t> words(IImgQtex::BlockCount(dims) * LayoutOf(format).words);
    std::memcpy(words.data(), image[level], 4 * words.size());
    ImgMemFree(image);
    return words;
}

TEST(ImgQtexTest, OpenLevelsAreRawWordsGroupedByPart) {
    std::mt19937 random(8141);
    // 5 x 3 DXT3: two blocks, alpha words first, then endpoints, then indices.
    Level level = RandomLevel(IMG_DXT3, {5, 3}, random);
    // Eight different nibbles mean eight different alpha values, so the alpha pass can replace
    // neither block. A random word could be uniform by chance, and the flags would then not be 0.
    level.Block(0)[0] = 0x12345678;  // never uniform
    level.Block(1)[0] = 0x9ABCDEF0;
    Written w = Write(level);
    EXPECT_EQ(w.Flags(), 0u);
    EXPECT_EQ(w.ChunkSize(), 8u + 2 * 16);
    // The body goes part by part across the blocks and not block by block. With four words a
    // block, body word 4 is word 2 (endpoints of block 0) and body word 5 is word 6 (endpoints of
    // block 1).
    const uint32_t order[] = {0, 1, 4, 5, 2, 6, 3, 7};  // a0 a1 of each block, endpoints, indices
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(w.BodyWord(i), level.words[order[i]]) << i;
    EXPECT_EQ(Read(w.bytes, IMG_DXT3, {5, 3}), level.words);
    // 1 x 1: one block.
    Level one = RandomLevel(IMG_DXT1, {1, 1}, random);
    one.words[1] = 0x12345678;
    // The single pixel still takes a whole DXT1 block: 8 bytes of head and 8 of block make 16.
    EXPECT_EQ(Write(one).ChunkSize(), 16u);
}

TEST(ImgQtexTest, NineteenReplacedBlocksAreRunsOfEighteenAndOne) {
    std::mt19937 random(19);
    Level level = RandomLevel(IMG_DXT1, {80, 4}, random);  // 20 blocks
    for (size_t b = 0; b < 19; ++b) {
        level.Block(b)[0] = IImgQtex::TRANSPARENT_ENDPOINTS;
        level.Block(b)[1] = IImgQtex::TRANSPARENT_INDICES;
    }
    // 0x1B is 00 01 10 11 in binary, so each row of the block uses all four indices. The last
    // block therefore stays open and ends the replaced run at 19.
    level.Block(19)[1] = 0x1B1B1B1B;
    Written w = Write(level);
    EXPECT_EQ(w.Flags(), uint32_t(QTEX_LEVEL_TRANSPARENT));
    // 01 1 | 1 1 | 1 0: run 18 replace, run 1 replace, run 1 open.
    EXPECT_EQ(w.BodyWord(0), 0x7Cu << 24);
    EXPECT_EQ(w.BodyWord(1), level.Block(19)[0]);
    EXPECT_EQ(w.BodyWord(2), level.Block(19)[1]);
    // The body is one word of run codes and the two words of the open block, 12 bytes in place of
    // 20 x 8 = 160. The seven code bits 0111110 fill the first word from its highest bit, which
    // gives 0x7C in the top byte.
    EXPECT_EQ(w.ChunkSize(), 8u + 12);
    EXPECT_EQ(Read(w.bytes, IMG_DXT1, {80, 4}), level.words);
}

TEST(ImgQtexTest, PassesAreWrittenOnlyWhenTheyPay) {
    std::mt19937 random(64);
    // One transparent block among 4,096: 228 open runs cost more than one block saves.
    Level big = RandomLevel(IMG_DXT1, {256, 256}, random);
    // Clearing the highest bit leaves the last pixel of each block with index 0 or 1. Block 100 is
    // set after this loop, or its indices would be changed as well.
    for (size_t b = 0; b < 4096; ++b)
        big.Block(b)[1] &= 0x7FFFFFFF;  // no other transparent or solid block
    big.Block(100)[0] = IImgQtex::TRANSPARENT_ENDPOINTS;
    big.Block(100)[1] = IImgQtex::TRANSPARENT_INDICES;
    Written w = Write(big);
    EXPECT_EQ(w.Flags(), 0u);
    EXPECT_EQ(Read(w.bytes, IMG_DXT1, {256, 256}), big.words);

    // Alternating DXT3 alpha values are not uniform: stored raw.
    Level alternating = RandomLevel(IMG_DXT3, {16, 16}, random);
    // The nibbles alternate between 5 and 10, so no block has a single alpha value although its
    // two alpha words are equal.
    for (size_t b = 0; b < 16; ++b)
        alternating.Block(b)[0] = alternating.Block(b)[1] = 0x5A5A5A5A;
    EXPECT_EQ(Write(alternating).Flags() & QTEX_LEVEL_ALPHA4, 0u);
    // Uniform ones are coded: the most frequent value other than 0, and 0.
    Level uniform = alternating;
    // Multiplying by 0x11111111 puts the value into all eight nibbles of a word. Of the 16 blocks,
    // four get 0, eight get 7 and four get 9, so 7 is the most frequent value other than 0. The
    // blocks with 9 match neither coded value and must still survive the round trip.
    for (size_t b = 0; b < 16; ++b)
        uniform.Block(b)[0] = uniform.Block(b)[1] = (b % 4 == 0 ? 0 : b % 3 ? 7 : 9) * 0x11111111u;
    Written u = Write(uniform);
    EXPECT_EQ(u.Flags() & QTEX_LEVEL_ALPHA4, uint32_t(QTEX_LEVEL_ALPHA4));
    // The chosen alpha value comes first in the body, in the top four bits and ahead of the run
    // codes.
    EXPECT_EQ(u.BodyWord(0) >> 28, 7u);
    EXPECT_EQ(Read(u.bytes, IMG_DXT3, {16, 16}), uniform.words);
}

TEST(ImgQtexTest, SolidPassUsesThreeColourModeForDxt1Only) {
    for (ImgFormat format : {IMG_DXT1, IMG_DXT5}) {
        SCOPED_TRACE(format);
        std::mt19937 random(format);
        Level level = RandomLevel(format, {32, 32}, random);
        const CLayout layout = LayoutOf(format);
        const uint32_t colour = 0x806040;  // mid grey-brown: three-colour mode differs
        uint32_t solid[2];
        // The last argument asks for the three-colour form for DXT1 alone. The blocks have to
        // match word for word what the writer looks for, so encoding them in the other mode would
        // leave the pass nothing to replace.
        ImgDxtEncodeSolid(solid, 0xFF000000 | colour, format == IMG_DXT1);
        // Every second block of the 64 is solid. Leaving out 32 x 8 = 256 bytes of colour words is
        // worth the runs even though each run is short.
        for (size_t b = 0; b < 64; b += 2) {
            level.Block(b)[layout.ColourWord()] = solid[0];
            level.Block(b)[layout.ColourWord() + 1] = solid[1];
        }
        Written w = Write(level);
        EXPECT_EQ(w.Flags() & QTEX_LEVEL_SOLID, uint32_t(QTEX_LEVEL_SOLID));
        EXPECT_EQ(Read(w.bytes, format, {32, 32}), level.words);
    }
}

// A 256 x 256 DXT3 level whose gutters mirror their sources.
Level Mirrored(std::mt19937 & random) {
    Level level = RandomLevel(IMG_DXT3, {256, 256}, random);
    // A QTTX container does not store the gutters, and the reader mirrors them from their sources.
    // Random gutter words would be lost that way, so they are replaced here before any test
    // compares the level.
    IImgQtex::RebuildGutters(level.words.data(), LayoutOf(IMG_DXT3));
    return level;
}

TEST(ImgQtexTest, QttxLeavesOutTheGuttersAndMirrorsThemBack) {
    std::mt19937 random(960);
    const Level level = Mirrored(random);
    Written qttx = Write(level, true);
    EXPECT_EQ(qttx.Flags(), uint32_t(QTEX_LEVEL_GUTTER));
    // 960 of the 64 x 64 = 4096 blocks are gutters. The remaining 3136 blocks of 16 bytes and the
    // head make 50184 bytes.
    EXPECT_EQ(qttx.ChunkSize(), 8u + (4096 - 960) * 16);
    EXPECT_EQ(std::memcmp(qttx.bytes.Data(), "QTTX", 4), 0);
    EXPECT_EQ(Read(qttx.bytes, IMG_DXT3, {256, 256}), level.words);
    Written qtex = Write(level, false);
    EXPECT_EQ(qtex.Flags(), 0u);
    EXPECT_EQ(qtex.ChunkSize(), 8u + 4096 * 16);
    EXPECT_EQ(Read(qtex.bytes, IMG_DXT3, {256, 256}), level.words);

    // Mirroring by hand: block (0, 0) is block (3, 3) turned both ways.
    const uint32_t * source = level.words.data() + (3 * 64 + 3) * 4;
    const uint32_t * gutter = level.words.data();
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            // Pixel 0 of the gutter comes from pixel 15 of the source. Alpha has 4 bits a pixel
            // and eight pixels a word, so pixel 15 is the top nibble of word 1; colour indices
            // have 2 bits, so it is the top pair of word 3.
            const uint32_t from = (3 - y) * 4 + (3 - x), to = y * 4 + x;
            EXPECT_EQ(gutter[to / 8] >> (to % 8 * 4) & 0xF, source[from / 8] >> (from % 8 * 4) & 0xF);
            EXPECT_EQ(gutter[3] >> (2 * to) & 3, source[3] >> (2 * from) & 3);
        }
    // Mirroring only moves pixels about inside the block, so the two endpoint colours stay the
    // same.
    EXPECT_EQ(gutter[2], source[2]);
}

// Random blocks mixed with the blocks each pass replaces byte for byte.
Level Mixed(ImgFormat format, ImgSize size, std::mt19937 & random) {
    Level level = RandomLevel(format, size, random);
    const CLayout layout = LayoutOf(format);
    uint32_t solid[2];
    IImgQtex::SolidBlock(solid, 0x204080, format);
    const uint32_t blocks = IImgQtex::BlockCount(size);
    for (uint32_t b = 0; b < blocks; ++b) {
        uint32_t * block = level.Block(b);
        // Two of the five outcomes, 3 and 4, reach the default and leave the block random, so open
        // blocks are mixed with replaceable ones. A case that does not apply to the format also
        // leaves the block as it is.
        switch (random() % 5) {
        case 0:
            if (layout.colour) {
                block[layout.ColourWord()] = solid[0];
                block[layout.ColourWord() + 1] = solid[1];
            }
            break;
        case 1:
            // DXT1 has to be told apart first because its blocks begin with the colour words; in
            // the alpha formats the same two words hold alpha.
            if (format == IMG_DXT1) {
                block[0] = IImgQtex::TRANSPARENT_ENDPOINTS;
                block[1] = IImgQtex::TRANSPARENT_INDICES;
            } else if (IImgQtex::UsesAlpha4(format)) {
                block[0] = block[1] = 0xCCCCCCCC;
            } else if (IImgQtex::UsesAlpha8(format)) {
                // Both alpha end values are 0xC8 (200) and all index bits are 0, so the 16 pixels
                // share one alpha value.
                block[0] = 0xC8C8;
                block[1] = 0;
            }
            break;
        case 2:
            if (layout.alpha)
                block[0] = block[1] = 0;
            break;
        default:
            break;
        }
    }
    return level;
}

TEST(ImgQtexTest, EveryFormatReadsBackWhatWasWritten) {
    std::mt19937 random(8);
    for (ImgFormat format = IMG_DXT1; format <= IMG_DXTN; ++format) {
        SCOPED_TRACE(format);
        // The heights run 36, 18, 9, 4, 2, 1, 1, so 18 and 9 end in partial block rows. The longer
        // side of 64 gives seven levels.
        const ImgSize size{64, 36};  // partial blocks, and a chain the header counts whole
        const uint32_t levels = ImgCalcMaxLevels(size);
        std::vector<Level> chain;
        std::vector<ImgBuffer> pointers;
        for (uint32_t n = 0; n < levels; ++n)
            chain.push_back(Mixed(format, ImgCalcLevelDims(size, n), random));
        // By reference, since the pointers must refer to the words held in chain; those of a loop
        // copy would be freed at once.
        for (Level & level : chain)
            pointers.push_back(reinterpret_cast<uint8_t *>(level.words.data()));
        TArray<uint8_t> bytes;
        ASSERT_EQ(ImgQtexWrite(pointers.data(), format, size, levels, &bytes), 1u);
        for (uint32_t n = 0; n < levels; ++n)
            EXPECT_EQ(Read(bytes, format, size, n), chain[n].words) << "level " << n;
    }
    TArray<uint8_t> bytes;
    // The level pointer is null, so each of these calls has to be refused before any block is
    // read: a format without blocks, a side that does not fit the 16-bit field, and no levels at
    // all.
    ImgBuffer none[1] = {nullptr};
    EXPECT_EQ(ImgQtexWrite(none, IMG_ARGB_8888, {4, 4}, 1, &bytes), 0u);
    EXPECT_EQ(ImgQtexWrite(none, IMG_DXT1, {65536, 4}, 1, &bytes), 0u);
    EXPECT_EQ(ImgQtexWrite(none, IMG_DXT1, {4, 4}, 0, &bytes), 0u);
}

TEST(ImgQtexTest, DecodeRefusesAPalette) {
    const auto bytes = Container("QTEX", "DXT1", 4, 4, {{16, 0, 1, 2}});
    ImgBuffer * image = ImgMemAlloc(IMG_DXT1, {4, 4}, 1, nullptr);
    // The contents do not matter: passing a palette at all is what must assert, as the formats of
    // a container have none.
    const uint32_t palette[256] = {};
    EXPECT_ASSERTS(ImgQtexDecode(bytes.data(), bytes.size(), IMG_DXT1, {4, 4}, 1, image, palette));
    ImgMemFree(image);
}

// Damaged containers the program wrote: the header check refuses them or they decode without an
// assertion (the host build runs this under ASan, so stray reads show there).
TEST(ImgQtexTest, DamagedContainersAreRefusedOrDecodeCleanly) {
    constexpr uint32_t SEED = 0x8141;
    constexpr int CASES = 4000;
    std::printf("container mutation seed %#x, %d cases\n", SEED, CASES);
    std::mt19937 random(SEED);
    std::vector<std::vector<uint8_t>> seeds;
    for (ImgFormat format = IMG_DXT1; format <= IMG_DXTN; ++format) {
        const ImgSize size{32, 20};
        std::vector<Level> chain;
        std::vector<ImgBuffer> pointers;
        for (uint32_t n = 0; n < ImgCalcMaxLevels(size); ++n)
            chain.push_back(Mixed(format, ImgCalcLevelDims(size, n), random));
        for (Level & level : chain)
            pointers.push_back(reinterpret_cast<uint8_t *>(level.words.data()));
        TArray<uint8_t> bytes;
        ImgQtexWrite(pointers.data(), format, size, uint32_t(chain.size()), &bytes);
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
    const Level gutters = Mirrored(random);
    Written qttx = Write(gutters, true);
    seeds.emplace_back(qttx.bytes.begin(), qttx.bytes.end());

    // While this object lives, a failed assertion arrives as a TestAssertion exception, which lets
    // the loop report the case number and carry on.
    CTestAssertCatcher catcher;
    int accepted = 0;
    for (int i = 0; i < CASES; ++i) {
        std::vector<uint8_t> data = seeds[size_t(random()) % seeds.size()];
        // Writes that would not fit are dropped, so the damage itself never goes beyond the
        // vector.
        auto word = [&](size_t at, uint32_t value) {
            if (at + 4 <= data.size())
                std::memcpy(data.data() + at, &value, 4);
        };
        // Offsets of the chunk heads.
        std::vector<size_t> heads;
        // The heads are collected before anything is damaged. The writer's chunk sizes are at
        // least the 8-byte head, so the walk always moves forward; a damaged size of 0 would keep
        // it in place for ever.
        for (size_t at = 12; at + 8 <= data.size();) {
            heads.push_back(at);
            uint32_t size;
            std::memcpy(&size, data.data() + at, 4);
            at += size;
        }
        const size_t head = heads[size_t(random()) % heads.size()];
        switch (random() % 7) {
        case 0:
            // One byte more than the head, so the body is not even a whole word.
            word(head, 9);
            break;
        case 1:
            word(head, uint32_t(data.size() - head));  // the chunk ends at the end
            break;
        case 2:
            word(head, uint32_t(data.size() - head + 4 * (random() % 3 + 1)));  // past it
            break;
        case 3:
            // Values below 32 are the ones the header check lets through, so this reaches the
            // decoder with passes that do not match the body or the format.
            word(head + 4, random() % 32);  // other passes, the gutter flag on or off
            break;
        case 4:  // runs and raw words of random bits, past the last block
            for (size_t at = head + 8; at < data.size() && at < head + 64; ++at)
                data[at] = uint8_t(random());
            break;
        case 5:
            // Bytes 8 to 11 hold width and height together, so one word changes both and the
            // chunks no longer fit the chain.
            word(8, random() % 2 ? 0 : random());  // zero or any size
            break;
        default:
            // The new length is anywhere from 0 to one byte less than before, so the cut can fall
            // inside the header, a chunk head or a body.
            data.resize(size_t(random()) % data.size());
            break;
        }
        ImgFormat format = 0;
        ImgSize size{};
        uint32_t levels = 0;
        // A refusal is a good outcome. Decoding is only allowed after the check has accepted the
        // data, and the values it returns size the buffer.
        if (!ImgQtexReadHeader(data.data(), data.size(), &format, &size, &levels))
            continue;
        ++accepted;
        if (uint64_t(size.width) * size.height > 1024 * 1024)
            continue;  // valid, but slow to decode many times over
        try {
            ImgBuffer * image = ImgMemAlloc(format, size, levels, nullptr);
            ImgQtexDecode(data.data(), data.size(), format, size, levels, image, nullptr);
            ImgMemFree(image);
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "case " << i << ": assertion at " << a.file << ":" << a.line;
        }
    }
    std::printf("%d of %d damaged containers accepted and decoded\n", accepted, CASES);
    // More than 1000 of the 4000 cases must be accepted, or the run would mostly exercise the
    // header check and say little about the decoder.
    EXPECT_GT(accepted, CASES / 4);
}

// An unbloated container (level 0 only) gains every level; one step per call gives the same bytes.
TEST(ImgQtexTest, BloatCompletesTheChainInOneCallOrStepByStep) {
    std::mt19937 random(8141);
    for (ImgFormat format : {IMG_DXT1, IMG_DXT5, IMG_DXTL}) {
        SCOPED_TRACE(format);
        const ImgSize size{32, 16};
        const Level level = Mixed(format, size, random);
        const Written unbloated = Write(level);

        TArray<uint8_t> once;
        // A null state pointer asks for the whole job in one call.
        ASSERT_EQ(ImgQtexBloat(unbloated.bytes.Data(), unbloated.bytes.Count(), &once, nullptr), 1u);
        ImgFormat f = 0;
        ImgSize s{};
        uint32_t levels = 0;
        ASSERT_EQ(ImgQtexReadHeader(once.Data(), once.Count(), &f, &s, &levels), 1u);
        EXPECT_EQ(levels, ImgCalcMaxLevels(size));
        EXPECT_EQ(Read(once, format, size), level.words);  // level 0 as it was

        // The state starts as null, is kept by the callee between calls and is null again when the
        // work is done, which is what ends the loop. The limit of 100 turns a state that is never
        // cleared into a failure and not a hang.
        ImgQtexBloatState * state = nullptr;
        TArray<uint8_t> stepped;
        int calls = 0;
        uint32_t result = 1;
        do {
            result = ImgQtexBloat(unbloated.bytes.Data(), unbloated.bytes.Count(), &stepped, &state);
            ++calls;
        } while (state && calls < 100);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(state, nullptr);
        // Decode, widen, five levels generated, five narrowed back, encode.
        EXPECT_EQ(calls, 1 + 1 + 5 + 5 + 1);
        // Equal lengths are asserted first because memcmp reads once.Count() bytes from both
        // arrays.
        ASSERT_EQ(stepped.Count(), once.Count());
        EXPECT_EQ(std::memcmp(stepped.Data(), once.Data(), once.Count()), 0);
    }
    // Not a container: 0, and the state is cleared.
    const uint8_t junk[32] = {};
    TArray<uint8_t> out;
    ImgQtexBloatState * state = nullptr;
    EXPECT_EQ(ImgQtexBloat(junk, sizeof junk, &out, &state), 0u);
    EXPECT_EQ(state, nullptr);
}

} // namespace

namespace {

// One level of any format as "ARGB 8888" pixels.
std::vector<uint32_t> ToArgb(const uint8_t * level, ImgFormat format, ImgSize size) {
    std::vector<uint32_t> pixels(size_t(size.width) * size.height);
    // The converter takes arrays of level pointers. Wrapping a single pointer lets any level of a
    // chain be converted as if it were level 0, as long as size is that level's own size.
    uint8_t * to[] = {reinterpret_cast<uint8_t *>(pixels.data())};
    const uint8_t * from[] = {level};
    ImgBltConvert(to, nullptr, IMG_ARGB_8888, nullptr, from, nullptr, format, nullptr, size, 1, 0, nullptr);
    return pixels;
}

// The generated levels follow level 0 down the chain: every level keeps its average colour (the
// filter's weights add up to 1 and wrap around), and level 1 lies near a box-filtered level 0
// (the cubic filter sharpens what the box blurs, more so further down).
TEST(ImgQtexTest, BloatedLevelsFollowTheImage) {
    const ImgSize size{64, 32};
    // A smooth pattern that tiles (the filter wraps around at the edges), in shades of one hue so
    // that the block coding of the small levels stays close.
    std::vector<uint32_t> argb(size_t(size.width) * size.height);
    for (uint32_t y = 0; y < size.height; ++y) {
        for (uint32_t x = 0; x < size.width; ++x) {
            const double u = 2 * 3.14159265358979 * x / size.width, v = 2 * 3.14159265358979 * y / size.height;
            // The grey stays between 128 - 110 = 18 and 128 + 110 = 238, so the conversion to
            // unsigned never sees a negative value and nothing spills into the neighbouring
            // channel.
            const uint32_t grey = uint32_t(128 + 80 * std::cos(u) + 30 * std::sin(v));
            argb[y * size.width + x] = 0xFF000000 | grey << 16 | grey << 8 | grey;
        }
    }
    Level level{IMG_DXT5, size, std::vector<uint32_t>(IImgQtex::BlockCount(size) * LayoutOf(IMG_DXT5).words)};
    uint8_t * to[] = {reinterpret_cast<uint8_t *>(level.words.data())};
    const uint8_t * from[] = {reinterpret_cast<const uint8_t *>(argb.data())};
    ImgBltConvert(to, nullptr, IMG_DXT5, nullptr, from, nullptr, IMG_ARGB_8888, nullptr, size, 1, 0, nullptr);
    const Written unbloated = Write(level);
    TArray<uint8_t> bloated;
    ASSERT_EQ(ImgQtexBloat(unbloated.bytes.Data(), unbloated.bytes.Count(), &bloated, nullptr), 1u);

    const uint32_t levels = ImgCalcMaxLevels(size);
    ImgBuffer * image = ImgMemAlloc(IMG_DXT5, size, levels, nullptr);
    ImgQtexDecode(bloated.Data(), bloated.Count(), IMG_DXT5, size, levels, image, nullptr);
    // Averages one 8-bit channel, chosen by its shift: 0 for blue up to 24 for alpha. The 64-bit
    // sum has ample room for the 2048 pixels of level 0.
    const auto mean = [](const std::vector<uint32_t> & pixels, int shift) {
        uint64_t sum = 0;
        for (uint32_t p : pixels)
            sum += p >> shift & 0xFF;
        return double(sum) / double(pixels.size());
    };
    // The reference is level 0 as decoded, not the original pixels, so the loss from coding level
    // 0 is not counted against the generated levels.
    const std::vector<uint32_t> top = ToArgb(image[0], IMG_DXT5, size);
    for (uint32_t n = 1; n < levels; ++n) {
        const std::vector<uint32_t> got = ToArgb(image[n], IMG_DXT5, ImgCalcLevelDims(size, n));
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(mean(got, shift), mean(top, shift), 6.0) << "level " << n << " shift " << shift;
    }
    ImgBuffer * box = ImgMemAlloc(IMG_ARGB_8888, size, 2, nullptr);
    // The box filter starts from the same decoded pixels as the bloat, so the difference measured
    // below comes from the filters and the coding of level 1.
    std::memcpy(box[0], top.data(), 4 * top.size());
    ImgMipGenerate(box, IMG_ARGB_8888, size, nullptr, 1, 2);
    const std::vector<uint32_t> first = ToArgb(image[1], IMG_DXT5, ImgCalcLevelDims(size, 1));
    const auto * want = reinterpret_cast<const uint32_t *>(box[1]);
    uint64_t total = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        // The channels are made signed before subtracting; as unsigned values a small negative
        // difference would wrap to a huge one.
        for (int shift = 0; shift < 32; shift += 8)
            total += uint32_t(std::abs(int(first[i] >> shift & 0xFF) - int(want[i] >> shift & 0xFF)));
    }
    // Level 1 has 32 x 16 = 512 pixels of four channels, so an average below 10 means a total
    // below 20480.
    EXPECT_LT(double(total) / (4.0 * first.size()), 10.0);
    ImgMemFree(box);
    ImgMemFree(image);
}

} // namespace
