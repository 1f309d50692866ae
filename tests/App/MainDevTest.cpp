#include "App/MainDev.h"
#include "AgentView/AvTrigger.h"
#include "App/MainSlots.h"
#include "App/Param.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeAddr.h"
#include "Os/OsCmd.h"
#include "Os/OsPath.h"
#include "Os/OsSignature.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class MainDevTest : public ::testing::Test {
protected:
    void TearDown() override {
        OsCmdSetLineForTest(nullptr);
        ParamTestReset();
        MainDevReset();
    }
    void Parse(const wchar_t line[]) {
        OsCmdSetLineForTest(line);
        ParamTestReset();
        MainDevReset();
        MainDevParse();
        ParamParse();
    }
};

} // namespace

TEST_F(MainDevTest, DevelopmentOptionsFillTheUnnamedSlots) {
    Parse(L"Ov.exe -email a@b.c -nosound -devquitframes 120 -devrecord rec.log -devlocal /devplayback \"a b.log\" "
          L"-devnodownload");
    EXPECT_STREQ(ParamGetString(PARAM_EMAIL), L"a@b.c");
    EXPECT_EQ(ParamGetFlag(PARAM_NOSOUND), 1u);
    EXPECT_EQ(MainDevQuitFrames(), 120u);
    EXPECT_STREQ(ParamGetString(MAIN_SLOT_RECORD_PATH), L"rec.log");
    EXPECT_STREQ(ParamGetString(MAIN_SLOT_PLAYBACK_PATH), L"a b.log");
    EXPECT_EQ(ParamGetFlag(MAIN_SLOT_LOCAL_SERVERS), 1u);
    EXPECT_EQ(ParamGetFlag(MAIN_SLOT_DOWNLOADS_OFF), 1u);
    EXPECT_FALSE(MainDevInputScript());
    EXPECT_FALSE(MainDevDrawnCursor());
    EXPECT_EQ(MainDevModelOverlay(), 0u);
    Parse(L"Ov.exe -nosound -devinput -devdrawncursor -devmodeloverlay 4 -devmodel 123");
    EXPECT_TRUE(MainDevInputScript());
    EXPECT_TRUE(MainDevDrawnCursor());
    EXPECT_EQ(MainDevModel(), 123u);
    EXPECT_EQ(MainDevModelOverlay(), 4u);
}

TEST_F(MainDevTest, CompositeSpecsGiveTheWordAndTheArmourPieces) {
    using Items = std::vector<std::array<uint32_t, 3>>;
    struct Case {
        const wchar_t * line;
        bool            given;
        uint32_t        appearance;
        Items           items;
    } const cases[] = {
        {L"Ov.exe -nosound", false, 0, {}},
        {L"Ov.exe -devcomposite 0x301000", true, 0x301000, {}},
        {L"Ov.exe -devcomposite 12,40,41:7,42:0x20:3", true, 12, {{40, 0, 0}, {41, 7, 0}, {42, 0x20, 3}}},
        // The items stop at the first entry that is none.
        {L"Ov.exe -devcomposite 5,40,x,41", true, 5, {{40, 0, 0}}},
        {L"Ov.exe -devcomposite 5,0,41", true, 5, {}},
        {L"Ov.exe -devcomposite none", false, 0, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        Parse(c.line);
        EXPECT_EQ(MainDevComposite().given, c.given);
        EXPECT_EQ(MainDevComposite().appearance, c.appearance);
        EXPECT_EQ(MainDevComposite().items, c.items);
    }
}

// A travel takes the client port: a port in the option is refused rather than silently dropped.
TEST_F(MainDevTest, GameServersAreAnAddressWithoutAPort) {
    struct Case {
        const wchar_t * line;
        const wchar_t * address;  // as written back; null: none
    } const cases[] = {
        {L"Ov.exe -nosound", nullptr},
        {L"Ov.exe -devgame 127.0.0.41", L"127.0.0.41"},
        {L"Ov.exe -devgame 127.0.0.1:6113", nullptr},
        {L"Ov.exe -devgame game.example.invalid", nullptr},
        {L"Ov.exe -devgame 127.0.0.1:70000", nullptr},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        Parse(c.line);
        const NetAddress * server = MainDevGame();
        ASSERT_EQ(server != nullptr, c.address != nullptr);
        if (!server)
            continue;
        wchar_t text[32];
        ExeAddrToString(server, text, std::size(text), EXE_ADDR_FORMAT_IP);
        EXPECT_STREQ(text, c.address);
    }
}

// Timed shots count the agent-view clock from the start of the frame of the first call whose line
// begins with the text (the call comes after the frame's clock update here), each shot once, named
// after the shot file, the run asked to end after the last; a list that is not text@seconds
// ascending is refused.
TEST_F(MainDevTest, TimedShotsFollowTheFirstMatchingCall) {
    Parse(L"Ov.exe -devquitframes 90 -devshot a.tga -devshotafter AvStreakCreate@0.25,0.5");
    EvtTestSetManualScheduling(true);
    EvtTestResetQuit();
    AvTriggersReset();
    std::vector<std::wstring> shots;
    for (int frame = 1; frame <= 8; ++frame) {
        AvTriggersUpdate(0.1);
        MainDevShotAfterSee("AvCharPlaySlot(11, 41, 7)");
        if (frame == 2 || frame == 5)
            MainDevShotAfterSee("AvStreakCreate(1, 0.500000)");
        std::wstring path;
        if (MainDevShotAfterDue(&path))
            shots.push_back(std::to_wstring(frame) + L" " + path + (EvtTestQuitRequested() ? L" quit" : L""));
    }
    EvtTestResetQuit();
    EvtTestSetManualScheduling(false);
    EXPECT_EQ(shots, (std::vector<std::wstring>{L"4 a-1.tga", L"6 a-2.tga quit"}));
    for (const wchar_t * spec : {L"AvStreakCreate", L"@0.5", L"x@", L"x@0.5,0.25", L"x@-1", L"x@0.5;", L"x@0.5,"})
        EXPECT_FALSE(MainDevShotAfterSet(spec)) << testing::PrintToString(std::wstring(spec));
    EXPECT_TRUE(MainDevShotAfterSet(L"a@b@0,0,2.5"));
}

// The named options' parse reads past development options; those after a fault in a response
// file are lost with the named ones.
TEST_F(MainDevTest, DevelopmentOptionsMayStandAnywhere) {
    Parse(L"Ov.exe -devnodownload -devtrace t.txt -nosound -bogus -mute");
    EXPECT_EQ(ParamGetFlag(MAIN_SLOT_DOWNLOADS_OFF), 1u);
    EXPECT_EQ(ParamGetFlag(PARAM_NOSOUND), 1u);
    EXPECT_EQ(ParamGetFlag(PARAM_MUTE), 0u);
    Parse(L"Ov.exe -devquitframes 7 @missing.rsp -devnodownload -nosound");
    EXPECT_EQ(MainDevQuitFrames(), 7u);
    EXPECT_EQ(ParamGetFlag(MAIN_SLOT_DOWNLOADS_OFF), 0u);
    EXPECT_EQ(ParamGetFlag(PARAM_NOSOUND), 0u);
}

TEST_F(MainDevTest, NamedOptionsAloneLeaveTheUnnamedSlotsEmpty) {
    Parse(L"Ov.exe /EXIT -fps 30");
    EXPECT_EQ(ParamGetFlag(PARAM_EXIT), 1u);
    EXPECT_EQ(ParamGetNumber(PARAM_FPS), 30u);
    EXPECT_EQ(MainDevQuitFrames(), 0u);
    EXPECT_EQ(ParamGetFlag(MAIN_SLOT_LOCAL_SERVERS), 0u);
    EXPECT_STREQ(ParamGetString(MAIN_SLOT_RECORD_PATH), L"");
}

// This test program is unsigned: an unsigned file (itself) loads only with -devunsigned.
TEST_F(MainDevTest, DevUnsignedLetsTheUnsignedProgramLoadUnsignedFiles) {
    wchar_t own[OS_PATH_CHARS];
    ASSERT_TRUE(PathGetExeFile(own, OS_PATH_CHARS));
    Parse(L"Ov.exe -nosound");
    EXPECT_FALSE(OsSignatureMayLoad(own));
    Parse(L"Ov.exe -nosound -devunsigned");
    OsSignatureResult result{};
    EXPECT_TRUE(OsSignatureMayLoad(own, &result));
    EXPECT_EQ(result, OS_SIGNATURE_UNSIGNED);
    MainDevReset();
    EXPECT_FALSE(OsSignatureMayLoad(own));
}

// A log text with breaks (an alert's paragraphs) stays one terminal line.
TEST_F(MainDevTest, TerminalLinesJoinTheBreaksOfALogText) {
    const struct {
        const char * text;
        const char * line;
    } cases[] = {
        {"plain", "plain"},
        {"The password is wrong.\n\n[13:0:0:0] (error 013)", "The password is wrong. [13:0:0:0] (error 013)"},
        {"one\r\ntwo \nthree", "one two three"},
        {"\nleading and trailing\r\n", "leading and trailing"},
        {"\n\n", ""},
    };
    for (const auto & c : cases) {
        std::string text = c.text;
        EXPECT_EQ(MainDevJoinLines(text.data()), std::strlen(c.line)) << c.text;
        EXPECT_STREQ(text.c_str(), c.line);
    }
}
