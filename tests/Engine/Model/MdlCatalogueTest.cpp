// The generator's models (tools/content/models.py --run): the bone tracks of every packed
// animation chunk walked through the records and decoded here must give the generator's values.
#include "Base/rtl/Riff.h"
#include "Engine/Model/MdlDecomp.h"
#include "Engine/Model/MdlFormat.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks packed animation chunks against a case file by walking two sequences in step: the chunk
// through a cursor, and the case lines through one shared index. A "model" line is followed, for
// each bone track, by a "track" line, position times, rotation times, angles and scale times,
// which is also the order in the chunk. DecodeTexAnims takes over at a "texanims" line and
// advances the same index. Reading or skipping one item too many on either side puts everything
// after it out of step.
std::vector<uint32_t> Numbers(const TestCase & fields) {
    std::vector<uint32_t> values;
    // Field 0 is the kind word, so the numbers start at 1. A line with nothing after its kind
    // gives an empty vector, which equals the times of a track without keys.
    for (size_t i = 1; i < fields.size(); ++i)
        values.push_back(static_cast<uint32_t>(std::stoul(fields[i])));
    return values;
}

std::vector<uint8_t> ReadFile(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    // The ASSERT macros need a function returning void, so this helper and the ones below record a
    // failure with EXPECT and go on.
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Takes the cursor by reference and leaves it behind the times, where the key values of the same
// list begin.
std::vector<uint32_t> Times(CMdlCursor & cursor, uint32_t count) {
    std::vector<uint32_t> times(count);
    EXPECT_TRUE(MdlExpandKeyTimes(cursor, count, times.data()));
    return times;
}

// The texture-animation tracks of a packed animation chunk from the section's offset, which the
// generator's reader found; returns the number of tracks decoded.
size_t DecodeTexAnims(const std::vector<TestCase> & cases, size_t & next) {
    const TestCase & line = cases[next++];
    SCOPED_TRACE(line[1]);
    const std::vector<uint8_t> bytes = ReadFile(line[1]);
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW, bytes.size(), bytes.data());
    EXPECT_NE(riff, nullptr);
    if (!riff)
        return 0;
    size_t size = 0;
    const uint8_t * chunk = static_cast<const uint8_t *>(RiffFindChunk(riff, MDL_CHUNK_ANIM_PACKED, &size));
    const size_t offset = std::stoul(line[2]);
    EXPECT_TRUE(chunk && offset < size);
    size_t decoded = 0;
    // The check is repeated because EXPECT does not stop: the cursor may only be built when the
    // offset lies inside the chunk.
    if (chunk && offset < size) {
        CMdlCursor cursor(chunk + offset, chunk + size);
        uint32_t count = 0, value = 0;
        // The second word is read only to move the cursor to the first track head.
        EXPECT_TRUE(cursor.Read(&count) && cursor.Read(&value));
        EXPECT_EQ(count, std::stoul(line[3]));
        // Each track uses two case lines, one for each key list. With 10 lines, a track may start
        // at index 8 but not at 9.
        for (uint32_t t = 0; t < count && next + 2 <= cases.size(); ++t, ++decoded) {
            MdlTexAnimHeadPacked head;
            if (!cursor.Read(&head))
                break;
            EXPECT_EQ(Times(cursor, head.a), Numbers(cases[next++]));
            // The key values are not compared, but they must be passed to reach the next list of
            // times.
            EXPECT_TRUE(cursor.SkipItems(head.a, sizeof(MdlTexAnimKey)));
            EXPECT_EQ(Times(cursor, head.b), Numbers(cases[next++]));
            EXPECT_TRUE(cursor.SkipItems(head.b, sizeof(MdlTexAnimKey)));
        }
        RiffReleaseChunk(riff, MDL_CHUNK_ANIM_PACKED);
    }
    HandleClose(riff);
    return decoded;
}

TEST(MdlCatalogue, KeyTimesAndAnglesDecodeToTheGeneratorsValues) {
    const char * path = TestCaseFilePath("OV_MODEL_CASES");
    if (!path)
        GTEST_SKIP() << "run by tools/content/models.py --run";
    const std::vector<TestCase> cases = TestReadCases(path, {"model", "track", "times", "angles", "texanims"});
    size_t next = 0;
    // Each call consumes one line. The returned reference stays valid because cases is const and
    // never grows.
    auto expect = [&](const char * kind) -> const TestCase & {
        EXPECT_LT(next, cases.size());
        EXPECT_EQ(cases[next][0], kind);
        return cases[next++];
    };
    size_t models = 0, texAnims = 0;
    while (next < cases.size()) {
        // These lines must be caught before expect("model"), which would report them as the wrong
        // kind.
        if (cases[next][0] == "texanims") {
            texAnims += DecodeTexAnims(cases, next);
            continue;
        }
        const TestCase & model = expect("model");
        SCOPED_TRACE(model[1]);
        const std::vector<uint8_t> bytes = ReadFile(model[1]);
        HRiff riff = RiffOpen(RIFF_OPEN_BORROW, bytes.size(), bytes.data());
        ASSERT_NE(riff, nullptr);
        size_t size = 0;
        const void * chunk = RiffFindChunk(riff, MDL_CHUNK_ANIM_PACKED, &size);
        ASSERT_NE(chunk, nullptr);
        CMdlCursor cursor(chunk, size);
        MdlAnimHeaderPacked header;
        ASSERT_TRUE(cursor.Read(&header));
        EXPECT_EQ(header.version, MDL_FORMAT_VERSION);
        // The sections follow one another without offsets, so the size records, and the links when
        // their flag is set, have to be skipped to arrive at the bones.
        ASSERT_TRUE(cursor.SkipItems(header.sizeRecordCount, sizeof(MdlSizeRecord)));
        if (header.sections & MDL_ANIM_LINKS) {
            uint32_t links = 0;
            ASSERT_TRUE(cursor.Read(&links) && cursor.SkipItems(links, sizeof(MdlLinkLocation)));
        }
        ASSERT_TRUE(header.sections & MDL_ANIM_BONES);
        uint32_t trackCount = 0, value = 0;
        ASSERT_TRUE(cursor.Read(&trackCount) && cursor.Read(&value));
        EXPECT_EQ(trackCount, std::stoul(model[2]));
        for (uint32_t t = 0; t < trackCount; ++t) {
            SCOPED_TRACE(t);
            MdlBoneTrackHeadPacked head;
            ASSERT_TRUE(cursor.Read(&head));
            const std::vector<uint32_t> counts = Numbers(expect("track"));
            // The counts decide how far the following reads go, so a mismatch ends the test here.
            ASSERT_EQ(counts, (std::vector<uint32_t>{head.positionKeys, head.rotationKeys, head.scaleKeys}));
            EXPECT_EQ(Times(cursor, head.positionKeys), Numbers(expect("times")));
            ASSERT_TRUE(cursor.SkipItems(head.positionKeys, sizeof(MdlVec3)));
            EXPECT_EQ(Times(cursor, head.rotationKeys), Numbers(expect("times")));
            std::vector<uint32_t> angles;
            // Starts at zero for each track and carries over from key to key: each component is
            // expanded from its own value in the key before. Two rotation keys give six angles, in
            // the order of the three components.
            uint16_t previous[3] = {};
            for (uint32_t k = 0; k < head.rotationKeys; ++k) {
                for (uint16_t & component : previous) {
                    ASSERT_TRUE(ExpandSignedDeltaVLEToWord(cursor, &component, component));
                    angles.push_back(component);
                }
            }
            EXPECT_EQ(angles, Numbers(expect("angles")));
            EXPECT_EQ(Times(cursor, head.scaleKeys), Numbers(expect("times")));
            ASSERT_TRUE(cursor.SkipItems(head.scaleKeys, sizeof(MdlVec3)));
        }
        RiffReleaseChunk(riff, MDL_CHUNK_ANIM_PACKED);
        HandleClose(riff);
        ++models;
    }
    // Without these minimums a case file with few or no models would pass with next to nothing
    // compared.
    EXPECT_GE(models, 3u);
    EXPECT_GE(texAnims, 1u);
}

}  // namespace
