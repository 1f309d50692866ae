#include "App/Alert.h"
#include "App/Inst.h"
#include "App/Main.h"
#include "App/MainSlots.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "App/PrApiState.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Const/Const.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/Model.h"
#include "Exe/ExeTls.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Events/Evt.h"
#include "Support/GameMsgDriver.h"
#include "Net/Game/Download/Dn.h"
#include "Os/OsReg.h"
#include "Support/TestAssert.h"
#include "Support/TestDefaultArchive.h"
#include "Support/TestLog.h"
#include "Text/TextContext.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The neighbour stand-ins record their calls as level-0 log lines.
std::vector<std::string> g_calls;

void Collect(uint32_t level, const wchar_t text[]) {
    if (level != 0)
        return;
    std::string line;
    for (const wchar_t * p = text; *p; ++p)
        line += char(*p);
    // The frames' cursor traces its mode, the UI its steps, the root its buttons' places, the
    // login frame and panel their frames; no neighbour call.
    for (const char * trace :
         {"FrCursor:", "trace ui ", "UiRoot: ", "ActFrLogin: ", "ActCtlLogin: ", "ActLogin: ", "ActDlgLogin: "})
        if (line.rfind(trace, 0) == 0)
            return;
    // The UI gets pointers that vary from run to run.
    for (const char * name : {"UiInitialize", "FrInitialize"})
        if (line.rfind(name, 0) == 0)
            line = name;
    g_calls.push_back(line);
}

// An agent kind that reports its events as neighbour calls.
void OnAgentEvent(const AgEvent * event) {
    LogPrintA(0, "agent %u event %u", event->agent, event->type);
}

void AgentFactory(AgentId, uint32_t, uint32_t, AgKindEventFn * callback, void ** record) {
    *callback = OnAgentEvent;
    *record = nullptr;
}

// The graphics back end of these tests: takes every command but offers no display mode, or
// refuses every one.
bool g_refuseDevice;
DdiResult TestBackEnd(uint32_t, uint32_t, const void * buffer) {
    if (g_refuseDevice)
        return DDI_FAILED;
    return static_cast<const DdiCommand *>(buffer)->type == DDI_CMD_ENUM_DISPLAY_MODE ? DDI_RANGE : DDI_OK;
}

uint64_t g_startFileTime;
void Trace(const EvtContext *, uint32_t type, uint32_t, const void * data) {
    if (type == EVT_START)
        std::memcpy(&g_startFileTime, data, sizeof(g_startFileTime));
}

class MainAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InIsInitialized())
            MainInitInstaller();  // as start-up does before any context runs
        EvtTestSetManualScheduling(true);
        EvtTestResetQuit();
        ParamTestReset();
        PrefTestReset();
        g_calls.clear();
        g_refuseDevice = false;
        // The preferences' defaults ask the graphics back end: the test's, not whatever display
        // the machine has.
        GrDdiSetTestBackEnd(DDI_BACKEND_DX9, TestBackEnd);
        PrefLoad();
        // No file servers here: the downloader stays off (-devnodownload). The archive holds a
        // composite data file without races or records.
        DnEnable(false);
        m_archive.Put(CPS_DATA_FILE, std::string(1, '\0'));
        SndDevSetCallTrace(true);
        LogAddHandler(Collect);
        EvtDevSetTraceHook(Trace);
        // Nobody answers a dialog here.
        AlertTestSetAnswer([](const char[], const char[], uint32_t) { return 1; });
    }
    void TearDown() override {
        DnEnable(true);
        AlertTestSetAnswer(nullptr);
        EvtDevSetTraceHook(nullptr);
        LogRemoveHandler(Collect);
        SndDevSetCallTrace(false);
        GrDdiSetTestBackEnd(DDI_BACKEND_DX9, nullptr);
        PrefTestReset();
        ParamTestReset();
        EvtTestResetQuit();
    }

    // Creates the application context with a start record and runs its start event.
    EvtContext * Start(const wchar_t password[] = L"") {
        ParamSetString(PARAM_PASSWORD, password);
        MainStartParams params;
        MainCliFillStartParams(&params);
        EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, MainAppStart,
                                                sizeof(params), &params, nullptr, nullptr, nullptr);
        m_now = context->lastTickMs;
        EXPECT_EQ(Tick(context), 1);
        return context;
    }

    int Tick(EvtContext * context) {
        int keep = EvtContextTick(context, ++m_now);
        PropSetContext(nullptr);
        return keep;
    }

    void Quit(EvtContext * context) {
        PropSetContext(context->prop);
        EvtEndCurrentContext();
        PropSetContext(nullptr);
        EXPECT_EQ(Tick(context), 0);
    }

    uint32_t            m_now = 0;
    CTestDefaultArchive m_archive{"mainapp"};
};

} // namespace

TEST_F(MainAppTest, StartAndQuitBringTheNeighboursUpAndDownInOrder) {
    EvtContext * context = Start();
    const std::vector<std::string> start = {
        "UiInitialize",
        // The UI context first of all.
        "GmPersonInit()",
        "GmHelpGuideInit()",
        "AtnContextCreate()",
        "GuildContextCreate()",
        "ObContextCreate()",
        "FrInitialize",
        // The start record's graphics settings: the defaults for the test back end's adapter,
        // which reports no capabilities.
        "MapSetGraphicsPref(1, 0)",
        "MapSetGraphicsPref(2, 1)",
        "MapSetGraphicsPref(3, 0)",
        "MapApplyTerrainPrefs()",
        "GmCamSetFovDeg(75)",
        "GmCamSetRotateSpeed(1)",
        "AvShadowSetLevel(1)",
        "SndLoadCategories(0x102af57)",
        "SndLoadReverbs(0x102af56)",
        "SndInitialize(0)",
        "UiCreateRoot()",
        "DnStatEnable(1)",
    };
    EXPECT_EQ(g_calls, start);
    EXPECT_EQ(ModelGetKeepCache(), 1u);
    // The text system holds the constant tables' secured-string mask.
    PropSetContext(context->prop);
    EXPECT_EQ(TextGetContext()->secureCount, 100298u);
    EXPECT_EQ(TextGetContext()->secureWords, ConstGetSecureStringMask());
    // An agent in the application's model, to see when the agents go.
    AgRegisterKind(1, AgentFactory);
    const AgCreateInfo agent = {7, 0, 1, 0};
    AgAgentInit(AG_CLOCK_AUTH, &agent);
    AgAgentInit(AG_CLOCK_DISPLAY, &agent);
    AgAdvanceTime(0);
    PropSetContext(nullptr);
    g_calls.clear();
    Quit(context);
    const std::vector<std::string> quit = {
        // No map was loaded: the agent view never started; the quit removes the agents after the UI.
        "UiShutdown()", "AtnContextDestroy()", "GuildContextDestroy()", "GmHelpGuideDestroy()",
        "ObContextDestroy()", "GmPersonDestroyAll()", "agent 7 event 1", "SndShutdown()",
    };
    EXPECT_EQ(g_calls, quit);
}

namespace {

constexpr uint32_t GROUND_ITEM = 16;
constexpr AgentId GROUND_AGENT = 30;

// A game session as the servers bring it: the connection layer's travel answer (application
// message 30) starts it, then the game server's load notice of the generator's map (`mapFile`), an
// item and its agent on the ground inside the map.
void EnterSessionWithAnItemOnTheGround(EvtContext * context, uint32_t * now, uint32_t mapFile) {
#pragma pack(push, 1)
    struct TravelAnswer {
        uint32_t result, value, map;
        uint8_t  descriptor[24];
        uint32_t valueE, guild, valueF;
    } answer = {0, 1, 5, {}, 0, 0, 0};
#pragma pack(pop)
    static_assert(sizeof(TravelAnswer) == 48);
    ASSERT_EQ(EvtPost(context, 0, 30, sizeof answer, &answer), 1);
    EvtContextTick(context, ++*now);
    PropSetContext(context->prop);
    {
        CGameMsgDriver server(false);
        const std::vector<uint8_t> messages[] = {
            GmdCat({GmdU16(410), GmdU32(mapFile), GmdF32(3000), GmdF32(2000), GmdU16(0), GmdU8(0), GmdU8(0),
                    std::vector<uint8_t>(8, 0)}),
            GmdCat({GmdU16(354), GmdU32(GROUND_ITEM), GmdU32(1000), GmdU8(9), GmdU8(0), GmdU16(0), GmdU16(0), GmdU8(0),
                    GmdU32(0), GmdU32(0)}),
            GmdAgentCreate(GROUND_AGENT, GROUND_ITEM, 4, 2500, 1800),
        };
        for (const std::vector<uint8_t> & message : messages)
            EXPECT_EQ(server.Feed(message), 1);
    }
    EXPECT_TRUE(MsCliIsMapFlag1());
    EXPECT_TRUE(AgIsAgentPresent(GROUND_AGENT));
    PropSetContext(nullptr);
}

} // namespace

// The quit sequence ends the session (every client's reset) before the agents go: the item's
// agent leaves with the session, before its item.
TEST_F(MainAppTest, QuitWithAnItemOnTheGround) {
    EvtContext * context = Start();
    EnterSessionWithAnItemOnTheGround(context, &m_now, m_archive.PutGeneratedMap(OV_CONTENT_ROOT));
    Quit(context);
}

// A dropped game connection (application message 31) ends the session: the item's agent goes
// with it, and the next session and the quit find nothing stale.
TEST_F(MainAppTest, DroppedConnectionWithAnItemOnTheGround) {
    EvtContext * context = Start();
    EnterSessionWithAnItemOnTheGround(context, &m_now, m_archive.PutGeneratedMap(OV_CONTENT_ROOT));
    const uint32_t reason = 1;
    ASSERT_EQ(EvtPost(context, 0, 31, sizeof reason, &reason), 1);
    EXPECT_EQ(Tick(context), 1);
    PropSetContext(context->prop);
    EXPECT_FALSE(MsCliIsMapFlag1());
    EXPECT_FALSE(AgIsAgentPresent(GROUND_AGENT));
    PropSetContext(nullptr);
    EnterSessionWithAnItemOnTheGround(context, &m_now, m_archive.PutGeneratedMap(OV_CONTENT_ROOT));
    Quit(context);
}

// A game session's start empties the communication client's sent-line memory before chat starts.
TEST_F(MainAppTest, TheSessionStartForgetsTheLinesSentBefore) {
    EvtContext * context = Start();
    PropSetContext(context->prop);
    CommCliSendChat(L"an earlier line", 0);
    ASSERT_NE(CommCliDevHistory(0), nullptr);
    const UiRootWords session{1, 0};
    FrBroadcastMessage(UI_MSG_GAME_SESSION, &session, 0);
    EXPECT_EQ(CommCliDevHistory(0), nullptr);
    PropSetContext(nullptr);
    Quit(context);
}

TEST_F(MainAppTest, QuitSavesPreferencesAndHandsWaitingChangesOver) {
    EvtContext * context = Start();
    PropSetContext(context->prop);
    PrefSetNumber(20, 1);             // local
    PrefSetNumber(0, 1);              // account
    PrefSetWindowVisible(93, true);   // character
    PropSetContext(nullptr);
    g_calls.clear();
    Quit(context);
    ASSERT_GE(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].rfind("GcUploadPrefs(", 0), 0u) << g_calls[0];
    EXPECT_EQ(g_calls[1].rfind("CharCliSendPropRequest75(", 0), 0u) << g_calls[1];
    EXPECT_EQ(g_calls[2], "UiShutdown()");
    // The local group was written (and, with no archive here, failed): nothing waits any more.
    for (const IPrApi::GroupSave & save : IPrApi::Get().save)
        EXPECT_FALSE(save.changed);
}

// Seeds worked out by hand from the file time's halves and the container hash.
TEST(MainSeed, KnownAnswers) {
    const struct {
        uint64_t fileTime;
        uint32_t seedA, seedB;
    } cases[] = {
        {0x01DB4E2F5C3A1234ull, 0x57AE1013u, 0x7001B5C6u},
        {0x0123456789ABCDEFull, 0xCB6C7011u, 0xD8408B4Fu},
        {0x0000000000000001ull, 0x3532CE8Fu, 0x3532CE8Fu},
    };
    auto * gen = static_cast<RandGen *>(PropGetSlot(0));
    for (const auto & c : cases) {
        MainSeedRandom(c.fileTime);
        EXPECT_EQ(gen->seedA, c.seedA) << std::hex << c.fileTime;
        EXPECT_EQ(gen->seedB, c.seedB) << std::hex << c.fileTime;
    }
    RandGenSeed(gen, 0, 0);
}

TEST_F(MainAppTest, RandomGeneratorIsSeededFromTheStartTime) {
    EvtContext * context = Start();
    MainSeedRandom(g_startFileTime);  // outside any context: the default generator
    auto * standard = static_cast<RandGen *>(PropGetSlot(0));
    const RandGen expected = *standard;
    RandGenSeed(standard, 0, 0);
    PropSetContext(context->prop);
    const auto * gen = static_cast<const RandGen *>(PropGetSlot(0));
    EXPECT_EQ(gen->seedA, expected.seedA);
    EXPECT_EQ(gen->seedB, expected.seedB);
    PropSetContext(nullptr);
    Quit(context);
}

TEST_F(MainAppTest, FirstSoundOptionDecides) {
    struct Case {
        std::vector<uint32_t> flags;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{}, {}},
        {{PARAM_NOSOUND, PARAM_MUTE, PARAM_DSOUND}, {"SndSetDeviceKind(4)"}},
        {{PARAM_MUTE, PARAM_SNDASIO}, {"SndSetDeviceKind(3)"}},
        {{PARAM_DSOUND, PARAM_SNDFASTBUF}, {"SndSetDeviceKind(2)"}},
        {{PARAM_NOSOUND, PARAM_SNDASIO}, {"SndSetDeviceKind(4)"}},
        {{PARAM_SNDASIO, PARAM_SNDWINMM}, {"SndVarSet(0x30027bea, 1)", "SndSetDeviceKind(1)"}},
        {{PARAM_SNDWINMM}, {"SndVarSet(0x30311cd0, 1)", "SndSetDeviceKind(1)"}},
        {{PARAM_SNDFASTBUF}, {"SndVarSet(0x636fff0f, 1)"}},
    };
    for (const Case & c : cases) {
        ParamTestReset();
        for (uint32_t flag : c.flags)
            ParamSetFlag(flag, 1);
        g_calls.clear();
        EvtContext * context = Start();
        std::vector<std::string> sound;
        for (const std::string & call : g_calls)
            if (call.rfind("SndSetDeviceKind", 0) == 0 || call.rfind("SndVarSet", 0) == 0)
                sound.push_back(call);
        EXPECT_EQ(sound, c.calls) << c.flags.size();
        Quit(context);
        EvtTestResetQuit();
    }
}

TEST_F(MainAppTest, LodFullForcesDetailAfterTheRootFrame) {
    ParamSetFlag(PARAM_LODFULL, 1);
    const int32_t detail = ModelGetHighDetail(), fading = ModelGetFadingSuspended();
    EvtContext * context = Start();
    ASSERT_GE(g_calls.size(), 2u);
    // The root turns the download display on as it is created, last of the start.
    EXPECT_EQ(g_calls[g_calls.size() - 2], "UiCreateRoot()");
    EXPECT_EQ(g_calls.back(), "DnStatEnable(1)");
    EXPECT_EQ(ModelGetHighDetail(), detail + 1);
    EXPECT_EQ(ModelGetFadingSuspended(), fading + 1);
    Quit(context);
}

TEST_F(MainAppTest, StartRecordIsKeptUntilTheLoginWipesThePassword) {
    EvtContext * context = Start(L"pw123");
    EXPECT_STREQ(MainGetStartRecord()->password, L"pw123");
    MainClearStartPassword();
    for (wchar_t c : MainGetStartRecord()->password)
        ASSERT_EQ(c, 0);
    Quit(context);
}

TEST_F(MainAppTest, StartRecordTextsEndWithinTheirFields) {
    // A start record read from an event log need not terminate its texts.
    MainStartParams params;
    std::memset(&params, 0x41, sizeof(params));
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, MainAppStart, sizeof(params),
                                            &params, nullptr, nullptr, nullptr);
    m_now = context->lastTickMs;
    EXPECT_EQ(Tick(context), 1);
    const MainStartParams * kept = MainGetStartRecord();
    EXPECT_EQ(std::wcslen(kept->email), MAIN_START_TEXT_CHARS - 1);
    // The pre-game screen took the password for the command line's login and wiped it.
    EXPECT_EQ(std::wcslen(kept->password), 0u);
    EXPECT_EQ(std::wcslen(kept->characterName), MAIN_START_NAME_CHARS - 1);
    Quit(context);
}

// Start-up puts the preference's territory in place of an impossible registered one.
TEST_F(MainAppTest, StartReplacesAnImpossibleRegisteredTerritory) {
    OsRegKey key = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
    OsRegSetString(key, L"Path", L"C:\\Game\\Ov.exe");  // an installation, whose values are written
    OsRegCloseKey(key);
    InSetTerritory(9);
    ASSERT_EQ(InGetTerritory(), 9);
    PrefStoreValue(PREF_VALUE_TERRITORY, 4, false);
    EvtContext * context = Start();
    const int32_t after = InGetTerritory();
    Quit(context);
    OsRegDeleteKey(OsRegCurrentUser(), InGetProductKey());
    EXPECT_EQ(after, 4);
}

TEST_F(MainAppTest, ActivationChangesTheSoundPresetOnce) {
    EvtContext * context = Start();
    PropSetContext(context->prop);
    MainSetActive(0);
    g_calls.clear();
    MainSetActive(1);
    MainSetActive(7);
    MainSetActive(0);
    MainSetActive(0);
    // Without a full-screen device the application-activation event changes nothing.
    const uint32_t one = 1;
    MainOnActivateEvent(nullptr, &one);
    PropSetContext(nullptr);
    std::vector<std::string> presets;
    for (const std::string & call : g_calls)
        if (call.rfind("SndSetAppActive", 0) == 0)
            presets.push_back(call);
    EXPECT_EQ(presets, (std::vector<std::string>{"SndSetAppActive(1)", "SndSetAppActive(0)"}));
    Quit(context);
}

TEST_F(MainAppTest, StartUpEndsWhenNoGraphicsDeviceCanBeMade) {
    g_refuseDevice = true;
    std::vector<std::string> errors;
    static std::vector<std::string> * s_errors;
    s_errors = &errors;
    const LogHandler collectErrors = [](uint32_t level, const wchar_t text[]) {
        if (level == LOG_LEVEL_ERROR)
            s_errors->push_back(std::string(text, text + std::wcslen(text)));
    };
    LogAddHandler(collectErrors);
    EvtContext * context = Start();
    LogRemoveHandler(collectErrors);
    const std::vector<std::string> start = {"UiInitialize",        "GmPersonInit()",
                                            "GmHelpGuideInit()",   "AtnContextCreate()", "GuildContextCreate()",
                                            "ObContextCreate()"};
    EXPECT_EQ(g_calls, start) << "nothing after the UI";
    // The player is told why, and the run reports the failed start.
    const std::vector<std::string> expected = {
        "No graphics device could be created",
        std::string("Alert: ") + ConstGetEmbeddedText(59),
        "Start-up ended: the user interface could not start",
    };
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(Tick(context), 0) << "the run quits";
}

// The composite data file is read before the UI starts: without it start-up ends there.
TEST_F(MainAppTest, StartUpEndsWithoutTheCompositeDataFile) {
    ASSERT_TRUE(FileArchiveDelete(nullptr, CPS_DATA_FILE));
    CTestLogLines log;
    EvtContext * context = Start();
    EXPECT_EQ(g_calls, std::vector<std::string>{}) << "nothing after the composite data";
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), "Start-up ended: Failed to open composite data file");
    EXPECT_EQ(Tick(context), 0) << "the run quits";
}
