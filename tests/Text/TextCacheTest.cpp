// The string cache over string files in the test's folder: load pacing, dropping, bad records,
// fetches of missing files.
#include "Base/rtl/File.h"
#include "Const/Const.h"
#include "Text/TextCache.h"
#include "TextStringFiles.h"

namespace {

uint32_t g_clock;
std::vector<uint32_t> g_polls;
bool g_complete;

bool FakeComplete(HFile) {
    g_polls.push_back(g_clock);
    return g_complete;
}

class TextCache : public TextFilesTest {
protected:
    void SetUp() override {
        TextFilesTest::SetUp();
        g_clock = 0;
        g_polls.clear();
        g_complete = true;
        TextCacheSetCompleteCheck(FakeComplete);
    }
    void Tick(uint32_t ms) {
        g_clock += ms;
        TextCacheTick(ms);
    }
    // Loads file 0 of the language by decoding one of its strings.
    void Load(const std::map<uint32_t, std::string> & records, TextId id) {
        Put(LANGUAGE, 0, records);
        EXPECT_NE(TextDecodeNow(TextEncodeId(id)), u"<pending>");
    }
};

std::map<uint32_t, std::string> Strings(uint32_t count) {
    std::map<uint32_t, std::string> records;
    for (uint32_t id = 0; id < count; ++id)
        records[id] = TextPlainRecord(u"s");
    return records;
}

TEST_F(TextCache, FilesArePolledAtOnceThenEvery32MsThenEvery128Ms) {
    Put(LANGUAGE, 0, {{5, TextPlainRecord(u"five")}});
    g_complete = false;
    EXPECT_EQ(TextDecodeNow(TextEncodeId(5)), u"<pending>");
    while (g_clock < 1000)
        Tick(16);
    const std::vector<uint32_t> expected = {0, 16, 32, 64, 96, 128, 160, 192, 224, 256, 384, 512, 640, 768, 896};
    EXPECT_EQ(g_polls, expected);
    g_complete = true;
    while (g_textDelivered.empty() && g_clock < 2000)
        Tick(16);
    EXPECT_EQ(g_clock, 1024u);
    ASSERT_EQ(g_textDelivered.size(), 1u);
    EXPECT_EQ(g_textDelivered[0].text, u"five");
    // Served from the cache now: no file is touched.
    g_polls.clear();
    EXPECT_EQ(TextDecodeNow(TextEncodeId(5)), u"five");
    EXPECT_TRUE(g_polls.empty());
}

TEST_F(TextCache, AStringUnusedForAMinuteMayGo) {
    Load({{1, TextPlainRecord(u"one")}}, 1);
    EXPECT_EQ(TextCacheGetEntryCount(), 1u);
    Tick(60000);
    EXPECT_EQ(TextCacheGetEntryCount(), 1u);
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1)), u"one");  // a use: the minute starts again
    Tick(60000);
    EXPECT_EQ(TextCacheGetEntryCount(), 1u);
    Tick(1);
    EXPECT_EQ(TextCacheGetEntryCount(), 0u);
    // The file is read again for it.
    g_polls.clear();
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1)), u"one");
    EXPECT_EQ(g_polls.size(), 1u);
}

TEST_F(TextCache, DroppingFrees128EntriesATick) {
    Load(Strings(300), 0);
    EXPECT_EQ(TextCacheGetEntryCount(), 300u);
    Tick(60001);
    EXPECT_EQ(TextCacheGetEntryCount(), 172u);
    Tick(0);
    EXPECT_EQ(TextCacheGetEntryCount(), 44u);
    Tick(0);
    EXPECT_EQ(TextCacheGetEntryCount(), 0u);
}

TEST_F(TextCache, AWaitingEntryShieldsTheEntriesBehindIt) {
    // File 1 never arrives: its request waits at the head of the use order.
    EXPECT_EQ(TextDecodeNow(TextEncodeId(TEXT_STRINGS_PER_FILE)), u"<pending>");
    Load(Strings(10), 3);
    EXPECT_EQ(TextCacheGetEntryCount(), 11u);
    Tick(120000);
    EXPECT_EQ(TextCacheGetEntryCount(), 11u);
    TextDecodeCancel(TextDecodeKeep, 0);
    Tick(60001);
    EXPECT_EQ(TextCacheGetEntryCount(), 11u);  // cancelled, it still waits for its string
}

TEST_F(TextCache, ABadRecordEndsTheFileWithOneLogLine) {
    struct Case {
        const char * what;
        std::string  bad;
    };
    const Case cases[] = {
        {"bits 17", TextRawRecord(0, 17, "ab")},
        {"bits 0", TextRawRecord(0, 0, "ab")},
        {"size below 6", TextRawRecord(0, 16, "ab", -3)},
        {"size past the end", TextRawRecord(0, 16, "ab", 60000)},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Put(LANGUAGE, 0, {{1, TextPlainRecord(u"one")}, {3, c.bad}, {5, TextPlainRecord(u"five")}});
        CTextLogLines log;
        EXPECT_EQ(TextDecodeNow(TextEncodeId(1)), u"<pending>");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0], "Invalid text string file data at language 5 string 3");
        g_polls.clear();
        // Strings before the bad record stay; the file is not read again by itself.
        Tick(1000);
        EXPECT_TRUE(g_textDelivered.empty());
        EXPECT_EQ(g_polls.size(), 0u);
        EXPECT_EQ(TextCacheGetEntryCount(), 1u);
        // A request for a string after it queues the file again.
        EXPECT_EQ(TextDecodeNow(TextEncodeId(5), 1), u"<pending>");
        EXPECT_EQ(log.Lines().size(), 2u);
    }
}

TEST_F(TextCache, AnEmptyRecordIsServedAsAnEmptyText) {
    Load({{1, TextPlainRecord(u"one")}}, 1);
    EXPECT_EQ(TextDecodeNow(TextEncodeId(2)), u"");
}

// Archive files missing locally are asked for once per file entry, by archive file id.
TEST_F(TextCache, MissingArchiveFilesAreFetchedOncePerFile) {
    constexpr uint32_t FRENCH = 2;
    TextSetLanguageFiles(FRENCH, CONST_LANGUAGE_FILES, ConstGetLanguageFiles(FRENCH));
    TextSetLanguage(FRENCH);
    const uint32_t file1 = FileNameToId(ConstGetLanguageFiles(FRENCH)[1]);
    ASSERT_NE(file1, 0u);
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1024)), u"<pending>");
    for (int i = 0; i < 100; ++i)
        Tick(50);
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1025)), u"<pending>");
    EXPECT_EQ(s_fetched, std::vector<uint32_t>{file1});
    EXPECT_EQ(TextDecodeNow(TextEncodeId(0)), u"<pending>");
    EXPECT_EQ(s_fetched, (std::vector<uint32_t>{file1, FileNameToId(ConstGetLanguageFiles(FRENCH)[0])}));
    TextDecodeCancel(TextDecodeKeep, 0);
}

} // namespace
