// Strings decoded from an archive of the content generator's string files (languages 0 and 3):
// the expected texts and the server-style encodings come from tools/text_strings.py.
#include "Const/Const.h"
#include "Support/TestCaseArchive.h"
#include "Support/TestCaseFile.h"
#include "TextStringFiles.h"

#include <chrono>
#include <thread>

namespace {

std::vector<uint16_t> HexWords(const std::string & field) {
    std::vector<uint16_t> words;
    if (field == "-")
        return words;
    for (size_t at = 0; at < field.size(); at += 5)
        words.push_back(uint16_t(std::stoul(field.substr(at, 4), nullptr, 16)));
    return words;
}

class TextStrings : public TextTest {
protected:
    static void SetUpTestSuite() { s_archive = TestOpenCaseArchive("OV_TEXT_STRINGS", "strings.dat"); }
    static void TearDownTestSuite() {
        TestCloseCaseArchive(s_archive);
        s_archive = nullptr;
    }
    void SetUp() override {
        if (!s_archive)
            GTEST_SKIP() << "runs from tools/text_strings.py";
        TextTest::SetUp();
        TextSetFileCallback(Fetch, TEXT_STRINGS_PER_FILE);
        for (uint32_t language : {0u, 3u})
            TextSetLanguageFiles(language, CONST_LANGUAGE_FILES, ConstGetLanguageFiles(language));
    }
    void TearDown() override {
        if (s_archive)
            TextTest::TearDown();
    }
    // Files present locally are asked for too; the downloader skips them.
    static void Fetch(uint32_t) {}
    static HArchive s_archive;
};

HArchive TextStrings::s_archive;

TEST_F(TextStrings, EveryRecordFormDecodesToTheGeneratorsText) {
    const auto cases = TestReadCases(TestCaseFilePath("OV_TEXT_STRINGS"), {"decode"});
    ASSERT_FALSE(cases.empty());
    for (const TestCase & c : cases) {
        SCOPED_TRACE(c[1] + " " + c[2] + " " + c[3]);
        TextSetLanguage(uint32_t(std::stoul(c[1])));
        std::vector<uint16_t> words = HexWords(c[4]);
        words.push_back(0);
        const std::vector<uint16_t> expected = HexWords(c[5]);
        // The archive reads a stream in the background: ticks poll until it is complete.
        g_textDelivered.clear();
        TextDecodeRequest(words.data(), TextDecodeKeep, 0);
        for (int i = 0; i < 500 && g_textDelivered.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            TextCacheTick(128);
        }
        ASSERT_EQ(g_textDelivered.size(), 1u);
        EXPECT_EQ(g_textDelivered[0].text, std::u16string(expected.begin(), expected.end()));
    }
}

} // namespace
