/*
 * Checks how a command line becomes flags and texts, through the ordinary parser and a separate
 * one for development options. Both leave their results in state that outlasts the call, so the
 * fixture resets them before and after each test. A test that parses a second line has to reset in
 * between, because the ordinary parser ignores further lines until then.
 */
#include "App/MainArgs.h"
#include "App/MainDev.h"
#include "Support/TestAssert.h"

#include <string>

namespace {

class MainArgsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainArgReset();
        MainDevReset();
    }
    void TearDown() override {
        MainArgReset();
        MainDevReset();
    }
};

} // namespace

TEST_F(MainArgsTest, ExitInEverySpelling) {
    for (const wchar_t * line : {L"Ov.exe -exit", L"Ov.exe -EXIT", L"Ov.exe /exit", L"\"C:\\Program Files\\Ov.exe\" /Exit",
                                 L"Ov.exe -exit+"}) {
        // Without this reset the flag set by the first spelling would stay, and the later ones
        // would pass unread.
        MainArgReset();
        MainArgParse(line);
        EXPECT_EQ(MainArgGetFlag(MAIN_ARG_EXIT), 1u) << std::wstring(line).size();
    }
    MainArgReset();
    // A trailing minus switches the flag off, where a plus sets it like the bare option.
    MainArgParse(L"Ov.exe -exit-");
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_EXIT), 0u);
    MainArgReset();
    MainArgParse(L"-exit");  // the first word is the program itself
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_EXIT), 0u);
}

TEST_F(MainArgsTest, ValuesAndUnknownOptions) {
    // A value may follow a space, an equals sign or a colon, and quotes keep its spaces. The
    // unknown option and its stray word don't stop the options after them from being read.
    MainArgParse(L"Ov.exe -fps 30 -email=a@b.c -character \"Long Name Here\" -unknown x /password:pw -nosound");
    EXPECT_STREQ(MainArgGetString(MAIN_ARG_EMAIL), L"a@b.c");
    EXPECT_STREQ(MainArgGetString(MAIN_ARG_CHARACTER), L"Long Name Here");
    EXPECT_STREQ(MainArgGetString(MAIN_ARG_PASSWORD), L"pw");
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_NOSOUND), 1u);
    EXPECT_STREQ(MainArgGetString(MAIN_ARG_PLAYBACK_PATH), L"");
    // Parsing happens once.
    MainArgParse(L"Ov.exe -exit");
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_EXIT), 0u);
}

TEST_F(MainArgsTest, LongTextsAreCut) {
    std::wstring line = L"Ov.exe -email " + std::wstring(300, L'e');
    MainArgParse(line.c_str());
    // Of the 300 letters the first 259 are kept.
    EXPECT_EQ(std::wstring(MainArgGetString(MAIN_ARG_EMAIL)), std::wstring(259, L'e'));
    // Each getter asserts on an index outside its own range, here the flag count and the index
    // just below the first text.
    EXPECT_ASSERTS(MainArgGetFlag(MAIN_ARG_FLAGS));
    EXPECT_ASSERTS(MainArgGetString(MAIN_ARG_STRINGS_FIRST - 1));
}

TEST_F(MainArgsTest, DevelopmentOptionsFillTheUnnamedParameters) {
    const wchar_t * line = L"Ov.exe -exit -devquitframes 120 -devrecord rec.log -devlocal /devplayback=\"a b.log\" "
                           L"-devnodownload";
    MainArgParse(line);
    // Both parsers read the same line, and the development values come back through the ordinary
    // getters.
    MainDevParse(line);
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_EXIT), 1u);
    EXPECT_EQ(MainDevQuitFrames(), 120u);
    EXPECT_STREQ(MainArgGetString(MAIN_ARG_RECORD_PATH), L"rec.log");
    EXPECT_STREQ(MainArgGetString(MAIN_ARG_PLAYBACK_PATH), L"a b.log");
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_LOCAL_SERVERS), 1u);
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_DOWNLOADS_OFF), 1u);
    // The named table does not know them.
    MainArgReset();
    // Only the ordinary parser runs this time, so the flag stays 0.
    MainArgParse(L"Ov.exe -devlocal");
    EXPECT_EQ(MainArgGetFlag(MAIN_ARG_LOCAL_SERVERS), 0u);
}
