// The composite data file: loading through the archive, refusals of ids the file does not hold,
// and the preload manifests.
#include "AgentView/Composite/Cps.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/File.h"
#include "Support/TestAssert.h"
#include "Support/TestDefaultArchive.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::string;
using Ids = std::vector<uint32_t>;

// Appends the value low byte first; each cast to char keeps the lowest eight bits. 0x12345678
// becomes 78 56 34 12.
void Put32(Bytes & out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

// No races, then the records: each a header and the fields its mask names.
Bytes RecordsOnly(const std::vector<Ids> & records) {
    // The one zero byte is the race count, so no lists stand before the records. The words are not
    // checked against the masks, which lets a test leave out a field that its header announces.
    Bytes out(1, '\0');
    for (const Ids & words : records)
        for (uint32_t word : words)
            Put32(out, word);
    return out;
}

// Packs a record header: kind from bit 22, profession from bit 18, one presence bit for each field
// from bit 0. Header(3, 1, 0x1) is 0xC40001. The parts are not masked, so a profession above 15
// would run into the kind.
constexpr uint32_t Header(uint32_t kind, uint32_t profession, uint32_t presence, uint32_t flags = 0) {
    return kind << 22 | profession << 18 | flags | presence;
}

bool Parse(const Bytes & bytes) {
    return CpsDataParse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Gives the loading test a temporary archive. The other tests parse blocks in memory and need no
// fixture.
class CpsDataArchive : public ::testing::Test {
protected:
    // The parsed tables are global and outlive the test; parsing an empty block drops what the
    // archive file put there.
    void TearDown() override { CpsDataParse(nullptr, 0); }

    CTestDefaultArchive m_archive{"cpsdata"};
};

// Takes CpsLoadData through its three results in turn: no file, a good file, and a file cut short.
// It returns null on success and the reason otherwise.
TEST_F(CpsDataArchive, LoadsMissingAndCorruptFilesWithTheirReasons) {
    CTestLogLines log;
    EXPECT_STREQ(CpsLoadData(), "Failed to open composite data file");
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind from position 0 finds the text at the very start or not at all, so this compares a
    // prefix and leaves the rest of the line open.
    EXPECT_EQ(log.Lines()[0].rfind("Composite data file 0x0033ea cannot be opened", 0), 0u) << log.Lines()[0];

    // Record 1 announces one field and has it. The count below is 2 because the empty record 0 is
    // counted as well.
    m_archive.Put(CPS_DATA_FILE, RecordsOnly({{0}, {Header(14, 2, 0x1), 900}}));
    EXPECT_EQ(CpsLoadData(), nullptr);
    uint32_t count = 0;
    CpsDataGetRecords(&count);
    EXPECT_EQ(count, 2u);

    // A header whose field is missing: the file goes from the archive, the tables are empty.
    m_archive.Put(CPS_DATA_FILE, RecordsOnly({{0}, {Header(14, 2, 0x3), 900}}));
    // The mask 0x3 announces two fields but one follows, so the parse runs out of data. The
    // damaged file is removed, and the two records of the good load are gone too.
    EXPECT_STREQ(CpsLoadData(), "Failed to parse composite data file (corrupt)");
    EXPECT_FALSE(FileArchiveExists(nullptr, CPS_DATA_FILE, 0));
    CpsDataGetRecords(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(log.Lines().back(), "Composite data file 0x0033ea is corrupt: removed from the archive");
}

// Ids outside the file get a null, false or zero answer and do not assert; a buffer that is too
// short or a field number out of range does.
TEST(CpsData, IdsTheFileDoesNotHoldAreRefusedWithAWarning) {
    // Two records exist, so 1 is the one id that can be asked for: 0 is refused although it is
    // stored, and 2 is past the end.
    ASSERT_TRUE(Parse(RecordsOnly({{0}, {Header(3, 1, 0x1), 40}})));
    CTestLogLines log;
    EXPECT_EQ(CpsDataGetRecord(0), nullptr);
    EXPECT_EQ(CpsDataGetRecord(2), nullptr);
    EXPECT_NE(CpsDataGetRecord(1), nullptr);
    wchar_t name[FILE_NAME_CHARS] = {1};
    EXPECT_FALSE(CpsDataFileName(0, name, FILE_NAME_CHARS));
    EXPECT_FALSE(CpsDataFileName(0x80000001u, name, FILE_NAME_CHARS));
    EXPECT_EQ(CpsDataCheckFileId(0x80000000u), 0u);
    EXPECT_EQ(CpsDataCheckFileId(0), 0u);
    EXPECT_EQ(CpsDataCheckFileId(7), 0u);
    // Seven calls were refused above but six lines came, so a refusal does not always bring a line
    // of its own.
    EXPECT_EQ(log.Lines().size(), 6u);
    ASSERT_TRUE(CpsDataFileName(13290, name, FILE_NAME_CHARS));
    wchar_t want[FILE_NAME_CHARS];
    FileIdToName(13290, want);
    EXPECT_EQ(std::wstring(name), std::wstring(want));
    EXPECT_ASSERTS(CpsDataFileName(13290, name, FILE_NAME_CHARS - 1));
    EXPECT_ASSERTS(CpsDataIsTextureField(CPS_FIELDS));
    // The queries give their "none" answers without a line.
    EXPECT_EQ(CpsDataGetSlot(0), CPS_SLOT_NONE);
    EXPECT_EQ(CpsDataGetSlot(5), CPS_SLOT_NONE);
    // Record 1 was given kind 3, and that is the slot number it answers with.
    EXPECT_EQ(CpsDataGetSlot(1), 3u);
    EXPECT_EQ(CpsDataIsItem(5), 0u);
    // The arguments are id, profession and kind. The record has profession 1 and kind 3; a
    // different profession or an id past the end both give 0.
    EXPECT_EQ(CpsDataHasKindAndProfession(1, 1, 3), 1u);
    EXPECT_EQ(CpsDataHasKindAndProfession(1, 2, 3), 0u);
    EXPECT_EQ(CpsDataHasKindAndProfession(9, 1, 3), 0u);
    EXPECT_EQ(log.Lines().size(), 6u);
}

// Compares the two manifests over the same records. The full one takes the low version of each
// texture, the next file id, while the one for asked ids takes the ids as they stand. Neither
// removes duplicates.
TEST(CpsData, TheManifestsTakeEveryFieldOnceInFieldOrder) {
    ASSERT_TRUE(Parse(RecordsOnly({{0},
                                   {Header(15, 0, 0x7FF), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                   {Header(3, 0, 0x402), 30, 31},
                                   {Header(16, 0, 0x1, CPS_HEADER_DEVELOPMENT), 99}})));
    Ids all;
    CpsPreloadAllComposites(&all);
    // Record 1 holds 1 to 11 in fields 0 to 10. Fields 1 to 4 and 6 to 9 are textures and go up by
    // one, so 2 becomes 3; fields 0, 5 and 10 stay. The double 6 is texture 5 raised plus the
    // plain 6 of field 5. Record 2 turns 30 into 31 beside its own 31, and the development record
    // 3 is left out.
    EXPECT_EQ(all, (Ids{1, 3, 4, 5, 6, 6, 8, 9, 10, 11, 11, 31, 31}));
    CTestLogLines log(true);
    const uint32_t asked[] = {2, 1, 2, 3, 8};
    // Starts with an entry of its own to show that the manifest is added to and not replaced.
    Ids exact{77};
    CpsPreloadComposites(5, asked, &exact);
    // Composite 2 is asked for twice and appears twice, with a warning each time. Record 3 is
    // skipped without a line, and 8 lies beyond the four records.
    EXPECT_EQ(exact, (Ids{77, 30, 31, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 30, 31}));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"1 Non-item composite 2 requested for manifest",
                                                     "1 Non-item composite 2 requested for manifest",
                                                     "2 Composite 8 has no record (4 records)"}));
    EXPECT_ASSERTS(CpsPreloadComposites(1, nullptr, &exact));
    EXPECT_ASSERTS(CpsPreloadComposites(0, nullptr, nullptr));
}

TEST(CpsData, ListsNamingCompositesBeyondTheRecordsAreRefused) {
    // One race; profession 0, list 3 names composite 2 of two records.
    Bytes bytes(1, '\1');
    // Lists lie by profession and then by list number, so n is profession * CPS_LISTS + list and 3
    // means profession 0, list 3. Each is a 16-bit length and that many 16-bit ids; the others are
    // written with length 0.
    for (uint32_t n = 0; n < CPS_PROFESSIONS * CPS_LISTS; ++n) {
        const bool named = n == 3;
        bytes += char(named), bytes += '\0';
        if (named)
            bytes += '\2', bytes += '\0';
    }
    Put32(bytes, 0);
    Put32(bytes, Header(3, 0, 0));
    // The parse accepts the bad id; it is the lookup below that refuses it, with a line and a
    // count set back from 9 to 0.
    ASSERT_TRUE(Parse(bytes));
    CTestLogLines log;
    uint32_t count = 9;
    EXPECT_EQ(CpsDataGetList(3, 0, 0, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(CpsDataGetList(3, 0, 11, &count), nullptr);
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_ASSERTS(CpsDataGetList(CPS_LISTS, 0, 0, &count));
    EXPECT_ASSERTS(CpsDataGetList(3, 0, 0, nullptr));
}

} // namespace
