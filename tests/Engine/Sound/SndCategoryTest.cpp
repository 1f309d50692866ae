/*
 * Checks how sound category names become keys, how category files are loaded, and how voice limits
 * follow from the loaded values. Some tests need nothing from outside, while the SndContent ones
 * read a case file whose rows give keys, file names and damaged files, and are skipped when no
 * path to it is set. The usual path is to load a file, set the voice scale, update the limits and
 * then read the categories back. AllCategories does that reading through a callback that fills one
 * shared map, so each call replaces what the map held before.
 */
#include "SndTestFixture.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Rand.h"
#include "Engine/Sound/SndCategory.h"
#include "Support/TestCaseFile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

// A snapshot taken during the walk, except that category is a borrowed pointer and shows the live
// object.
struct Limits {
    int32_t              min, max, limit;
    const CSndCategory * category;
};

// Every category by name, with its file limits and current limit.
std::map<std::string, Limits> s_seen;

// The callback has no context argument, so the result goes through s_seen. Two categories with the
// same name would share one entry, the later one winning.
void Visit(const CSndCategory & category, int32_t minSounds, int32_t maxSounds) {
    s_seen[category.GetName()] = {minSounds, maxSounds, category.GetVoiceLimit(), &category};
}

// Returns a copy, so an earlier result keeps its numbers when the limits change later. Clearing
// first drops names left from a previous walk.
std::map<std::string, Limits> AllCategories() {
    s_seen.clear();
    SndDevForEachCategory(Visit);
    return s_seen;
}

// The files sounds.py wrote, by their name in the case file.
std::map<std::string, std::wstring> CaseFiles(const std::vector<TestCase> & cases) {
    std::map<std::string, std::wstring> files;
    for (const TestCase & c : cases) {
        // The first field is the kind of row. A "file" row holds a short name and then a path,
        // widened character by character, which suits plain ASCII paths.
        if (c[0] == "file")
            files[c[1]] = std::wstring(c[2].begin(), c[2].end());
    }
    return files;
}

class SndContent : public SndTest {
protected:
    // The skip returns before the base SetUp runs and leaves m_cases empty, and TearDown relies on
    // that.
    void SetUp() override {
        const char * path = TestCaseFilePath("OV_SND_CASES");
        if (!path)
            GTEST_SKIP() << "run by tools/content/sounds.py --run";
        SndTest::SetUp();
        m_cases = TestReadCases(path, {"seed", "key", "file", "damaged"});
        m_files = CaseFiles(m_cases);
    }

    // GoogleTest calls TearDown even after a skip in SetUp, so the base is torn down only when
    // cases were read.
    void TearDown() override {
        if (!m_cases.empty())
            SndTest::TearDown();
    }

    std::vector<TestCase>               m_cases;
    std::map<std::string, std::wstring> m_files;
};

} // namespace

TEST(SndNameKey, KeysOfShortNames) {
    // The keys fit 0x30000000 plus each lowercase letter's value times 23 to the power of its
    // place, with a as 0 and j and k both 9. So "abc" adds 1 * 23 + 2 * 529 = 1081 = 0x439.
    // Capitals and the hyphen are skipped without taking a place, which makes "Music" equal
    // "usic", and an eighth letter changes nothing.
    const struct {
        const wchar_t * name;
        uint32_t        key;
    } cases[] = {
        {L"a", 0x30000000},      {L"b", 0x30000001},     {L"abc", 0x30000439},   {L"Music", 0x30007130},
        {L"usic", 0x30007130},   {L"mu-sic", 0x300A2B5B}, {L"music", 0x300A2B5B}, {L"jk", 0x300000D8},
        {L"kk", 0x300000D8},     {L"jj", 0x300000D8},    {L"ab", 0x30000017},    {L"ba", 0x30000001},
        {L"default", 0xD2FA8D3F}, {L"", 0x30000000},     {L"defaultx", 0xD2FA8D3F},
    };
    for (const auto & c : cases)
        EXPECT_EQ(SndNameKey(c.name), c.key) << std::hex << c.key;
    EXPECT_EQ(SndCategoryDefaultKey(), SndNameKey(L"default"));
    EXPECT_EQ(SndCategoryMusicKey(), SndNameKey(L"music"));
}

// With no file, an unknown key and the default key both reach the same category, whose name is
// empty. Its limit of 8 lies half way between 4 and 12.
TEST_F(SndTest, WithoutAFileLookupsGiveTheBuiltInLimits) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(0x2AC58, name);
    SndLoadCategories(name);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"2 Sound: Failed to load category init file 0x02ac58"});
    CSndCategory * found = SndCategoryFind(0x30001234);
    EXPECT_EQ(found, SndCategoryGet(SndCategoryDefaultKey()));
    const Limits limits = AllCategories().at("");
    EXPECT_EQ(limits.min, 4);
    EXPECT_EQ(limits.max, 12);
    EXPECT_EQ(limits.limit, 8);
    EXPECT_EQ(found->GetVolume(), 0);
}

TEST_F(SndTest, FileFlagsThatBreakSoundsAreDroppedWithALine) {
    // SoundType=-1 sets all 32 bits. Dropping 0xe0380040 leaves 0x1FC7FFBF, and reading the low
    // four bits, 15, as 0 leaves 0x1FC7FFB0. The 3DMode of 7 becomes 0 without a log line, and
    // [plain] passes unchanged.
    LoadCategories("[flagged]\nSoundType=-1\n3DMode=7\n[plain]\nSoundType=0x214\n3DMode=2\n");
    const CSndCategory * flagged = SndCategoryGet(SndNameKey(L"flagged"));
    EXPECT_EQ(flagged->GetSoundType(), 0x1FC7FFB0u);
    EXPECT_EQ(flagged->Get3DMode(), 0);
    EXPECT_EQ(SndCategoryGet(SndNameKey(L"plain"))->GetSoundType(), 0x214u);
    EXPECT_EQ(SndCategoryGet(SndNameKey(L"plain"))->Get3DMode(), 2);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "2 Sound: Category 'flagged' SoundType drops the flags 0xe0380040",
                              "2 Sound: Category 'flagged' SoundType volume category 15 read as 0",
                          }));
}

TEST_F(SndContent, PythonAndCppKeysAgree) {
    size_t keys = 0;
    for (const TestCase & c : m_cases) {
        if (c[0] == "seed")
            std::printf("seed %s\n", c[1].c_str());
        if (c[0] != "key")
            continue;
        ++keys;
        EXPECT_EQ(SndNameKey(TestParseHexText(c[1]).c_str()), std::stoul(c[2], nullptr, 16)) << c[1];
    }
    // Without the count, a case file that had no key rows would pass.
    EXPECT_EQ(keys, 10000u);
}

TEST_F(SndContent, TheGeneratorsFilesLoad) {
    SndLoadCategories(m_files.at("categories").c_str());
    EXPECT_TRUE(LogLines().empty());
    const auto all = AllCategories();
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(SndCategoryFind(SndCategoryMusicKey())->GetSoundType(), 3u);
    // The name tells the file's own default from the built-in one, which has an empty name. The
    // std::string makes this compare text and not pointers.
    EXPECT_EQ(SndCategoryFind(SndCategoryDefaultKey())->GetName(), std::string("default"));

    // A 9-letter section is skipped with its line, a 7-letter one loads.
    SndLoadCategories(m_files.at("names").c_str());
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"2 Sound: Category name 'longnames' is longer than seven characters"});
    EXPECT_EQ(SndCategoryFind(SndNameKey(L"weather"))->GetVolume(), -700);
    // The long name must not be cut to seven letters and loaded under that.
    EXPECT_EQ(AllCategories().count("longnam"), 0u);
}

TEST_F(SndContent, LimitsFollowTheVoiceScaleButNotByOne) {
    SndLoadCategories(m_files.at("limits").c_str());
    CSndCategory * spells = SndCategoryFind(SndNameKey(L"spells"));
    EXPECT_EQ(spells->GetVoiceLimit(), 8);
    // The steps fit a range of 4 to 8 and depend on their order, since a change of one voice is
    // ignored. Scale 0.8 gives 7.2, so 7, and the limit stays 8; 0.5 gives 6; 0.3 after 4 gives 5
    // and stays 4.
    const struct {
        float   scale;
        int32_t limit;
    } steps[] = {{0.8f, 8}, {0.5f, 6}, {0.6f, 6}, {0.0f, 4}, {0.3f, 4}, {1.0f, 8}};
    for (const auto & step : steps) {
        SndDevSetVoiceScale(step.scale);
        SndCategoryUpdateLimits();
        EXPECT_EQ(spells->GetVoiceLimit(), step.limit) << step.scale;
    }
    // A second file updates the category in place.
    SndLoadCategories(m_files.at("second").c_str());
    EXPECT_EQ(SndCategoryFind(SndNameKey(L"spells")), spells);
    EXPECT_EQ(spells->GetVolume(), -500);
    EXPECT_EQ(spells->GetVoiceLimit(), 2);
}

TEST_F(SndContent, OneSoloCategorySilencesTheOthers) {
    SndLoadCategories(m_files.at("categories").c_str());
    // Loaded on top of the first file, so the other categories still exist and must drop to a
    // limit of 0.
    SndLoadCategories(m_files.at("solo").c_str());
    SndDevSetVoiceScale(1.0f);
    SndCategoryUpdateLimits();
    for (const auto & [name, limits] : AllCategories())
        EXPECT_EQ(limits.limit, name == "spells" ? 8 : 0) << name;
}

TEST_F(SndContent, DamagedFilesNeverAssertAndKeepLimitsInRange) {
    RandMinStd random;
    // A fixed seed gives the same scales on each run, so a failure can be repeated.
    RandMinStdSeed(&random, 0x5EED);
    size_t files = 0;
    for (const TestCase & c : m_cases) {
        if (c[0] != "damaged")
            continue;
        ++files;
        SndLoadCategories(std::wstring(c[1].begin(), c[1].end()).c_str());
        SndDevSetVoiceScale(float(RandMinStdRange(&random, 0, 1000)) / 1000.0f);
        SndCategoryUpdateLimits();
        const auto all = AllCategories();
        const bool someSolo = SndDevSomeSolo();
        for (const auto & [name, limits] : all) {
            const CSndCategory * category = limits.category;
            // Mute wins over solo: a muted category gets 0 even if it is solo itself.
            if (category->GetMute() || (someSolo && !category->GetSolo())) {
                EXPECT_EQ(limits.limit, 0) << c[1] << " " << name;
                continue;
            }
            // A damaged file can give a minimum above the maximum, so the bounds are put in order
            // before the check.
            EXPECT_GE(limits.limit, std::min(limits.min, limits.max)) << c[1] << " " << name;
            EXPECT_LE(limits.limit, std::max(limits.min, limits.max)) << c[1] << " " << name;
        }
        // Frees the categories so that the next file starts without them. The pointers in all must
        // not be used after this.
        SndCategoryFreeAll();
        if (HasFailure())
            break;
    }
    EXPECT_EQ(files, 2000u);
}
