// Animation files combined into a model when it is bloated: the sorted table, which files are
// left out and why, cycles, depth and list limits, and the names an archive model may give.
#include "Engine/Model/MdlBloatFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using MdlAnimFiles = CMdlBloatFixture;

// A small description of one animation file that Image turns into a container. The default track
// count and signatures agree between any two of these, so files combine unless a test changes a
// field on purpose.
struct AnimFile {
    std::vector<MdlSequencePacked>            sequences;
    std::vector<std::pair<uint32_t, uint8_t>> events;
    std::vector<std::wstring>                 names;  // its own animation files
    uint32_t                                  tracks = 1;
    uint32_t                                  modelSignature = 0x51, visSignature = 0x52;
};

// Builds the container bytes for stream 0. The packed animation chunk is always there, while the
// name-list chunk is added only for a non-empty list, so a file that names nothing carries no list
// at all.
MdlBytes Image(const AnimFile & f) {
    MdlTestAnim anim;
    anim.sequences = f.sequences;
    anim.events = f.events;
    anim.tracks.resize(f.tracks);
    anim.modelSignature = f.modelSignature;
    anim.visSignature = f.visSignature;
    MdlTestChunks chunks = {{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)}};
    if (!f.names.empty())
        chunks.push_back({MDL_CHUNK_ANIM_FILES, MdlPackNames(f.names)});
    return MdlPackContainer(2, chunks);
}

// Folds id and source into one number, so a single vector comparison checks the order, the ids and
// which file won. Sequence 7 reads as 70 from the model itself and as 71 from the first combined
// file. The digits stay readable while source numbers are below 10.
std::vector<uint32_t> Ids(const MdlAnimRead & a) {
    std::vector<uint32_t> out;
    for (const MdlSequence & s : a.file.sequences)
        out.push_back(s.id * 10 + s.sourceFile);
    return out;
}

// Reads a count followed by zero-terminated 16-bit names. A name is added only when its terminator
// is met, so the count check also fails if the last name is cut short.
std::vector<std::wstring> Names4008(const MdlBytes & chunk) {
    std::vector<std::wstring> out;
    CMdlCursor in(chunk.data(), chunk.size());
    uint32_t count = 0;
    in.Read(&count);
    std::wstring name;
    uint16_t c;
    while (in.Read(&c)) {
        if (c)
            name += wchar_t(c);
        else
            out.push_back(std::exchange(name, {}));
    }
    EXPECT_EQ(count, out.size());
    return out;
}

// Sequences sorted by id; of equal ids the earliest file's; events follow their sequences.
TEST_F(MdlAnimFiles, CombinedTable) {
    // Both files hold sequence 7. In the first row the model has it too and wins as source 0; in
    // the second the model lacks it, so file 1 beats file 2 and the entry becomes 71.
    const struct {
        std::vector<MdlSequencePacked> model;
        std::vector<uint32_t>          ids;  // id × 10 + source file
    } cases[] = {
        {{MdlTestSequence(7, 0, 1), MdlTestSequence(9)}, {70, 90, 111, 122, 132}},
        {{MdlTestSequence(9)}, {71, 90, 111, 122, 132}},
    };
    // The files have to be in the archive before the model is stored, because the combining
    // happens while the model is bloated.
    Store(0x801, Image({{MdlTestSequence(7, 0, 1), MdlTestSequence(11)}, {{100, 1}}}));
    Store(0x802, Image({{MdlTestSequence(7), MdlTestSequence(12), MdlTestSequence(13, 0, 2)}, {{5, 2}, {6, 3}}}));
    uint32_t id = 0x810;
    for (const auto & c : cases) {
        ++id;
        AnimFile model{c.model, {{1, 9}}, {Name(0x801), Name(0x802)}};
        CTestLogLines log;
        ASSERT_TRUE(Store(id, Image(model)));
        EXPECT_TRUE(log.Lines().empty());
        const MdlAnimRead a = Anim(id);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(Ids(a), c.ids);
        EXPECT_EQ(Names4008(Chunk(id, MDL_CHUNK_ANIM_FILE_NAMES)), (std::vector<std::wstring>{Name(0x801), Name(0x802)}));
        // Sequence 13 comes last and brings both events of the second file, so its range must
        // start at time 5 and its second event must be of kind 3. This shows that event ranges are
        // moved to their new place in the combined table.
        const MdlSequence & last = a.file.sequences.back();
        EXPECT_EQ(a.file.eventTimes[last.firstEvent], 5u);
        EXPECT_EQ(last.endEvent - last.firstEvent, 2);
        EXPECT_EQ(a.file.eventKinds[last.firstEvent + 1], 3);
        EXPECT_EQ(a.file.sequences[0].endEvent - a.file.sequences[0].firstEvent, 1);
    }
}

// Files left out log why and the skip line; the others still combine.
TEST_F(MdlAnimFiles, FilesLeftOut) {
    const std::string skip = "failed to combine skeleton ";
    AnimFile good{{MdlTestSequence(21)}};
    // Each copy differs from the good file in one respect only, so the logged reason can come from
    // nothing else.
    AnimFile tracks = good, signature = good, vis = good, zero = good;
    tracks.tracks = 2;
    signature.modelSignature = 0x99;
    vis.visSignature = 0x99;
    zero.sequences = {MdlTestSequence(0)};
    const struct {
        AnimFile                 file;
        std::vector<std::string> lines;
    } cases[] = {
        {tracks, {"MdlBloat: Animation counts differ"}},
        {signature, {"MdlBloat: Model signatures differ"}},
        {vis, {"MdlBloat: Vis signatures differ"}},
        {zero, {"PartialSkeleton decomp error", "MdlBloat: Parse error"}},
    };
    uint32_t id = 0x900;
    Store(0x8ff, Image(good));
    for (const auto & c : cases) {
        // The result is not checked, since the file with sequence id 0 is not expected to bloat by
        // itself. The log capture opens after this call, so it holds only what the model's own
        // bloating writes.
        Store(++id, Image(c.file));
        CTestLogLines log;
        ASSERT_TRUE(Store(id + 0x80, Image({{MdlTestSequence(3)}, {}, {Name(id), Name(0x8ff)}})));
        std::vector<std::string> lines = c.lines;
        lines.push_back(skip + "0x000" + Hex(id));
        EXPECT_EQ(log.Lines(), lines);
        // The good file is second in the model's list but gets source number 1, giving 211. A file
        // left out uses up no number, which keeps the numbers in step with the stored name list
        // checked next.
        EXPECT_EQ(Ids(Anim(id + 0x80)), (std::vector<uint32_t>{30, 211}));
        EXPECT_EQ(Names4008(Chunk(id + 0x80, MDL_CHUNK_ANIM_FILE_NAMES)), std::vector<std::wstring>{Name(0x8ff)});
    }
    // A missing file, and names an archive model may not give: no 4008 at all.
    CTestLogLines log;
    // The store still succeeds when every name fails: the model keeps its own sequence 3 as source
    // 0. The refused names appear in the log exactly as the model gave them.
    ASSERT_TRUE(Store(0x9f0, Image({{MdlTestSequence(3)}, {}, {Name(0x9ee), L"C:\\art\\walk.mdl", L"\\\\host\\share\\a.mdl", L"walk.mdl"}})));
    const std::vector<std::string> lines = {
        "MdlBloat: unable to find anim file 0x9ee", "MdlBloat: Parse error", skip + "0x0009ee",
        "MdlBloat: unable to find anim file C:\\art\\walk.mdl", skip + "C:\\art\\walk.mdl",
        "MdlBloat: unable to find anim file \\\\host\\share\\a.mdl", skip + "\\\\host\\share\\a.mdl",
        "MdlBloat: unable to find anim file walk.mdl", skip + "walk.mdl"};
    EXPECT_EQ(log.Lines(), lines);
    EXPECT_EQ(Ids(Anim(0x9f0)), std::vector<uint32_t>{30});
    EXPECT_TRUE(Chunk(0x9f0, MDL_CHUNK_ANIM_FILE_NAMES).empty());
}

// Files naming each other or themselves, or the model, end with the skip line.
TEST_F(MdlAnimFiles, CyclesEndWithTheSkipLine) {
    // When this one is stored 0xA02 does not exist yet, so the setup logs lines of its own; the
    // capture starts after both files are in.
    Store(0xA01, Image({{MdlTestSequence(31)}, {}, {Name(0xA02), Name(0xA01)}}));
    Store(0xA02, Image({{MdlTestSequence(32)}, {}, {Name(0xA01), Name(0xA10)}}));
    CTestLogLines log;
    ASSERT_TRUE(Store(0xA10, Image({{MdlTestSequence(3)}, {}, {Name(0xA01)}})));
    // Stored before the model named them back, the files combined each other once: their own
    // 4001 tables hold both. The model gathers 0xA01, then 0xA02 through it.
    EXPECT_EQ(Ids(Anim(0xA10)), (std::vector<uint32_t>{30, 311, 322}));
    // The lines follow the depth-first walk. 0xA01 leads to 0xA02, which names 0xA01 again and
    // then the model 0xA10, both refused; back in 0xA01, its second name is 0xA01 itself, refused
    // as well.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"failed to combine skeleton 0x000a01",
                                                      "failed to combine skeleton 0x000a10",
                                                      "failed to combine skeleton 0x000a01"}));
}

// At most 16 levels of files naming files; at most 256 list entries.
TEST_F(MdlAnimFiles, DepthAndCountLimits) {
    // A chain of 20 files, 0xB01 to 0xB14, each naming the next one, which is not stored yet at
    // that moment.
    for (uint32_t i = 0; i < 20; ++i)
        Store(0xB01 + i, Image({{MdlTestSequence(100 + i)}, {}, {Name(0xB02 + i)}}));
    {
        CTestLogLines log;
        ASSERT_TRUE(Store(0xB80, Image({{MdlTestSequence(3)}, {}, {Name(0xB01)}})));
        // 0xB01 to 0xB10 are the 16 permitted levels and give one sequence each, plus the model's
        // own. The 17th file, 0xB11, gets the only skip line, and the walk goes no deeper.
        EXPECT_EQ(Anim(0xB80).file.sequences.size(), 1u + MDL_ANIM_MAX_DEPTH);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"failed to combine skeleton 0x000b11"});
    }

    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < 260; ++i) {
        const MdlBytes image = Image({{MdlTestSequence(1000 + i)}});
        PutStream(0xC00 + i, 0, image);
        Bloat(0xC00 + i, image);
        names.push_back(Name(0xC00 + i));
    }
    CTestLogLines many;
    ASSERT_TRUE(Store(0xE00, Image({{MdlTestSequence(3)}, {}, names})));
    // The model takes one of the 256 places, so 255 of the 260 files fit. The five left over share
    // a single log line.
    EXPECT_EQ(Anim(0xE00).file.sequences.size(), MDL_ANIM_MAX_SOURCES);
    EXPECT_EQ(many.Lines(), std::vector<std::string>{"Model (0x000e00): more than 255 animation files, the rest are left out"});
}

// The combined event table stops at 255 events; a model sequence of id 0 fails the chunk.
TEST_F(MdlAnimFiles, EventLimitAndModelIdZero) {
    std::vector<std::pair<uint32_t, uint8_t>> events(200, {1, 1});
    Store(0xF01, Image({{MdlTestSequence(40, 0, 200)}, events}));
    // Sequence 41 covers 100 of the events, and 200 + 100 would pass 255. It therefore keeps none
    // instead of a part of them, and its range ends where it starts.
    Store(0xF02, Image({{MdlTestSequence(41, 0, 100), MdlTestSequence(42)}, events}));
    {
    CTestLogLines log;
    ASSERT_TRUE(Store(0xF10, Image({{MdlTestSequence(3)}, {}, {Name(0xF01), Name(0xF02)}})));
    const MdlAnimRead a = Anim(0xF10);
    ASSERT_EQ(a.file.sequences.size(), 4u);
    EXPECT_EQ(a.file.sequences[1].endEvent - a.file.sequences[1].firstEvent, 200);
    EXPECT_EQ(a.file.sequences[2].endEvent, a.file.sequences[2].firstEvent);
    EXPECT_EQ(a.file.eventTimes.size(), 200u);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Model (0x000f10): more than 255 combined events, later sequences keep none"});
    }

    CTestLogLines failed;
    // In a combined file a sequence id of 0 costs only that file, but in the model it fails the
    // whole chunk, so neither the animation table nor the name list is written.
    EXPECT_FALSE(Store(0xF11, Image({{MdlTestSequence(0)}, {}, {Name(0xF01)}})));
    EXPECT_TRUE(Chunk(0xF11, MDL_CHUNK_ANIM).empty());
    EXPECT_TRUE(Chunk(0xF11, MDL_CHUNK_ANIM_FILE_NAMES).empty());
    ASSERT_EQ(failed.Lines().size(), 2u) << ::testing::PrintToString(failed.Lines());
    // rfind with position 0 tests for a prefix, so the rest of the line may vary. The second line
    // is only counted.
    EXPECT_EQ(failed.Lines()[0].rfind("Model Decomp failed on '0x000f11' chunk 3001", 0), 0u);
}

}  // namespace
