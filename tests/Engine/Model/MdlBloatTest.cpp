// Bloating model files of a temporary archive: streams, the holder, failure reports, animation
// files combined into a model's sequence table, and the names a model may give.
#include "Engine/Model/MdlBloatFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using MdlBloat = CMdlBloatFixture;

TEST(MdlBloatChecksum, Values) {
    const struct {
        std::string bytes;
        uint32_t    sum;
    } cases[] = {{"", 0xa20b56f5}, {"abc", 0x105abcf6}};
    for (const auto & c : cases)
        EXPECT_EQ(MdlBloatChecksum(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size()), c.sum);
}

// A picture chunk: {1, word, 1, offset 16}, then the image.
MdlBytes Picture(const std::string & image) {
    MdlBytes out;
    for (uint32_t w : {1u, 0u, 1u, 16u})
        MdlPut(out, w);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

MdlTestChunks SmallModel(bool pictures) {
    MdlTestAnim anim;
    anim.sequences = {MdlTestSequence(3)};
    MdlTestChunks chunks = {{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)},
                            {MDL_CHUNK_TEXTURE_NAMES_V, MdlPackNames({L"Skin"})}};
    if (pictures) {
        chunks.push_back({MDL_CHUNK_UI_IMAGE, Picture("first picture")});
        chunks.push_back({MDL_CHUNK_UI_IMAGE2, Picture("second")});
    }
    return chunks;
}

// Steps with and without a holder: type 5 with a holder returns after streams 2 and 11.
TEST_F(MdlBloat, HolderSteps) {
    const struct {
        uint8_t type;
        bool    holder;
        int     calls;
        bool    written;
    } cases[] = {{2, true, 1, true}, {5, true, 2, true}, {5, false, 1, true}, {3, true, 1, false}};
    uint32_t id = 0x200;
    for (const auto & c : cases) {
        SCOPED_TRACE(int(c.type));
        ++id;
        const MdlBytes image = MdlPackContainer(c.type, SmallModel(c.type == 5));
        void * holder = nullptr;
        for (int call = 0; call < c.calls; ++call) {
            EXPECT_TRUE(ModelBloatFile(id, uint32_t(image.size()), image.data(), c.holder ? &holder : nullptr));
            const bool last = call + 1 == c.calls;
            EXPECT_EQ(holder != nullptr, !last);
            EXPECT_EQ(Exists(id, MDL_STREAM_BLOATED_MODEL), c.written);
            EXPECT_EQ(Exists(id, MDL_STREAM_COLLISION), c.written);
            EXPECT_EQ(Exists(id, MDL_STREAM_UI_IMAGE), c.type == 5 && last);
        }
        if (c.type == 5) {
            EXPECT_EQ(Stream(id, MDL_STREAM_UI_IMAGE), "first picture");
            EXPECT_EQ(Stream(id, MDL_STREAM_UI_IMAGE2), "second");
        }
    }
}

// The same chunks as type 2 and type 5 give the same streams 2 (but its type byte) and 11.
TEST_F(MdlBloat, TypeFiveMatchesTypeTwo) {
    const MdlBytes two = MdlPackContainer(2, SmallModel(false));
    MdlTestChunks chunks = SmallModel(false);
    chunks.push_back({MDL_CHUNK_UI_IMAGE, Picture("p")});
    const MdlBytes five = MdlPackContainer(5, chunks);
    ASSERT_TRUE(ModelBloatFile(0x301, uint32_t(two.size()), two.data(), nullptr));
    ASSERT_TRUE(ModelBloatFile(0x302, uint32_t(five.size()), five.data(), nullptr));
    std::string a = Stream(0x301, 2), b = Stream(0x302, 2);
    ASSERT_GT(a.size(), 5u);
    EXPECT_EQ(b[4], 5);
    b[4] = a[4];
    EXPECT_EQ(a, b);
    EXPECT_EQ(Stream(0x301, 11), Stream(0x302, 11));
    EXPECT_EQ(Stream(0x302, 1), "p");
    EXPECT_FALSE(Exists(0x302, 12));
}

// Pictures whose head breaks a rule write no stream; the unpacking still counts 4003.
TEST_F(MdlBloat, PictureHeads) {
    const struct {
        std::vector<uint32_t> head;
        bool                  written;
    } cases[] = {{{1, 0, 1, 16}, true}, {{2, 0, 1, 16}, false}, {{1, 0, 2, 16}, false},
                 {{1, 0, 1, 15}, false}, {{1, 0, 1, 22}, false}, {{1, 0, 1}, false}};
    uint32_t id = 0x400;
    for (const auto & c : cases) {
        MdlBytes chunk;
        MdlPutAll(chunk, c.head);
        if (c.head.size() == 4)
            chunk.insert(chunk.end(), {'i', 'm', 'a', 'g', 'e'});
        const MdlBytes image = MdlPackContainer(5, {{MDL_CHUNK_UI_IMAGE, chunk}});
        PutStream(++id, 0, image);
        EXPECT_TRUE(IMdlDecompUnpackUiImpostor(id));
        EXPECT_EQ(Exists(id, 1), c.written) << id;
        if (c.written) {
            EXPECT_EQ(Stream(id, 1), "image");
        }
    }
    PutStream(++id, 0, MdlPackContainer(5, {}));
    EXPECT_FALSE(IMdlDecompUnpackUiImpostor(id));
    EXPECT_FALSE(IMdlDecompUnpackUiImpostor(0x4ff));  // no such file
}

// A failed chunk is reported with its checksum and left empty; the other chunks still come.
TEST_F(MdlBloat, FailuresAreReportedAndLeaveTheChunkEmpty) {
    const MdlBytes bad(10, 0x61);
    const MdlBytes v2 = {2, 0, 0, 0, 'x', 0};
    struct Case {
        uint32_t                 chunk;
        MdlBytes                 bytes;
        uint32_t                 missing;
        std::vector<std::string> lines;
    };
    const std::string sum = "checksum " + Hex(MdlBloatChecksum(bad.data(), bad.size()));
    const std::string sum2 = "checksum " + Hex(MdlBloatChecksum(v2.data(), v2.size()));
    const Case cases[] = {
        {MDL_CHUNK_GEOMETRY_PACKED, bad, MDL_CHUNK_GEOMETRY, {"Model Decomp failed on '0x000501' chunk 3000 size 10 flags 0", sum}},
        {MDL_CHUNK_SOUND_NAMES_V, v2, MDL_CHUNK_SOUND_NAMES, {"Model Decomp failed on '0x000502' chunk 3004 size 6 flags 0", sum2}},
        {MDL_CHUNK_DATA_BLOCK_V, v2, MDL_CHUNK_DATA_BLOCK, {"Model Decomp failed on '0x000503' chunk 3006 size 6 flags 0", sum2}},
        {MDL_CHUNK_COLLISION_PACKED, {2, 0, 0, 0, 1, 0, 0, 0}, MDL_CHUNK_COLLISION, {}},
        {MDL_CHUNK_RECORD_LIST_V, {1, 0, 0, 0, 0, 0, 0, 0}, MDL_CHUNK_RECORD_LIST, {}},
    };
    uint32_t id = 0x500;
    for (const Case & c : cases) {
        ++id;
        MdlTestChunks chunks = SmallModel(false);
        chunks.push_back({c.chunk, c.bytes});
        const MdlBytes image = MdlPackContainer(2, chunks);
        CTestLogLines log;
        EXPECT_FALSE(ModelBloatFile(id, uint32_t(image.size()), image.data(), nullptr)) << c.chunk;
        if (!c.lines.empty()) {
            EXPECT_EQ(log.Lines(), c.lines);
        } else {
            EXPECT_EQ(log.Lines().size(), 2u);
        }
        EXPECT_TRUE(Chunk(id, c.missing).empty()) << c.chunk;
        EXPECT_FALSE(Chunk(id, MDL_CHUNK_ANIM).empty());
        EXPECT_FALSE(Chunk(id, MDL_CHUNK_TEXTURE_NAMES).empty());
        EXPECT_EQ(Chunk(id, MDL_CHUNK_FLAG_WORDS).size(), 12u);
    }
}

// The copied blocks: versions dropped or kept, short collision and record lists.
TEST_F(MdlBloat, CopiedBlocks) {
    MdlBytes records;
    MdlPutAll(records, std::vector<uint32_t>{1, 1, 9, 1, 1, 2, 3, 4, 0xEE});
    const MdlBytes image = MdlPackContainer(
        2, {{MDL_CHUNK_TEXTURE_NAMES_V, MdlPackNames({L"T"})}, {MDL_CHUNK_DATA_BLOCK_V, {1, 0, 0, 0, 'p', 'q'}},
            {MDL_CHUNK_COLLISION_PACKED, {2, 0, 0}}, {MDL_CHUNK_RECORD_LIST_V, records}});
    ASSERT_TRUE(ModelBloatFile(0x601, uint32_t(image.size()), image.data(), nullptr));
    EXPECT_EQ(Chunk(0x601, MDL_CHUNK_TEXTURE_NAMES), MdlPackNames({L"T"}, false));
    EXPECT_EQ(Chunk(0x601, MDL_CHUNK_DATA_BLOCK), (MdlBytes{1, 0, 0, 0, 'p', 'q'}));
    EXPECT_TRUE(Chunk(0x601, MDL_CHUNK_COLLISION).empty());
    EXPECT_EQ(Chunk(0x601, MDL_CHUNK_RECORD_LIST), MdlBytes(records.begin(), records.end() - 4));
    EXPECT_TRUE(Chunk(0x601, MDL_CHUNK_SIZE_RECORDS).empty());  // no size records
    EXPECT_TRUE(Chunk(0x601, MDL_CHUNK_ANIM).empty());
    EXPECT_EQ(Chunk(0x601, MDL_CHUNK_FLAG_WORDS), (MdlBytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A single model: sequences in file order with byte 0 at 0, the trailing words swapped, sound
// effects resolved, the any-sequence id kept, size records into 4007, flag words into 4012.
TEST_F(MdlBloat, SingleModelSequencesAndSounds) {
    MdlTestAnim anim;
    anim.sizes = {{0, {1, 2, 3}}};
    anim.events = {{10, 1}, {20, 2}};
    anim.sequences = {MdlTestSequence(7, 0, 1), MdlTestSequence(7, 1, 2), MdlTestSequence(9)};
    anim.sounds = {{5, 7, 1}, {-1u, 7, 0}, {3, 7, 0}, {0, 9, 1}, {0, MDL_SOUND_ANY_SEQUENCE_ID, 0}};
    anim.tracks = {{{0}, {0, 100}, {}, {{0, 0, 0}, {16384, 0, 0}}}};
    const MdlBytes image = MdlPackContainer(2, {{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)}});
    CTestLogLines log;
    ASSERT_TRUE(ModelBloatFile(0x701, uint32_t(image.size()), image.data(), nullptr));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Model (0x000701): Sound effect missing sequence 9:1"});
    const MdlAnimRead a = Anim(0x701);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.file.sequences.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.file.sequences[i].sourceFile, 0);
        EXPECT_EQ(MdlVal(a.file.sequences[i].id), anim.sequences[i].id);
        EXPECT_EQ(MdlVal(a.file.sequences[i].c), 0xCu);
        EXPECT_EQ(MdlVal(a.file.sequences[i].d), 0xDu);
    }
    EXPECT_EQ(a.sounds, (std::vector<uint32_t>{0, 0, 1, MDL_SOUND_ANY_SEQUENCE}));
    EXPECT_EQ(a.soundKeys, (std::vector<uint32_t>{-1u, 3, 5, 0}));
    // The first rotation key of three zero codes is (−π, −π, −π): no rotation at all.
    ASSERT_EQ(a.rotations.size(), 2u);
    EXPECT_NEAR(a.rotations[0].w, 1.0f, 1e-6);
    EXPECT_NEAR(a.rotations[0].x, 0.0f, 1e-6);
    EXPECT_EQ(MdlVal(a.header.packed.flags), 0x4u);
    EXPECT_EQ(Chunk(0x701, MDL_CHUNK_FLAG_WORDS), (MdlBytes{1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}));
    MdlBytes sizes;
    MdlPutAll(sizes, std::vector<uint32_t>{1, 1});
    MdlPutAll(sizes, anim.sizes);
    EXPECT_EQ(Chunk(0x701, MDL_CHUNK_SIZE_RECORDS), sizes);
    EXPECT_TRUE(Chunk(0x701, MDL_CHUNK_ANIM_FILE_NAMES).empty());
}

// Keys of one track stay on one side: each key's dot product with the one before is positive.
TEST(MdlRotationKey, AnglesAndSigns) {
    const MdlQuat identity = MdlRotationKey(0, 0, 0);
    EXPECT_NEAR(std::fabs(identity.w), 1.0f, 1e-6);
    // Half a turn about x: the angle code 0 is −π, 65535 is +π; the middle is close to 0.
    const MdlQuat half = MdlRotationKey(0, 32767, 32767);
    EXPECT_NEAR(std::fabs(half.x), 1.0f, 1e-4);
    const MdlQuat quarter = MdlRotationKey(49151, 32767, 32767);  // about +π/2 about x
    EXPECT_NEAR(std::fabs(quarter.x), std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(std::fabs(quarter.w), std::sqrt(0.5f), 1e-4);
    EXPECT_GT(quarter.x * quarter.w, 0.0f);  // counter-clockwise for a positive angle
}

}  // namespace
