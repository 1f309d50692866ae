// Decode requests: completion in the request or in a later tick, nested strings, cancelling,
// the captured language, control characters; the language table.
#include "Os/OsLocale.h"
#include "Support/TestAssert.h"
#include "TextStringFiles.h"

#include <algorithm>

namespace {

class TextDecode : public TextFilesTest {};

// Waiting requests are served last added first: the second request's callback cancels the first's pair.
void CancelFirst(uintptr_t param, const wchar_t * text) {
    TextDecodeKeep(param, text);
    TextDecodeCancel(CancelFirst, 1);
}

const uint16_t * Nested(TextId outer, TextId middle, TextId inner) {
    return TextEncodeIdParams(outer, TEXT_PARAM_TEXT1, TextEncodeIdParams(middle, TEXT_PARAM_TEXT1,
                                                                          TextEncodeId(inner), 0), 0);
}

TEST_F(TextDecode, CachedStringsCompleteInsideTheRequest) {
    Put(LANGUAGE, 0, {{1, TextPlainRecord(u"one %num1% %str1%")}, {2, TextPlainRecord(u"two")}});
    const uint16_t * text = TextConcat(TextEncodeIdParams(1, TEXT_PARAM_NUM1, 1234567u, TEXT_PARAM_STR1, L"[x]", 0),
                                       TextEncodeId(2));
    // Language 5 groups digits with a point.
    EXPECT_EQ(TextDecodeNow(text), u"one 1.234.567 [x]two");
    // Its record went back at once: the caller gets none to hold on to.
    g_textDelivered.clear();
    EXPECT_EQ(TextDecodeRequest(TextEncodeId(2), TextDecodeKeep, 3), nullptr);
    ASSERT_EQ(g_textDelivered.size(), 1u);
    EXPECT_EQ(g_textDelivered[0].text, u"two");
    EXPECT_NE(TextDecodeRequest(TextEncodeId(TEXT_STRINGS_PER_FILE), TextDecodeKeep, 4), nullptr);
}

TEST_F(TextDecode, ANestedStringCompletesInTheTickThatLoadsItsInnermostFile) {
    Put(LANGUAGE, 0, {{1, TextPlainRecord(u"a(%str1%)")}, {2, TextPlainRecord(u"b(%str1%)")}});
    const TextId inner = TEXT_STRINGS_PER_FILE + 3;
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1)), u"a()");
    EXPECT_EQ(TextDecodeNow(TextEncodeId(2)), u"b()");
    EXPECT_EQ(TextDecodeNow(Nested(1, 2, inner)), u"<pending>");
    for (int i = 0; i < 10; ++i)
        TextCacheTick(16);
    EXPECT_TRUE(g_textDelivered.empty());
    // File 1 appears: the next poll loads it, and B and A follow from the cache in the same tick.
    Put(LANGUAGE, 1, {{3, TextPlainRecord(u"c")}});
    const uint32_t polls = s_polls;
    for (int i = 0; i < 20 && s_polls == polls; ++i) {
        EXPECT_TRUE(g_textDelivered.empty());
        TextCacheTick(16);
    }
    ASSERT_EQ(s_polls, polls + 1);
    ASSERT_EQ(g_textDelivered.size(), 1u);
    EXPECT_EQ(g_textDelivered[0].text, u"a(b(c))");
}

TEST_F(TextDecode, CancelledRequestsNeverCallBack) {
    Put(LANGUAGE, 0, {{1, TextPlainRecord(u"one")}});
    const TextId late = TEXT_STRINGS_PER_FILE;  // file 1 comes later
    struct Case {
        const char * what;
        uintptr_t    second;      // parameter of the second request
        bool         cancelEarly; // cancelled by the test before the tick that completes it
    };
    const Case cases[] = {
        {"the same pair, from inside the first callback", 1, false},
        {"another pair, from inside the first callback", 2, false},
        {"completing in the tick after its cancel", 2, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Name(LANGUAGE, 1));
        TearDown();
        SetUp();
        TextDecodeRequest(TextConcatId(TextEncodeId(1), late), CancelFirst, 1);
        TextDecodeRequest(TextConcatId(TextEncodeId(1), late), CancelFirst, c.second);
        if (c.cancelEarly)
            TextDecodeCancel(CancelFirst, c.second);
        Put(LANGUAGE, 1, {{0, TextPlainRecord(u"late")}});
        TextCacheTick(32);
        ASSERT_EQ(g_textDelivered.size(), 1u);
        EXPECT_EQ(g_textDelivered[0].param, c.cancelEarly ? 1u : c.second);
        EXPECT_EQ(g_textDelivered[0].text, u"onelate");
        // The records go back once: two requests at a time still get their own texts.
        g_textDelivered.clear();
        TextDecodeRequest(TextEncodeId(1), TextDecodeKeep, 7);
        TextDecodeRequest(TextEncodeId(late), TextDecodeKeep, 8);
        ASSERT_EQ(g_textDelivered.size(), 2u);
        EXPECT_EQ(g_textDelivered[0].text, u"one");
        EXPECT_EQ(g_textDelivered[1].text, u"late");
    }
}

TEST_F(TextDecode, RequestsKeepTheLanguageTheyWereMadeIn) {
    Put(OTHER_LANGUAGE, 0, {{1, TextPlainRecord(u"sechs")}});
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1), 1), u"<pending>");
    TextSetLanguage(OTHER_LANGUAGE);
    EXPECT_EQ(TextGetLanguage(), OTHER_LANGUAGE);
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1), 2), u"sechs");
    g_textDelivered.clear();
    Put(LANGUAGE, 0, {{1, TextPlainRecord(u"five")}});
    TextCacheTick(16);
    ASSERT_EQ(g_textDelivered.size(), 1u);
    EXPECT_EQ(g_textDelivered[0].param, 1u);
    EXPECT_EQ(g_textDelivered[0].text, u"five");
}

// Units 1-9 (which would end the literal run) are shown as 0x1a.
TEST_F(TextDecode, ControlCharactersEmptyTheTextWithALog) {
    Put(LANGUAGE, 0, {{1, TextPlainRecord(u"a\x01" u"b")}, {2, TextPlainRecord(u"line\nbreak")},
                      {3, TextPlainRecord(u"abcdefghi\x1f")}});
    CTextLogLines log;
    EXPECT_EQ(TextDecodeNow(TextEncodeId(2)), u"line\nbreak");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(TextDecodeNow(TextEncodeId(1)), u"");
    EXPECT_EQ(TextDecodeNow(TextEncodeId(3)), u"");
    const std::vector<std::string> expected = {
        "Invalid string:", "0061 001a 0062 ", "",
        "Invalid string:", "0061 0062 0063 0064 0065 0066 0067 0068 ", "0069 001f ", "",
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(TextDecode, MisuseAsserts) {
    const uint16_t separatorFirst[] = {TEXT_SEPARATOR, 0x105, 0};
    EXPECT_ASSERTS(TextDecodeRequest(separatorFirst, TextDecodeKeep, 0));
    EXPECT_ASSERTS(TextSetLanguage(TEXT_LANGUAGES));
    EXPECT_ASSERTS(TextSetPlayerGender(2));
    // Language 4 has no files installed here; id 2048 lies past language 5's two files.
    TextSetLanguage(4);
    EXPECT_ASSERTS(TextDecodeRequest(TextEncodeId(1), TextDecodeKeep, 0));
    TextSetLanguage(LANGUAGE);
    EXPECT_ASSERTS(TextDecodeRequest(TextEncodeId(2 * TEXT_STRINGS_PER_FILE), TextDecodeKeep, 0));
}

TEST(Lang, Tables) {
    const struct {
        uint32_t language;
        TextId   name, name2;
        bool     supported;
    } cases[] = {
        {0, 2563, 57796, true},   {1, 2564, 57797, true},   {2, 2565, 57798, true},   {3, 2566, 57799, true},
        {4, 2567, 57800, true},   {5, 2568, 57801, true},   {6, 2569, 57802, false},  {7, 2570, 57803, true},
        {8, 57795, 57804, false}, {9, 44179, 57805, false}, {10, 58781, 58782, false}, {17, 2572, 57806, false},
        {11, TEXT_ID_NONE, TEXT_ID_NONE, false}, {16, TEXT_ID_NONE, TEXT_ID_NONE, false},
        {18, TEXT_ID_NONE, TEXT_ID_NONE, false},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(LangGetNameText(c.language), c.name);
        EXPECT_EQ(LangGetNameText2(c.language), c.name2);
        EXPECT_EQ(LangIsSupported(c.language), c.supported);
        // The table above: languages 0-5 and 7 are the supported ones.
        const uint32_t user = OsGetUserLanguage();
        const bool userSupported = user <= 5 || user == 7;
        EXPECT_EQ(LangGetDefault(c.language), c.supported ? c.language : userSupported ? user : 0);
    }
    LangBuildList();
    ASSERT_EQ(LangGetCount(), 12u);
    std::vector<uint32_t> list;
    for (uint32_t i = 0; i < LangGetCount(); ++i)
        list.push_back(LangGetValue(i));
    const uint32_t user = OsGetUserLanguage();
    EXPECT_EQ(list[0], user <= 10 || user == 17 ? user : 0);
    std::vector<uint32_t> rest(list.begin() + 1, list.end());
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}));
    EXPECT_ASSERTS(LangGetValue(12));
}

} // namespace
