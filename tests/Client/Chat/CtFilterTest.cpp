// The chat filter: the player's "ChatFilter.ini" in a documents folder of the test's own, read on
// a substitute clock.
#include "Base/rtl/Time.h"
#include "Client/Chat/CtFilter.h"
#include "Client/Chat/CtInternal.h"
#include "Const/ConstFilterChat.h"
#include "Os/OsPath.h"
#include "../../Const/ConstFilterWords.h"
#include "Support/TestContext.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// UTF-16LE with its byte-order mark, as the profile reader wants it.
std::string Utf16(const std::wstring & text) {
    std::string bytes = "\xff\xfe";
    for (wchar_t c : text) {
        bytes += char(c & 0xff);
        bytes += char(c >> 8);
    }
    return bytes;
}

class CtFilterTest : public testing::Test {
protected:
    CtFilterTest() : m_documents("ctfilter"), m_file(m_documents.Folder() / L"ChatFilter.ini") {
        CtDevSetDocumentsFolder(m_documents.Folder().wstring().c_str());
        TimeSetThreadClock(0xFFFFF000u, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        CtFilterTestReset();
    }
    ~CtFilterTest() override {
        CtFilterTestReset();
        CtDevSetDocumentsFolder(nullptr);
        TimeUseRealClock();
    }
    void Write(const std::string & bytes) {
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good());
    }
    void WriteLines(const std::wstring & keys) { Write(Utf16(L"[ChatFilter]\r\n" + keys)); }
    // The text after filtering at the level, "<suppressed>" when a list emptied it.
    std::wstring Apply(const std::wstring & text, uint32_t level = 0) {
        std::wstring buffer = text;
        const uint32_t result = CtFilterApply(level, buffer.data());
        buffer.resize(wcslen(buffer.c_str()));
        EXPECT_EQ(result != 0, buffer.empty()) << "result " << result;
        return result ? L"<suppressed>" : buffer;
    }

    CTestPropContext m_context;
    CTestFolder      m_documents;
    fs::path         m_file;
};

TEST_F(CtFilterTest, PhrasesAreCensoredOrSuppressed) {
    WriteLines(L"dusk=\r\n"
               L"Moth=Suppress,Word\r\n"
               L"ember=SUPPRESS\r\n"
               L"gloom=censor,word\r\n"
               L"ash=Shout\r\n"
               L"\"--\"=Suppress\r\n"
               L"elk=Censor,Anywhere\r\n");
    struct Case {
        const wchar_t * text;
        const wchar_t * want;
    };
    const Case cases[] = {
        {L"at Dusk and dusk", L"at ---- and dusk"},  // the first occurrence only
        {L"dusklamp", L"----lamp"},                  // anywhere: inside a word too
        {L"a moth flies", L"<suppressed>"},
        {L"mothball", L"mothball"},                  // a whole word only
        {L"\"MOTH\".", L"<suppressed>"},
        {L"embers glow", L"<suppressed>"},
        {L"gloomy gloom", L"gloomy gloom"},          // the first occurrence is no word: none sought after
        {L"the gloom; near", L"the -----; near"},
        {L"ash and ashes", L"ash and ashes"},         // an unknown action has no effect
        {L"a -- b", L"a -- b"},                       // a phrase of boundary characters is skipped
        {L"Elkhound", L"---hound"},
    };
    for (const Case & c : cases)
        EXPECT_EQ(Apply(c.text), c.want) << std::string(c.text, c.text + wcslen(c.text));
}

TEST_F(CtFilterTest, TheFileIsReadAgainOnlyWhenItGrew) {
    EXPECT_EQ(Apply(L"fern"), L"fern");  // no file yet: every call looks
    WriteLines(L"fern=\r\n");
    EXPECT_EQ(Apply(L"fern"), L"----");
    // Same size, other words: no change, even after a second.
    WriteLines(L"moss=\r\n");
    TimeAdvanceThreadClock(1500);
    EXPECT_EQ(Apply(L"fern moss"), L"---- moss");
    // Grown: within a second, not before.
    WriteLines(L"moss=\r\nreed=Suppress\r\n");
    EXPECT_EQ(Apply(L"fern moss"), L"---- moss");
    TimeAdvanceThreadClock(999);
    EXPECT_EQ(Apply(L"fern moss"), L"---- moss");
    TimeAdvanceThreadClock(1);
    EXPECT_EQ(Apply(L"fern moss"), L"fern ----");
    EXPECT_EQ(Apply(L"tall reed"), L"<suppressed>");
    // Gone: the lists stay.
    fs::remove(m_file);
    TimeAdvanceThreadClock(5000);
    EXPECT_EQ(Apply(L"moss"), L"----");
}

TEST_F(CtFilterTest, DamagedFilesFailCleanly) {
    // No byte-order mark: nothing loaded.
    Write("[ChatFilter]\r\nfern=\r\n");
    EXPECT_EQ(Apply(L"fern"), L"fern");
    // A huge key and a huge value.
    WriteLines(std::wstring(70000, L'k') + L"=Suppress\r\nfern=" + std::wstring(70000, L'v') + L"\r\n");
    EXPECT_EQ(Apply(L"fern"), L"fern");
    // Whatever the reader made of the huge key, a long line passes through whole or not at all.
    const std::wstring huge = Apply(std::wstring(70000, L'k') + L"!");
    EXPECT_TRUE(huge == L"<suppressed>" || huge.size() == 70001u) << huge.size();
    // Half a character at the end and stray brackets.
    Write(Utf16(L"[ChatFilter\r\n[ChatFilter]\r\n=x\r\nmoss\r\n") + "\x41");
    TimeAdvanceThreadClock(1000);
    Apply(L"moss");
}

TEST_F(CtFilterTest, TheBuiltInFilterRunsAtItsLevel) {
    // Without a file the built-in filter alone acts; level 0 leaves the text.
    const std::wstring word = ConstFilterListedWord();
    ASSERT_FALSE(word.empty());
    const std::wstring text = L"say " + word + L" now";
    EXPECT_EQ(Apply(text, 0), text);
    std::wstring expected = text;
    ConstFilterChatText(expected.data(), 3);
    EXPECT_NE(expected, text);
    EXPECT_EQ(Apply(text, 3), expected);
}

} // namespace
