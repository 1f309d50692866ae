// The UI's start and end on the recording back end: the order of the steps, the display-mode
// fallbacks, the video-card check, the frame-rate cap from the device's options and the driver
// error.
#include "AgentView/AvManager.h"
#include "App/Alert.h"
#include "App/Inst.h"
#include "App/MainStartParams.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/File.h"
#include "Base/rtl/InText.h"
#include "Const/Const.h"
#include "Const/ConstTime.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Events/EvtQueue.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "App/Prefs/PrefsTestSupport.h"
#include "Net/Game/Download/Dn.h"
#include "Os/OsCmd.h"
#include "Base/rtl/Time.h"
#include "Base/rtl/Url.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Text/TextContext.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Frame/Frame.h"
#include "Support/TestLog.h"
#include "Ui/Ui.h"
#include "Ui/Shell/Services/UiContext.h"
#include "Ui/Shell/Services/UiDevice.h"
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Shell/Services/UiVideoCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr PrefNumberId WINDOWED = 46, VERTICAL_SYNC = 65;
constexpr PrefValueId LAST_DEVICE = 12;
constexpr PrefEnumId FPS_LIMIT = 7;

struct Asked {
    std::string first, second;
    uint32_t    page;
};
std::vector<Asked> g_asked;
int g_answer = 1;

int Answer(const char first[], const char second[], uint32_t page) {
    g_asked.push_back({first, second ? second : "", page});
    return g_answer;
}

class UiStart : public CPrefsTest {
protected:
    void SetUp() override {
        CPrefsTest::SetUp();
        if (!InIsInitialized())
            MainInitInstaller();  // the language check reads the installation's territory
        g_asked.clear();
        g_answer = 1;
        AlertTestSetAnswer(Answer);
        UiLanguageTestReset();
        m_recorder.Answer(DDI_CMD_ENUM_DISPLAY_MODE, DDI_RANGE);
        m_params = {};
    }
    void TearDown() override {
        // A failed start leaves the UI context to the run's end.
        UiContextDestroy();
        AlertTestSetAnswer(nullptr);
        UiLanguageTestReset();
        CPrefsTest::TearDown();
    }
    // The first `refused` validations fail.
    void RefuseValidations(uint32_t refused) {
        m_validations = 0;
        m_recorder.OnRecord(DDI_CMD_APPLY_CHANGES, [this, refused](uint32_t, const DdiCommand &) {
            m_recorder.Answer(DDI_CMD_APPLY_CHANGES, m_validations++ < refused ? DDI_FAILED : DDI_OK);
        });
    }
    // The recorder's adapter with its PCI ids.
    void Adapter(uint32_t vendor, uint32_t device) {
        m_recorder.ScriptAdapter({device, vendor, 0, 0, 0, 60, 0});
    }
    // The UI's step lines of the log from line `from` on, in order.
    std::vector<std::string> Steps(const char prefix[], size_t from) const {
        const std::string head = std::string("0 ") + prefix;
        std::vector<std::string> steps;
        for (size_t i = from; i < m_log.Lines().size(); ++i)
            if (m_log.Lines()[i].rfind(head, 0) == 0)
                steps.push_back(m_log.Lines()[i].substr(head.size()));
        return steps;
    }
    // Sets the number options of a command line.
    static void CommandLine(const wchar_t line[]) {
        OsCmdSetLineForTest(line);
        ParamTestReset();
        ParamParse();
    }

    void CheckSteps(bool options);

    // A key pressed and let go with the modifiers, as the window reports them.
    void Press(uint32_t key, uint32_t modifiers) {
        const uint32_t record[3] = {key, 0, modifiers};
        IEvt::Raise(m_context, EVT_KEY_DOWN, sizeof(record), record, false, true);
        IEvt::Raise(m_context, EVT_KEY_UP, sizeof(record), record, false, true);
    }

    CGrRecorder     m_recorder{DDI_BACKEND_DX9};
    CTestLogLines   m_log{true};
    MainStartParams m_params{};
    uint32_t        m_validations = 0;
};

// The steps of a start with or without the options "noshaders" and "noui" and post-processing
// in the start record (a run starts the UI once: one start per test), then those of the end.
void UiStart::CheckSteps(bool options) {
    std::vector<std::string> steps = {"1 UiContextCreate",
                                      "3 UiCreateDevice",
                                      "4 UiCheckVideoCard",
                                      "5 UiOnDriverError",
                                      "6 GrDeviceSetDefault",
                                      "8 FrInitialize",
                                      "9 text language",
                                      "10 audio language",
                                      "11 UiSetupLanguageFiles",
                                      "12 FrSetUiSize",
                                      "13 SndSetWindow",
                                      "15 UiSetDefaultKeyBindings",
                                      "17 UiApplyStartSettings",
                                      "18 ModelImpostorsCreate",
                                      "19 UiRegisterFonts",
                                      "20 FrLoadFormFile"};
    if (options) {
        steps.insert(steps.begin() + 5, "7 GrDeviceDisableFeatures");
        steps.insert(steps.begin() + 12, "14 FrShowUi");
        steps.insert(steps.begin() + 14, "16 PostProcDetectSupport");
    }
    ParamSetFlag(PARAM_NOSHADERS, options);
    ParamSetFlag(PARAM_NOUI, options);
    m_params.postProcess = options;
    m_params.reflections = 3;
    m_params.noLod = 1;
    ASSERT_EQ(UiInitialize(&m_params), 1);
    EXPECT_EQ(Steps("trace ui start ", 0), steps);
    UiShutdown();
    EXPECT_EQ(Steps("trace ui end ", 0),
              (std::vector<std::string>{"UiStandInEnd", "UiFreeMarkupArt", "UiOnDriverError", "SndSetWindow",
                                        "PostProcShutdown", "ModelImpostorsDestroy", "FrShutdown",
                                        "UiContextDestroy"}));
    // The start settings reach the map within their step; "noui" hides the markers in its own.
    const std::vector<std::string> & lines = m_log.Lines();
    auto at = [&](const std::string & line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("0 trace ui start 17 UiApplyStartSettings"), at("0 MapSetGraphicsPref(1, 3)"));
    EXPECT_LT(at("0 MapSetGraphicsPref(3, 1)"), at("0 trace ui start 18 ModelImpostorsCreate"));
    EXPECT_EQ(at("0 AvSuspendViews()") < at("0 trace ui start 15 UiSetDefaultKeyBindings"), options);
    EXPECT_EQ(AvManagerViewsActive(), !options);
    EXPECT_EQ(FrIsUiShown() != 0, !options);
    // Both counts outlive the UI: shown again for the tests that follow.
    if (options) {
        FrShowUi(1);
        AvResumeViews();
    }
}

TEST_F(UiStart, StepsRunInOrderAndTheEndUndoesThemInOrder) {
    CheckSteps(false);
}

TEST_F(UiStart, TheOptionsAddTheirStepsInPlace) {
    CheckSteps(true);
}

TEST_F(UiStart, DisplayModesFallBackAndTheLastRefusalEndsTheStart) {
    struct Case {
        uint32_t refused;
        uint32_t mode, width, height, depth;
    };
    // Full screen first (the saved 1024 x 768 is not offered: the safe size), the window, then
    // the fallbacks at the default refresh rate.
    const Case cases[] = {
        {0, GR_DISPLAY_FULLSCREEN, 800, 600, 24}, {1, GR_DISPLAY_WINDOWED, 800, 600, 24},
        {2, GR_DISPLAY_FULLSCREEN, 1024, 768, 32}, {3, GR_DISPLAY_FULLSCREEN, 1024, 768, 16},
        {4, GR_DISPLAY_FULLSCREEN, 800, 600, 32}, {5, GR_DISPLAY_FULLSCREEN, 800, 600, 16},
        {6, GR_DISPLAY_FULLSCREEN, 640, 480, 16},
    };
    PrefSetNumber(WINDOWED, 0);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.refused);
        RefuseValidations(c.refused);
        HGrDevice device = nullptr;
        ASSERT_TRUE(UiCreateDevice(&device, false));
        EXPECT_EQ(GrDeviceGetDisplayMode(device), c.mode);
        EXPECT_EQ(GrDeviceGetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH), c.width);
        EXPECT_EQ(GrDeviceGetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT), c.height);
        EXPECT_EQ(GrDeviceGetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_COLOR_DEPTH), c.depth);
        if (c.refused >= 2) {
            EXPECT_EQ(GrDeviceGetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS), 0u);
        }
        UiCloseDevice();
    }
    // Every attempt refused: the player is told, and the start fails.
    RefuseValidations(7);
    EXPECT_EQ(UiInitialize(&m_params), 0);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].first, ConstGetEmbeddedText(59));
    EXPECT_EQ(g_asked[0].page, 1u);
    EXPECT_FALSE(GrDeviceExists());
}

TEST_F(UiStart, FirstModeByTheOptionsAndThePreference) {
    struct Case {
        bool     mce, windowedFlag;
        uint32_t windowedPref;
        uint32_t mode;  // after a first attempt that succeeds
    };
    const Case cases[] = {
        {false, false, 0, GR_DISPLAY_FULLSCREEN}, {false, true, 0, GR_DISPLAY_WINDOWED},
        {false, false, 1, GR_DISPLAY_WINDOWED},   {true, false, 1, GR_DISPLAY_FULLSCREEN},
        {true, true, 1, GR_DISPLAY_FULLSCREEN},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.mce << c.windowedFlag << c.windowedPref);
        ParamSetFlag(PARAM_MCE, c.mce);
        ParamSetFlag(PARAM_WINDOWED, c.windowedFlag);
        PrefSetNumber(WINDOWED, c.windowedPref);
        HGrDevice device = nullptr;
        ASSERT_TRUE(UiCreateDevice(&device, false));
        EXPECT_EQ(GrDeviceGetDisplayMode(device), c.mode);
        UiCloseDevice();
    }
}

TEST_F(UiStart, VideoCardsWarnAlwaysOnceOrNever) {
    struct Case {
        const char * what;
        uint32_t     vendor, device;
        bool         warnFirst, warnAgain;  // the first start with the card, the next one
    };
    const Case cases[] = {
        {"always refused", 0x10DE, 0x002C, true, true},
        {"always refused, second vendor", 0x5333, 0x8D04, true, true},
        {"refused on first sight", 0x8086, 0x7125, true, false},
        {"refused on first sight, range end", 0x10DE, 0x015F, true, false},
        {"unknown vendor", 0x1234, 0x0042, true, false},
        {"known card", 0x10DE, 0x0160, false, false},
        {"known card between ranges", 0x1002, 0x4C58, false, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        PrefSetValue(LAST_DEVICE, 0);
        Adapter(c.vendor, c.device);
        for (bool warns : {c.warnFirst, c.warnAgain}) {
            g_asked.clear();
            HGrDevice device = nullptr;
            ASSERT_TRUE(UiCreateDevice(&device, false));
            EXPECT_EQ(UiCheckVideoCard(device), 1);
            ASSERT_EQ(g_asked.size(), warns ? 1u : 0u);
            if (warns) {
                EXPECT_EQ(g_asked[0].first, ConstGetEmbeddedText(57));
            }
            UiCloseDevice();
        }
        // An always refused card is not remembered: it warns at every start.
        EXPECT_EQ(PrefGetValue(LAST_DEVICE), c.warnAgain ? 0u : c.device);
    }
}

TEST_F(UiStart, ADeclinedWarningOrAFailedValidationEndsTheStart) {
    Adapter(0x10DE, 0x0020);
    g_answer = 0;
    EXPECT_EQ(UiInitialize(&m_params), 0);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].first, ConstGetEmbeddedText(57));
    EXPECT_EQ(g_asked[0].second, ConstGetEmbeddedText(56));
    EXPECT_EQ(g_asked[0].page, 2u);
    EXPECT_FALSE(GrDeviceExists());
    // Continued, but the restored window does not validate.
    g_answer = 1;
    HGrDevice device = nullptr;
    ASSERT_TRUE(UiCreateDevice(&device, false));
    // A change to validate, which the device no longer takes.
    GrDeviceSetModeOption(device, GrDeviceGetDisplayMode(device), GR_OPT_WIDTH, 640);
    RefuseValidations(UINT32_MAX);
    EXPECT_EQ(UiCheckVideoCard(device), 0);
    UiCloseDevice();
}

TEST_F(UiStart, FrameRateCapFromTheDevicesRefreshAndVerticalSync) {
    struct Case {
        uint32_t requested, fps;
        int32_t  limit;
        uint32_t refresh, vsync;
        uint32_t cap;
    };
    const Case cases[] = {
        {0, 0, 0, 60, 0, 400}, {0, 5, 0, 60, 0, 15},  {0, 0, 3, 75, 0, 75},
        {0, 0, 3, 75, 1, 0},   {60, 0, 0, 60, 0, 60}, {60, 0, 1, 60, 0, 30},
    };
    PrefSetNumber(WINDOWED, 1);
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.fps << " " << c.limit << " " << c.refresh);
        Adapter(0x10DE, 0x0160);
        CommandLine((L"Ov.exe -fps " + std::to_wstring(c.fps)).c_str());
        PrefSetEnum(FPS_LIMIT, c.limit);
        PrefSetNumber(VERTICAL_SYNC, c.vsync);
        HGrDevice device = nullptr;
        ASSERT_TRUE(UiCreateDevice(&device, false));
        // The recorder reports the desktop's rate in the mode current at the device's creation
        // (none yet); a back end reports it in every mode.
        GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_DESKTOP_REFRESH, c.refresh);
        UiLimitFrameRate(c.requested);
        EXPECT_EQ(IEvt::FramePeriodUs(), c.cap ? 1000000u / c.cap : 0u);
        UiCloseDevice();
    }
}

TEST_F(UiStart, ADriverErrorIsReportedAndEndsTheContext) {
    ASSERT_EQ(UiInitialize(&m_params), 1);
    const size_t from = m_log.Lines().size();
    ASSERT_TRUE(EvtQueueIsEmpty(&m_context->input));
    IEvt::Raise(m_context, EVT_GR_NOTICE, 0, nullptr, false, true);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].first, ConstGetEmbeddedText(58));
    EXPECT_EQ(g_asked[0].page, 6u);
    const std::vector<std::string> & lines = m_log.Lines();
    EXPECT_NE(std::find(lines.begin() + long(from), lines.end(), "2 Driver internal error encountered."), lines.end());
    EXPECT_FALSE(EvtQueueIsEmpty(&m_context->input)) << "the quit event waits";
    UiShutdown();
}

// The root's creation in its order, with the game-screen child and the window buttons under it.
TEST_F(UiStart, TheRootIsCreatedStepByStep) {
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    EXPECT_EQ(Steps("trace ui root ", 0),
              (std::vector<std::string>{"1 ExeSetAppInfo", "2 DlgMsgSetIcons", "3 FrDefineCursor",
                                        "4 FrRegisterKeyAction", "5 FrSubscribeMessage", "6 DnStatEnable",
                                        "7 children", "8 UiScreenProc", "9 UiRoot", "10 more subscriptions"}));
    const FrameId root = UiRootGet();
    ASSERT_NE(root, 0u);
    for (uint32_t child : {UI_ROOT_GAME, UI_ROOT_BTN_EXIT, UI_ROOT_BTN_RESTORE, UI_ROOT_BTN_MIN})
        EXPECT_NE(FrGetChild(root, child), 0u) << child;
    UiShutdown();
    EXPECT_EQ(UiRootGet(), 0u);
}

std::vector<std::string> g_opened;

bool Opened(const wchar_t url[]) {
    g_opened.push_back(std::string(url, url + std::wcslen(url)));
    return true;
}

// Each kind of address asks unless its warning is off; a second request replaces the box, and
// its check box turns off only its own kind's warning.
TEST_F(UiStart, WebPagesAskUnlessTheirWarningIsOff) {
    constexpr PrefNumberId WARN_GENERIC = 67, WARN_WIKI = 68;
    const char generic[] = "https://www.example.invalid/a", other[] = "https://www.example.invalid/b";
    const char wiki[] = "https://wiki.example.invalid/c";
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    const FrameId root = UiRootGet();
    g_opened.clear();
    UrlTestSetOpener(Opened);
    PrefSetNumber(WARN_GENERIC, 0);
    PrefSetNumber(WARN_WIKI, 0);
    UiOpenUrl(generic);
    UiOpenUrl(wiki);
    EXPECT_EQ(g_opened, (std::vector<std::string>{generic, wiki}));
    EXPECT_EQ(FrGetChild(root, UI_ROOT_URL_BOX), 0u);

    g_opened.clear();
    PrefSetNumber(WARN_GENERIC, 1);
    PrefSetNumber(WARN_WIKI, 1);
    UiOpenUrl(generic);
    const FrameId first = FrGetChild(root, UI_ROOT_URL_BOX);
    ASSERT_NE(first, 0u);
    UiOpenUrl(other);
    const FrameId box = FrGetChild(root, UI_ROOT_URL_BOX);
    ASSERT_NE(box, 0u);
    EXPECT_NE(box, first);
    EXPECT_TRUE(g_opened.empty());
    FrSendMessage(box, DLG_MSG_SET_CHECK, 1, 0);
    const FrameId yes = FrGetChild(box, 5);
    ASSERT_NE(yes, 0u);
    FrSendMessage(yes, CTL_BTN_CLICK, 0, 0);
    EXPECT_EQ(g_opened, (std::vector<std::string>{other}));
    EXPECT_EQ(PrefGetNumber(WARN_GENERIC), 0u);
    EXPECT_EQ(PrefGetNumber(WARN_WIKI), 1u);
    // A wiki page's check box turns off the wiki warning only.
    PrefSetNumber(WARN_GENERIC, 1);
    UiOpenUrl(wiki);
    const FrameId wikiBox = FrGetChild(root, UI_ROOT_URL_BOX);
    ASSERT_NE(wikiBox, 0u);
    FrSendMessage(wikiBox, DLG_MSG_SET_CHECK, 1, 0);
    FrSendMessage(FrGetChild(wikiBox, 5), CTL_BTN_CLICK, 0, 0);
    EXPECT_EQ(g_opened, (std::vector<std::string>{other, wiki}));
    EXPECT_EQ(PrefGetNumber(WARN_GENERIC), 1u);
    EXPECT_EQ(PrefGetNumber(WARN_WIKI), 0u);
    UrlTestSetOpener(nullptr);
    UiShutdown();
}

struct LogLine {
    uint32_t              channel;
    std::vector<uint16_t> words;
    bool operator==(const LogLine &) const = default;
};

std::vector<uint16_t> Words(const uint16_t * text) {
    std::vector<uint16_t> words;
    while (text && *text)
        words.push_back(*text++);
    return words;
}

// A session begins as entering a game begins it.
void BeginSession() {
    const UiRootWords session{1, 0};
    FrBroadcastMessage(UI_MSG_GAME_SESSION, &session, 0);
}

// The chat log's lines from the oldest.
std::vector<LogLine> ChatLog() {
    std::vector<LogLine> lines;
    uint32_t cursor = 0, channel = 0;
    uint64_t time = 0;
    while (const uint16_t * text = CtChatLogNextEntry(&cursor, &channel, &time))
        lines.push_back({channel, Words(text)});
    return lines;
}

// While a session runs, the four chat notifications become lines of the chat log: a player's
// text as it stands, the others inside the chat line with the sender (a tag makes it "name
// [tag]" first).
TEST_F(UiStart, ChatNotificationsOfASessionBecomeLogLines) {
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    BeginSession();
    ASSERT_TRUE(CtChatLogExists());
    const size_t before = ChatLog().size();
    const uint16_t * said = TextEncodeId(500);
    const CommCliChatNotice player{3, said};
    const CharCliChatNotice95 agent{4, said, L"Orla", 7, 0};
    const CharCliChatNotice96 named{5, said, L"Brin", L"QX"};
    const CharCliChatNotice96 untagged{6, said, L"Cade", L""};
    const CharCliChatNotice97 numbered{8, said, 2};
    FrBroadcastMessage(UI_MSG_CHAT_PLAYER, &player, 0);
    FrBroadcastMessage(UI_MSG_CHAT_AGENT, &agent, 0);
    FrBroadcastMessage(UI_MSG_CHAT_NAMED, &named, 0);
    FrBroadcastMessage(UI_MSG_CHAT_NAMED, &untagged, 0);
    FrBroadcastMessage(UI_MSG_CHAT_PLAYER97, &numbered, 0);

    const auto line = [&](const wchar_t sender[]) {
        return Words(TextEncodeIdParams(1643, TEXT_PARAM_STR1, sender, TEXT_PARAM_TEXT1 + 1, said, TEXT_PARAM_END));
    };
    const std::vector<uint16_t> tagged = Words(TextEncodeIdParams(
        1643, TEXT_PARAM_TEXT1, TextEncodeIdParams(2067, TEXT_PARAM_STR1, L"Brin", TEXT_PARAM_STR1 + 1, L"QX", TEXT_PARAM_END),
        TEXT_PARAM_TEXT1 + 1, said, TEXT_PARAM_END));
    const std::vector<uint16_t> byNumber =
        Words(TextEncodeIdParams(1643, TEXT_PARAM_PLAYER1, 2u, TEXT_PARAM_TEXT1 + 1, said, TEXT_PARAM_END));
    const std::vector<LogLine> log = ChatLog();
    ASSERT_EQ(log.size(), before + 5);
    EXPECT_EQ(std::vector<LogLine>(log.begin() + long(before), log.end()),
              (std::vector<LogLine>{{3, Words(said)}, {4, line(L"Orla")}, {5, tagged}, {6, line(L"Cade")},
                                    {8, byNumber}}));
    UiShutdown();
}

// Lines sent before a game session begins (in an earlier game UI) are not the server's to ask
// for: the session starts with an empty memory of sent lines, and the lines of its own stay.
TEST_F(UiStart, ASessionStartsWithoutTheLinesSentBeforeIt) {
    const auto remembered = [] {
        std::vector<std::wstring> lines;
        for (uint32_t slot = 0; slot < COMMCLI_HISTORY; ++slot)
            if (const wchar_t * line = CommCliDevHistory(slot))
                lines.emplace_back(line);
        return lines;
    };
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    CommCliSendChat(L"from an earlier game", 0);
    ASSERT_EQ(remembered(), std::vector<std::wstring>{L"from an earlier game"});
    BeginSession();
    EXPECT_EQ(remembered(), std::vector<std::wstring>{});
    CommCliSendChat(L"said in this one", 0);
    EXPECT_EQ(remembered(), std::vector<std::wstring>{L"said in this one"});
    UiShutdown();
}

// The reminder on the thread's clock, which the root's timer checks every five minutes: none in
// the first hour, then one an hour on chat channel 2 with the time played, the second text once
// more than two hours have passed (the timer's checks lag the session's start by a frame, so
// the second reminder comes at 121 minutes).
TEST_F(UiStart, ThePlayTimeReminderComesHourly) {
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    BeginSession();
    const uint32_t start = UiContextGet()->sessionStartMinutes;
    const size_t before = ChatLog().size();
    struct Reminder {
        uint32_t minute, played;
        LogLine  line;
    };
    std::vector<Reminder> reminders;
    for (uint32_t minute = 1; minute <= 185; ++minute) {
        Advance(60000);
        const std::vector<LogLine> log = ChatLog();
        for (size_t i = before + reminders.size(); i < log.size(); ++i)
            reminders.push_back({minute, TimeGetMinutes() - start, log[i]});
    }
    ASSERT_EQ(reminders.size(), 3u);
    EXPECT_GE(reminders[0].minute, 60u);
    EXPECT_LT(reminders[0].minute, 65u);
    const TextId texts[] = {31476, 31477, 31477};
    for (size_t i = 0; i < reminders.size(); ++i) {
        SCOPED_TRACE(i);
        if (i) {
            EXPECT_EQ(reminders[i].minute - reminders[i - 1].minute, 60u);
        }
        EXPECT_EQ(reminders[i].line.channel, 2u);
        EXPECT_EQ(reminders[i].line.words,
                  Words(TextEncodeIdParams(texts[i], TEXT_PARAM_TEXT1, ConstTimeFormatDuration(reminders[i].played * 60),
                                           TEXT_PARAM_END)));
    }
    UiShutdown();
}

// The window reports a new client size after a mode change, as the back end's window does.
void ReportWindowSize(EvtContext * context, uint32_t width, uint32_t height) {
    const uint32_t size[2] = {width, height};
    IEvt::Raise(context, EVT_WINDOW_SIZE, sizeof(size), size, false, true);
}

// The window buttons show in full screen and in a borderless window, not in a framed one; at
// 800 x 600 or less (either side) the UI takes its smallest size whatever UiScale says.
TEST_F(UiStart, TheDisplayModeDecidesTheWindowButtonsAndTheUiSize) {
    struct Case {
        uint32_t mode, borderless, width, height;
        bool     buttons;
        int32_t  uiSize;  // 1: UiScale's
    };
    const Case cases[] = {
        {GR_DISPLAY_WINDOWED, 0, 1152, 864, false, 1},  {GR_DISPLAY_WINDOWED, 1, 1280, 960, true, 1},
        {GR_DISPLAY_FULLSCREEN, 0, 1024, 768, true, 1}, {GR_DISPLAY_WINDOWED, 0, 800, 600, false, -1},
        {GR_DISPLAY_WINDOWED, 0, 801, 601, false, 1},   {GR_DISPLAY_FULLSCREEN, 0, 800, 600, true, -1},
        {GR_DISPLAY_WINDOWED, 1, 1280, 600, true, -1},  {GR_DISPLAY_WINDOWED, 0, 800, 1024, false, -1},
    };
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    const FrameId root = UiRootGet();
    PrefSetEnum(PREF_UI_SCALE, 1);
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.borderless << " " << c.width << "x" << c.height);
        GrDeviceSetDisplayMode(nullptr, c.mode);
        GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE, c.borderless);
        GrDeviceSetModeOption(nullptr, c.mode, GR_OPT_WIDTH, c.width);
        GrDeviceSetModeOption(nullptr, c.mode, GR_OPT_HEIGHT, c.height);
        ReportWindowSize(m_context, c.width, c.height);
        Advance(16);
        Advance(16);
        for (uint32_t button : {UI_ROOT_BTN_EXIT, UI_ROOT_BTN_RESTORE, UI_ROOT_BTN_MIN})
            EXPECT_EQ(FrIsVisible(FrGetChild(root, button)) != 0, c.buttons) << button;
        EXPECT_EQ(FrGetUiSize(), c.uiSize);
    }
    UiShutdown();
}

// Graphs of the performance by their title, through the back end's view of them.
uint32_t CountGraphs(const wchar_t title[]) {
    uint32_t count = 0;
    for (uint32_t id = 1; id < 256; ++id) {
        const wchar_t * found = nullptr;
        uint32_t series = 0, labels = 0, state = 0;
        const wchar_t * const * names = nullptr;
        const wchar_t * const * labelTexts = nullptr;
        const uint32_t * colours = nullptr;
        const float * range = nullptr;
        DdiPerfGraphGetData(id, &found, &series, &names, &colours, &range, &labels, &labelTexts, &state);
        if (series && std::wcscmp(found, title) == 0)
            ++count;
    }
    return count;
}

// Shift+F10 switches debug drawing and makes the traffic graph once; with Control held as well
// it does nothing; switched off, the graph stays.
TEST_F(UiStart, ShiftF10DrawsTheGraphsAndKeepsThem) {
    constexpr uint32_t F10 = 41, CONTROL = 2, SHIFT = 4;
    struct Case {
        uint32_t modifiers;
        uint32_t debugMode, graphs;  // after the key
    };
    const Case cases[] = {
        {CONTROL | SHIFT, 0, 0}, {SHIFT, 1, 1}, {CONTROL | SHIFT, 1, 1}, {SHIFT, 0, 1}, {SHIFT, 1, 1}, {0, 1, 1},
    };
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.modifiers << " to " << c.debugMode);
        Press(F10, c.modifiers);
        Advance(1000);
        EXPECT_EQ(GrDeviceGetDebugMode(nullptr), c.debugMode);
        EXPECT_EQ(CountGraphs(L"Network Traffic"), c.graphs);
    }
    UiShutdown();
    EXPECT_EQ(CountGraphs(L"Network Traffic"), 0u);
}

// Control+Shift+H hides the interface and with it the views' name tags, rings and selection;
// pressed again it brings both back. Other modifiers leave both alone.
TEST_F(UiStart, ControlShiftHHidesTheUiAndTheViewsMarkers) {
    constexpr uint32_t H = 72, CONTROL = 2, SHIFT = 4;
    struct Case {
        uint32_t modifiers;
        bool     shown;  // after the key
    };
    const Case cases[] = {{SHIFT, true}, {CONTROL | SHIFT, false}, {CONTROL, false}, {CONTROL | SHIFT, true}};
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    ASSERT_TRUE(FrIsUiShown());
    ASSERT_TRUE(AvManagerViewsActive());
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.modifiers << " to " << c.shown);
        Press(H, c.modifiers);
        Advance(16);
        EXPECT_EQ(FrIsUiShown() != 0, c.shown);
        EXPECT_EQ(AvManagerViewsActive(), c.shown);
    }
    UiShutdown();
}

uint32_t g_soundClock;

uint32_t SoundClock() {
    return ++g_soundClock;
}

bool ChatLogEmpty() {
    uint32_t cursor = 0, channel = 0;
    uint64_t time = 0;
    return CtChatLogNextEntry(&cursor, &channel, &time) == nullptr;
}

// The root's per-frame upkeep runs until the in-game view starts, which carries it on while it
// exists, and again once the game is left: each frame moves the sound system's time on, and the
// text buffers of the frame go back to the free list. The chat log starts empty at both changes.
TEST_F(UiStart, TheRootsUpkeepStopsInGameAndResumesOnLeaving) {
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    SndDevSetClock(SoundClock);
    // Frames that updated the sound and recycled the text buffers.
    const auto frames = [&](uint32_t count) {
        uint32_t sounded = 0, recycled = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t soundTime = SndGetTimeMs();
            TextEncodeId(500);
            Advance(16);
            sounded += SndGetTimeMs() != soundTime;
            recycled += TextGetContext()->usedCount == 0;
        }
        return std::pair{sounded, recycled};
    };
    EXPECT_EQ(frames(5), std::pair(5u, 5u));
    const uint32_t none = 0;
    BeginSession();
    ASSERT_TRUE(CtChatLogExists());
    CtChatLogAdd(TextEncodeId(500), 0);
    EXPECT_FALSE(ChatLogEmpty());
    FrBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, &none, 0);
    EXPECT_TRUE(ChatLogEmpty());
    EXPECT_EQ(frames(5), std::pair(5u, 5u));
    CtChatLogAdd(TextEncodeId(500), 0);
    const UiRootWords leave{1, 0};
    FrBroadcastMessage(UI_MSG_LEAVE_GAME, &leave, 0);
    EXPECT_TRUE(ChatLogEmpty());
    EXPECT_EQ(frames(5), std::pair(5u, 5u));
    // The observer's start hands it over as well.
    FrBroadcastMessage(UI_MSG_OBSERVED_AGENT_CHANGED, &none, 0);
    EXPECT_EQ(frames(5), std::pair(5u, 5u));
    SndDevSetClock(nullptr);
    UiShutdown();
}

struct FileRequest {
    uint32_t count, id, flags;
    bool operator==(const FileRequest &) const = default;
};
std::vector<FileRequest> g_fileRequests;

void RecordRequest(uint32_t count, const uint32_t ids[], uint32_t flags) {
    g_fileRequests.push_back({count, count ? ids[0] : 0, flags});
}

void Decoded(uintptr_t, const wchar_t *) {}

// A text whose string file is missing: the root's frames tick the text cache, which asks the
// downloader for that one file, urgently. (Its file holds none of the pre-game screen's texts, which
// that screen asks for itself.)
TEST_F(UiStart, AMissingStringFileIsFetchedUrgently) {
    constexpr TextId TEXT = 5000;
    constexpr uint32_t URGENT = 16;
    ASSERT_EQ(UiInitialize(&m_params), 1);
    UiCreateRoot();
    g_fileRequests.clear();
    const DnTestHooks hooks{RecordRequest, nullptr, nullptr};
    DnTestSetHooks(&hooks);
    TextDecodeRequest(TextEncodeId(TEXT), Decoded, 0);
    for (int i = 0; i < 10; ++i)
        Advance(16);
    DnTestSetHooks(nullptr);
    const wchar_t * file = ConstGetLanguageFiles(uint32_t(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT)))[TEXT / TEXT_STRINGS_PER_FILE];
    ASSERT_NE(FileNameToId(file), 0u);
    // The pre-game screen asks for its own files meanwhile.
    std::vector<FileRequest> forText;
    for (const FileRequest & request : g_fileRequests)
        if (request.id == FileNameToId(file))
            forText.push_back(request);
    EXPECT_EQ(forText, (std::vector<FileRequest>{{1, FileNameToId(file), URGENT}}));
    TextDecodeCancel(Decoded, 0);
    UiShutdown();
}

} // namespace
