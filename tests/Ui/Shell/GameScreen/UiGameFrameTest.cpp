// The game-screen frame over the real pre-game frame: which screen it answers for as children
// come and go, the download mode reaching the downloader on the second tick, and the command
// line's login handed to the first pre-game screen only.
#include "Ui/Pregame/UiPregameFrameSupport.h"

#include "App/Main.h"
#include "App/MainStartParams.h"
#include "App/Param.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliNotice.h"
#include "Base/rtl/Prop.h"
#include "Engine/Frame/FrCycle.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/GcTestSupport.h"
#include "Os/OsReg.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiReconnect.h"
#include "Ui/Shell/GameScreen/UiTravel.h"
#include "Ui/Controls/District/UiCtlDistrict.h"
#include "Const/ConstMission.h"
#include "Net/Game/Session/GcGame.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Base/rtl/InText.h"
#include "Text/TextDecode.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Client/Party/PyCli.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "App/PrApi.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Time.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Ui/Shell/Services/UiContext.h"
#include "Ui/Pregame/UiPregame.h"

#include <bit>
#include <iterator>
#include <limits>
#include <string>

#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

namespace {

std::vector<uint32_t> s_statesAtDestroy;

// A loading screen that asks for the screen state while it is being destroyed.
void LoadingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DESTROY)
        s_statesAtDestroy.push_back(UiGetScreenState());
    FrDefaultProc(msg, data, result);
}

std::vector<uint32_t> s_requests;

void RecordRequest(uint32_t count, const uint32_t[], uint32_t) {
    s_requests.push_back(count);
}

class UiGameFrameTest : public UiPregameFrameTest {
protected:
    void SetUp() override {
        // The installation's texts name the registry key the territory is kept under.
        static const char * const TEXTS[IN_TEXTS] = {"Fenmoor Test", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
        if (!InIsInitialized())
            InInit(TEXTS, OsGuid{});
        DnTestReset();
        UiPregameFrameTest::SetUp();
        GcTestCatchPosts(true);
        PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
        static const DnTestHooks hooks{RecordRequest, nullptr, nullptr};
        DnTestSetHooks(&hooks);
        s_requests.clear();
        s_statesAtDestroy.clear();
    }
    void TearDown() override {
        if (FrIsValid(m_game))
            FrDestroy(m_game);
        DnTestSetHooks(nullptr);
        MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
        PropSetSlot(MSCLI_PROP_SLOT, nullptr);
        UiPregameFrameTest::TearDown();
        GcTestCatchPosts(false);
        MainClearStartPassword();
        DnTestReset();
    }
    // The command line's login: its options, and the start record filled from them.
    static void SetStart(const wchar_t email[], const wchar_t password[], const wchar_t character[]) {
        ParamSetString(PARAM_EMAIL, email);
        ParamSetString(PARAM_CHARACTER, character);
        auto & start = const_cast<MainStartParams &>(*MainGetStartRecord());
        wcsncpy(start.email, email, MAIN_START_TEXT_CHARS - 1);
        wcsncpy(start.password, password, MAIN_START_TEXT_CHARS - 1);
        wcsncpy(start.characterName, character, MAIN_START_NAME_CHARS - 1);
    }
    void OpenGame() {
        m_game = FrCreate(m_host, FR_STYLE_FILL, 2, UiGameProc, 0, L"Game");
        m_screen = FrGetChild(m_game, UI_GAME_CHILD_PREGAME);
    }
    FrameId GameChild(uint32_t id, FrameProc proc) const { return FrCreate(m_game, 0, id, proc, 0, nullptr); }
    static void Tick() { IFrame::CycleTick(100); }
    static size_t LoginsPosted() {
        size_t logins = 0;
        for (const GcPosted & posted : GcTestTakePosted())
            logins += posted.id == GC_APP_LOGIN;
        return logins;
    }

    FrameId m_game = 0;
};

TEST_F(UiGameFrameTest, ScreenStateFollowsTheChildrenInOrder) {
    EXPECT_EQ(UiGetScreenState(), UI_SCREEN_NONE);
    OpenGame();
    ASSERT_NE(m_screen, 0u);
    EXPECT_EQ(UiGetScreenState(), UI_SCREEN_LOGIN);
    GameChild(UI_GAME_CHILD_LOADING, LoadingProc);
    EXPECT_EQ(UiGetScreenState(), UI_SCREEN_LOADING);
    GameChild(UI_GAME_CHILD_VIEW, GmViewProc);
    EXPECT_EQ(UiGetScreenState(), UI_SCREEN_IN_GAME);

    // Leaving: {leaving, to character selection}; 0 for the second word logs out completely.
    struct Case {
        uint32_t words[2];
        uint32_t flags;
        uint32_t state;
    };
    const Case cases[] = {
        {{0, 0}, 0, UI_SCREEN_IN_GAME},
        {{1, 1}, UI_GAME_FLAG_LEAVING, UI_SCREEN_LEAVING},
        {{1, 0}, UI_GAME_FLAG_LEAVING | UI_GAME_FLAG_LOG_OUT, UI_SCREEN_LEAVING},
        {{1, 1}, UI_GAME_FLAG_LEAVING, UI_SCREEN_LEAVING},
        {{1, 2}, UI_GAME_FLAG_LEAVING, UI_SCREEN_LEAVING},
    };
    for (const Case & c : cases) {
        FrBroadcastMessage(UI_MSG_LEAVE_GAME, c.words, 0);
        EXPECT_EQ(UiGameGetFlags(), c.flags) << c.words[0] << ' ' << c.words[1];
        EXPECT_EQ(UiGetScreenState(), c.state) << c.words[0] << ' ' << c.words[1];
    }
}

// Until the compass shows them, the view stands the party's map point (flag 0) and each active
// hero's move-to point (the flag of its number among the active heroes) on the ground; a point
// with neither coordinate finite and no plane removes its flag, and an agent that is no active
// hero has none.
TEST_F(UiGameFrameTest, ThePartysAndHeroesPointsAreFlags) {
    using Lines = std::vector<std::string>;
    static Lines s_lines;
    s_lines.clear();
    AvDevSetHook([](const std::string & line) {
        if (line.rfind("AvSetFlag", 0) == 0 || line.rfind("AvClearFlag", 0) == 0)
            s_lines.push_back(line);
    });
    // A character client of its own for the heroes.
    void * const before = PropGetSlot(CHARCLI_PROP_SLOT);
    PropSetSlot(CHARCLI_PROP_SLOT, CharCliContextCreate());
    const uint32_t look[5] = {};
    // Heroes 7 and 3 as agents 40 and 30: the active heroes go by agent, 30 first.
    for (uint32_t hero : {7u, 3u})
        CharCliOnHeroDataAdd(hero, 10 + hero, 1, 2, 900, 901, 1, 0, 0, look, look, nullptr);
    CharCliOnHeroActivate(7, 40, 1, 0);
    CharCliOnHeroActivate(3, 30, 1, 0);
    OpenGame();
    GameChild(UI_GAME_CHILD_VIEW, GmViewProc);
    const uint32_t none = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity());
    const auto at = [](float v) { return std::bit_cast<uint32_t>(v); };
    struct Step {
        uint32_t           message;
        std::vector<uint32_t> words;
        Lines              lines;
    };
    const Step steps[] = {
        {UI_MSG_MAP_POINT_SET, {at(120.0f), at(-40.5f), 0, 0}, {"AvSetFlag(0, 120.0, -40.5, 0)"}},
        {UI_MSG_MAP_POINT_SET, {none, none, 0, 0}, {"AvClearFlag(0)"}},
        {UI_MSG_MAP_POINT_SET, {none, at(8.0f), 0, 0}, {"AvSetFlag(0, inf, 8.0, 0)"}},
        {UI_MSG_MAP_POINT_SET, {none, none, 3, 0}, {"AvSetFlag(0, inf, inf, 3)"}},
        {UI_MSG_HERO_MOVE_TO_POINT, {40, at(5.0f), at(6.0f), 9, 0}, {"AvSetFlag(2, 5.0, 6.0, 9)"}},
        {UI_MSG_HERO_MOVE_TO_POINT, {30, at(7.0f), at(8.0f), 0, 0}, {"AvSetFlag(1, 7.0, 8.0, 0)"}},
        {UI_MSG_HERO_MOVE_TO_POINT, {30, none, none, 0, 0}, {"AvClearFlag(1)"}},
        {UI_MSG_HERO_MOVE_TO_POINT, {41, at(7.0f), at(8.0f), 0, 0}, {}},
    };
    for (const Step & step : steps) {
        FrBroadcastMessage(step.message, step.words.data(), 0);
        EXPECT_EQ(std::exchange(s_lines, {}), step.lines) << std::hex << step.message << ' ' << step.words[0];
    }
    AvDevSetHook(nullptr);
    FrDestroy(m_game);
    CharCliContextDestroy(PropGetSlot(CHARCLI_PROP_SLOT));
    PropSetSlot(CHARCLI_PROP_SLOT, before);
}

// The view applies numeric preferences 17 (the view manager's target word), 57 and 58 (the
// automatic candidate's modes) and 59 (the target highlight's tag mask) when it is made and when
// they change; other preferences leave them alone, and so does a change after the view is gone.
// The highlight widens only in a battle instance of a map with team colours.
TEST_F(UiGameFrameTest, TheViewFollowsItsPreferences) {
    using Lines = std::vector<std::string>;
    static Lines s_lines;
    s_lines.clear();
    AvDevSetHook([](const std::string & line) {
        for (const char * name : {"AvSetSelectionMode", "AvSetTagMaskB"})
            if (line.rfind(name, 0) == 0)
                s_lines.push_back(line);
    });
    const auto take = [] { return std::exchange(s_lines, {}); };
    uint32_t teams = CONST_MAP_NONE, plain = CONST_MAP_NONE;
    // The first map with team colours and the first without.
    for (uint32_t map = 0; map < CONST_MAP_NONE; ++map) {
        uint32_t & first = ConstGetMission(map)->flags & 0x40000 ? teams : plain;
        if (first == CONST_MAP_NONE)
            first = map;
    }
    ASSERT_NE(teams, CONST_MAP_NONE);
    ASSERT_NE(plain, CONST_MAP_NONE);
    const PrefNumberId preferences[] = {17, 57, 58, 59, 60};
    uint32_t saved[std::size(preferences)];
    for (size_t i = 0; i < std::size(preferences); ++i)
        saved[i] = PrefGetNumber(preferences[i]);
    auto & mission = *MsCliGetContext();
    const uint32_t savedKind = mission.instanceKind, savedMap = mission.mapId;
    PrefSetNumber(17, 1);
    PrefSetNumber(57, 0);
    PrefSetNumber(58, 1);
    PrefSetNumber(59, 1);
    OpenGame();
    const FrameId view = GameChild(UI_GAME_CHILD_VIEW, GmViewProc);
    EXPECT_EQ(take(), (Lines{"AvSetSelectionMode(0)", "AvSetSelectionModeB(1)", "AvSetTagMaskB(0x404)"}));
    EXPECT_EQ(AvManagerGetTargetAgent(), 1u);
    struct Step {
        PrefNumberId preference;
        uint32_t     value, instance, map;
        Lines        lines;
    };
    const Step steps[] = {
        {17, 0, 0, plain, {}},
        {57, 1, 0, plain, {"AvSetSelectionMode(1)"}},
        {58, 0, 0, plain, {"AvSetSelectionModeB(0)"}},
        {59, 0, 1, teams, {"AvSetTagMaskB(0x404)"}},
        {59, 1, 1, teams, {"AvSetTagMaskB(0xa00249f)"}},
        {59, 0, 1, teams, {"AvSetTagMaskB(0x404)"}},
        {59, 1, 0, teams, {"AvSetTagMaskB(0x404)"}},
        {59, 0, 1, plain, {"AvSetTagMaskB(0x404)"}},
        {59, 1, 1, plain, {"AvSetTagMaskB(0x404)"}},
        {60, PrefGetNumber(60) ? 0u : 1u, 1, teams, {}},
    };
    for (const Step & step : steps) {
        mission.instanceKind = step.instance;
        mission.mapId = step.map;
        PrefSetNumber(step.preference, step.value);
        EXPECT_EQ(take(), step.lines) << step.preference << " = " << step.value << " on map " << step.map;
        EXPECT_EQ(AvManagerGetTargetAgent(), PrefGetNumber(17)) << step.preference << " = " << step.value;
    }
    FrDestroy(view);
    PrefSetNumber(17, 1);
    PrefSetNumber(57, 0);
    PrefSetNumber(59, 0);
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(AvManagerGetTargetAgent(), 0u);
    AvDevSetHook(nullptr);
    mission.instanceKind = savedKind;
    mission.mapId = savedMap;
    for (size_t i = 0; i < std::size(preferences); ++i)
        PrefSetNumber(preferences[i], saved[i]);
}

TEST_F(UiGameFrameTest, TheLoadingScreenBeingDestroyedNoLongerCounts) {
    OpenGame();
    const FrameId loading = GameChild(UI_GAME_CHILD_LOADING, LoadingProc);
    GameChild(UI_GAME_CHILD_VIEW, GmViewProc);
    FrDestroy(loading);
    EXPECT_EQ(s_statesAtDestroy, std::vector<uint32_t>{UI_SCREEN_IN_GAME});
    // Without the view the answer under a loading screen being destroyed is the pre-game's.
    FrDestroy(FrGetChild(m_game, UI_GAME_CHILD_VIEW));
    FrDestroy(GameChild(UI_GAME_CHILD_LOADING, LoadingProc));
    EXPECT_EQ(s_statesAtDestroy.back(), uint32_t(UI_SCREEN_LOGIN));
}

TEST_F(UiGameFrameTest, DownloadModeReachesTheDownloaderOnTheSecondTick) {
    OpenGame();
    s_requests.clear();
    UiGameSetDownloadMode(UI_GAME_DOWNLOAD_CREATION);
    UiGameSetDownloadMode(UI_GAME_DOWNLOAD_LOADING);
    Tick();
    EXPECT_EQ(DnTestGetMode(), 0u);
    Tick();
    EXPECT_EQ(DnTestGetMode(), uint32_t(UI_GAME_DOWNLOAD_LOADING));
    EXPECT_TRUE(s_requests.empty());

    // The pre-game mode also starts the primary list afresh; later ticks change nothing.
    UiGameSetDownloadMode(UI_GAME_DOWNLOAD_PREGAME);
    Tick();
    EXPECT_EQ(DnTestGetMode(), uint32_t(UI_GAME_DOWNLOAD_LOADING));
    Tick();
    EXPECT_EQ(DnTestGetMode(), uint32_t(UI_GAME_DOWNLOAD_PREGAME));
    const std::vector<uint32_t> requests = s_requests;
    EXPECT_FALSE(requests.empty());
    Tick();
    Tick();
    EXPECT_EQ(s_requests, requests);
}

TEST_F(UiGameFrameTest, TheCommandLineLoginGoesToTheFirstPregameScreenOnly) {
    SetStart(L"first.player@example.invalid", L"secret-2", L"Ada Quill");
    OpenGame();
    EXPECT_EQ(LoginsPosted(), 1u);
    EXPECT_EQ(MainGetStartRecord()->password[0], L'\0');
    UiGameLogout();
    EXPECT_EQ(LoginsPosted(), 0u);
    EXPECT_NE(FrGetChild(m_game, UI_GAME_CHILD_PREGAME), 0u);
}

void StubProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}

// Which of children 0-17 of the game-screen frame exist, as a bit each.
uint32_t ChildBits(FrameId game) {
    uint32_t bits = 0;
    for (uint32_t id = 0; id <= UI_GAME_CHILD_LAST; ++id)
        if (FrGetChild(game, id))
            bits |= 1u << id;
    return bits;
}

// The children's notifications in a row, each followed by the children there are and the screen.
TEST_F(UiGameFrameTest, ChildNotificationsSwitchScreens) {
    OpenGame();
    constexpr uint32_t PREGAME = 1u << UI_GAME_CHILD_PREGAME;
    const uint32_t storeWords[3] = {11, 12, 13};
    const wchar_t renamed[] = L"renamed.player@example.invalid";
    struct Step {
        uint32_t     child, code;
        const void * data;
        uint32_t     children;
        uint32_t     state;
    };
    const Step steps[] = {
        {UI_GAME_CHILD_PREGAME, 7, nullptr, PREGAME | 1u << UI_GAME_CHILD_ACCOUNT_EDIT, UI_SCREEN_ACCOUNT_EDIT},
        {UI_GAME_CHILD_PREGAME, 8, nullptr, PREGAME | 1u << 1 | 1u << 2, UI_SCREEN_ACCOUNT_EDIT},
        {UI_GAME_CHILD_PREGAME, 10, storeWords, PREGAME | 1u << 1 | 1u << 2 | 1u << 4, UI_SCREEN_STORE},
        {UI_GAME_CHILD_PREGAME, 13, renamed, PREGAME | 1u << 1 | 1u << 2 | 1u << 4, UI_SCREEN_STORE},
        // Back without logging out: the new pre-game screen has no block and shows the selection.
        {UI_GAME_CHILD_OTHER_DIALOG, 7, nullptr, PREGAME, UI_SCREEN_CHAR_SELECT},
        {UI_GAME_CHILD_OTHER_DIALOG, 6, nullptr, PREGAME, UI_SCREEN_LOGIN},
        {UI_GAME_CHILD_OTHER_DIALOG, 9, nullptr, PREGAME | 1u << UI_GAME_CHILD_OTHER_DIALOG, UI_SCREEN_LOGIN},
    };
    for (const Step & step : steps) {
        FrameId child = FrGetChild(m_game, step.child);
        if (!child)
            child = FrCreate(m_game, 0, step.child, StubProc, 0, nullptr);
        const FrameId pregame = FrGetChild(m_game, UI_GAME_CHILD_PREGAME);
        FrNotifyParent(child, step.code, 0, reinterpret_cast<uintptr_t>(step.data));
        EXPECT_EQ(ChildBits(m_game), step.children) << step.child << ' ' << step.code;
        EXPECT_EQ(UiGetScreenState(), step.state) << step.child << ' ' << step.code;
        // The dialog's answers bring a new pre-game screen; the others keep it.
        EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_PREGAME) == pregame, step.child != UI_GAME_CHILD_OTHER_DIALOG || step.code > 7);
    }
    EXPECT_EQ(std::wstring(MsCliGetPregameParams()), renamed);
}

TEST_F(UiGameFrameTest, TheObservedAgentChangingLeavesAnExistingViewAlone) {
    OpenGame();
    // As the agent view sends it: the observed agent and its marker.
    const AvObservedRecord observed = {};
    FrBroadcastMessage(UI_MSG_OBSERVED_AGENT_CHANGED, &observed, 0);
    const FrameId view = FrGetChild(m_game, UI_GAME_CHILD_VIEW);
    ASSERT_NE(view, 0u);
    EXPECT_EQ(ChildBits(m_game), 1u << UI_GAME_CHILD_VIEW);
    const FrameId extra = FrCreate(m_game, 0, UI_GAME_CHILD_NOTICE, StubProc, 0, nullptr);
    FrBroadcastMessage(UI_MSG_OBSERVED_AGENT_CHANGED, &observed, 0);
    EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_VIEW), view);
    EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_NOTICE), extra);
}

// The party's notice and question come as boxes when they carry a text, and as nothing when not.
TEST_F(UiGameFrameTest, PartyNoticeAndQuestionBoxes) {
    OpenGame();
    // The text of its own, as the party client's record holds it.
    std::vector<uint16_t> words;
    for (const uint16_t * w = TextEncodeId(23); *w; ++w)
        words.push_back(*w);
    words.push_back(0);
    const uint16_t * text = words.data();
    struct Case {
        uint32_t         message;
        const uint16_t * text;
        uint32_t         child;
        uint32_t         style;  // 0: no box
    };
    const Case cases[] = {
        {UI_MSG_PARTY_S473, nullptr, UI_GAME_CHILD_NOTICE, 0},
        {UI_MSG_PARTY_S491, nullptr, UI_GAME_CHILD_QUESTION, 0},
        {UI_MSG_PARTY_S473, text, UI_GAME_CHILD_NOTICE, 0x288000},
        {UI_MSG_PARTY_S491, text, UI_GAME_CHILD_QUESTION, 0x294000},
    };
    for (const Case & c : cases) {
        if (c.message == UI_MSG_PARTY_S473) {
            const uint16_t * record[1] = {c.text};
            FrBroadcastMessage(c.message, record, 0);
        } else {
            const PyCliReasonNotice notice{1, c.text};
            FrBroadcastMessage(c.message, &notice, 0);
        }
        const FrameId box = FrGetChild(m_game, c.child);
        ASSERT_EQ(box != 0, c.style != 0) << c.child;
        if (!box)
            continue;
        EXPECT_EQ(FrTestStyle(box, c.style), c.style);
        EXPECT_TRUE(FrHasProc(box, UiCtlMsgBoxProc));
        EXPECT_TRUE(FrHasProc(box, UiCtlDlgProc));
        EXPECT_NE(FrGetChild(box, DLG_MSG_CHILD_TEXT), 0u);
    }
}

// Territories 5 and 6 make accounts on a web page when the text language is 7.
TEST_F(UiGameFrameTest, AccountCreationByTerritoryAndLanguage) {
    // An installation of the user's own, so the territory has a key to be kept under.
    OsRegKey key = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
    OsRegSetString(key, L"Path", L"C:\\Fenmoor\\Ov.exe");
    OsRegCloseKey(key);
    OpenGame();
    const uint32_t language = TextGetLanguage();
    // The wizard shows its texts in the language.
    m_strings->AddLanguage(7);
    struct Case {
        int32_t  territory;
        uint32_t language;
        bool     child;
    };
    for (const Case c : {Case{5, 7, false}, Case{6, 7, false}, Case{4, 7, true}, Case{5, 0, true}}) {
        InSetTerritory(uint32_t(c.territory));
        TextSetLanguage(c.language);
        ASSERT_EQ(InGetTerritory(), c.territory);
        ASSERT_EQ(TextGetLanguage(), c.language);
        FrNotifyParent(m_screen, 8, 0, 0);
        EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_ACCOUNT_CREATE) != 0, c.child) << c.territory << ' ' << c.language;
        if (const FrameId child = FrGetChild(m_game, UI_GAME_CHILD_ACCOUNT_CREATE))
            FrDestroy(child);
    }
    TextSetLanguage(language);
    OsRegDeleteKey(OsRegCurrentUser(), InGetProductKey());
}

// What the pre-game screen finds when the login reply reaches it.
struct AtReply {
    uint32_t     accountWord;
    std::wstring accountName;
    uint32_t     territoryPref;
    int32_t      registryTerritory;
    uint32_t     offer;
};
std::vector<AtReply> s_atReply;
// Stands for the account's preferences the server keeps: set as the screen hears of the reply.
uint32_t s_offerAtReply;

void RecordAtReply(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == UI_PREGAME_LOGGED_IN)
        s_atReply.push_back({UiContextGet()->accountKey[0], MsCliGetPregameParams(), PrefGetValue(PREF_VALUE_TERRITORY),
                             InGetTerritory(), PrefGetNumber(37)});
    if (msg->message == UI_PREGAME_LOGGED_IN)
        PrefSetNumber(37, s_offerAtReply);
    FrDefaultProc(msg, data, result);
}

// The login reply's steps: the account, the preferences and the name before the pre-game screen
// hears of it; then account editing for a fresh account, the territory, the resume question and
// the offer of concise texts, each only when the reply or the account calls for it.
TEST_F(UiGameFrameTest, LoginReplyStepsInOrder) {
    OsRegKey reg = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
    OsRegSetString(reg, L"Path", L"C:\\Fenmoor\\Ov.exe");
    OsRegCloseKey(reg);
    UiContextCreate();
    const uint8_t instance[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3};
    UiPregameTestWriteResumeRecord(instance);
    // Another server's address as the authentication server sends it (family 2, port 6112 and
    // 127.0.0.1 in network order, then zeros), and a matrix card's three cells.
    const uint8_t address[24] = {2, 0, 0x17, 0xE0, 127, 0, 0, 1};
    const uint32_t cells[3] = {4, 40, 76};
    struct Case {
        const char *             name;
        uint32_t                 territory;
        uint32_t                 pref;  // the preference holds 0-6
        const uint8_t *          address;
        const uint32_t *         cells;
        bool                     resumable, offer;
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {"fresh account", uint32_t(-1), 0, nullptr, nullptr, true, true, {"account editing", "concise offer"}},
        {"no territory, another server's address", uint32_t(-1), 0, address, nullptr, false, false, {}},
        {"no territory, a matrix card", uint32_t(-1), 0, nullptr, cells, false, false, {"account editing"}},
        {"territory 3", 3, 3, nullptr, nullptr, false, false, {}},
    };
    for (const Case & c : cases) {
        OpenGame();
        FrAttachProc(m_screen, RecordAtReply, 0);
        PrefSetValue(PREF_VALUE_TERRITORY, 4);
        InSetTerritory(2);
        // Set before the login, the offer goes with the preferences' reset.
        PrefSetNumber(37, 1);
        s_offerAtReply = c.offer ? 1 : 0;
        s_atReply.clear();
        GcLoginResult reply{};
        reply.accountId[0] = 0x5A;
        wcscpy(reply.email, L"stepwise@example.invalid");
        reply.accountTerritory = c.territory;
        if (c.address)
            std::memcpy(reply.address, c.address, sizeof reply.address);
        if (c.cells) {
            reply.matrixFlag = 1;
            std::memcpy(reply.matrixChallenge, c.cells, sizeof reply.matrixChallenge);
        }
        if (c.resumable)
            std::memcpy(reply.characterRecord, instance, sizeof instance);
        CliTestTakeCalls();
        FrNotifyParent(m_screen, 11, 0, reinterpret_cast<uintptr_t>(&reply));

        ASSERT_EQ(s_atReply.size(), 1u) << c.name;
        EXPECT_EQ(s_atReply[0].accountWord, 0x5Au) << c.name;
        EXPECT_EQ(s_atReply[0].accountName, reply.email) << c.name;
        // The territory is stored after the screen heard of the reply.
        EXPECT_EQ(s_atReply[0].territoryPref, 4u) << c.name;
        EXPECT_EQ(s_atReply[0].registryTerritory, 2) << c.name;
        EXPECT_EQ(s_atReply[0].offer, 0u) << c.name;
        EXPECT_EQ(PrefGetValue(PREF_VALUE_TERRITORY), c.pref) << c.name;
        EXPECT_EQ(InGetTerritory(), int32_t(c.territory)) << c.name;
        std::vector<std::string> created;
        const FrameId edit = FrGetChild(m_game, UI_GAME_CHILD_ACCOUNT_EDIT);
        if (edit && FrHasProc(edit, ActEditProc))
            created.push_back("account editing");
        const FrameId offer = FrGetChild(m_game, UI_GAME_CHILD_CONCISE_OFFER);
        if (offer && FrHasProc(offer, ActDlgConciseSkillTextOfferProc))
            created.push_back("concise offer");
        EXPECT_EQ(created, c.created) << c.name;
        // The question at login comes without the countdown.
        const FrameId reconnect = FrGetChild(m_game, UI_GAME_CHILD_RECONNECT_LOGIN);
        EXPECT_EQ(reconnect != 0, c.resumable) << c.name;
        if (reconnect) {
            EXPECT_TRUE(FrHasProc(reconnect, UiReconnectProc)) << c.name;
            EXPECT_EQ(FrGetChild(reconnect, UI_RECONNECT_CHILD_TIMER), 0u) << c.name;
            EXPECT_TRUE(FrIsEnabled(FrGetChild(reconnect, UI_RECONNECT_CHILD_YES))) << c.name;
        }
        EXPECT_EQ(UiGetScreenState(), c.created.empty() ? UI_SCREEN_CHAR_SELECT : UI_SCREEN_ACCOUNT_EDIT) << c.name;
        InSetTerritory(0);
        FrDestroy(m_game);
    }
    PrefSetNumber(37, 0);
    UiContextDestroy();
    OsRegDeleteKey(OsRegCurrentUser(), InGetProductKey());
}


// ---- travel ----------------------------------------------------------------------------------

std::vector<std::string> g_connection;
std::vector<std::vector<uint32_t>> g_sent;
std::vector<uint32_t> g_broadcasts;

// The first map whose constant record has the type.
uint32_t MapOfType(uint32_t type) {
    for (uint32_t map = 0; map < MSCLI_MAP_NONE; ++map)
        if (ConstGetMission(map)->type == type)
            return map;
    ADD_FAILURE() << "no map of type " << type;
    return 0;
}

class UiGameTravelTest : public UiGameFrameTest {
protected:
    void SetUp() override {
        UiGameFrameTest::SetUp();
        g_connection.clear();
        g_sent.clear();
        g_broadcasts.clear();
        MsCliDevRecordConnection(true);
        AvDevSetHook([](const std::string & line) {
            if (line.rfind("Gc", 0) == 0)
                g_connection.push_back(line);
        });
        GcGameTestSetSendHook([](const std::vector<uint32_t> & words) { g_sent.push_back(words); });
        FrTestSetBroadcastHook([](uint32_t message, const void *) {
            if (message == UI_MSG_TRAVEL_ABORTED)
                g_broadcasts.push_back(message);
        });
        OpenGame();
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        GcGameTestSetSendHook(nullptr);
        AvDevSetHook(nullptr);
        MsCliDevRecordConnection(false);
        UiGameFrameTest::TearDown();
    }
    // A fresh mission client in a map of the type: an outpost of a running session, or an
    // explorable map.
    static void EnterMap(bool partyOutpost, uint32_t map = 0) {
        MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
        PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
        MsCliSetSessionRunning(true);
        // Message 414: code, player, map, kind, district, region, explorable.
        const uint32_t record[7] = {414, 1, map, 0, 0, 0, partyOutpost ? 0u : 1u};
        MsCliOnInstanceInfo(record, nullptr);
        g_sent.clear();
    }
    bool BoxShown() const { return FrGetChild(m_game, UI_GAME_CHILD_TRAVEL_CANCEL) != 0; }
    bool ScreensEnabled() const { return FrIsEnabled(FrGetChild(m_game, UI_GAME_CHILD_PREGAME)); }
};

// Each travel message in a party outpost and in an explorable map: the party's request and no
// box there; the mission client's redirect, the cancel box and the screens disabled here.
TEST_F(UiGameTravelTest, TravelGoesThroughThePartyOnlyInAPartyOutpost) {
    const uint32_t outpost = MapOfType(2), explorable = MapOfType(0);
    const uint8_t key[16] = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    uint32_t keyWords[4];
    std::memcpy(keyWords, key, sizeof key);
    const DistrictTarget district{explorable, 2, 3, 4};
    const DistrictTarget toOutpost{outpost, -2, 1, 0};
    struct Case {
        const char *           name;
        uint32_t               message;
        const void *           data;
        bool                   partyOutpost;
        std::vector<uint32_t>  sent;        // the party's request, or none
        std::string            redirect;    // the mission client's redirect, or none
    };
    const std::string none;
    const Case cases[] = {
        // Kind 1: a map, with or without a district; an outpost redirects with region slot 1,
        // a map of type 0 with slot 5.
        {"549 in outpost", UI_MSG_TRAVEL_MAP549, nullptr, true, {184, 549, uint32_t(-3), 0, uint32_t(-1), 1}, none},
        {"district in outpost", UI_MSG_TRAVEL_TO_DISTRICT, &district, true, {184, explorable, 2, 4, 3, 1}, none},
        {"district explorable", UI_MSG_TRAVEL_TO_DISTRICT, &district, false, {},
         "GcRedirectMission(5, " + std::to_string(explorable) + ", 4, 2, 0, 3)"},
        {"outpost explorable", UI_MSG_TRAVEL_TO_DISTRICT, &toOutpost, false, {},
         "GcRedirectMission(1, " + std::to_string(outpost) + ", 0, -2, 0, 1)"},
        // Kind 0: an instance.
        {"instance in outpost", UI_MSG_TRAVEL_RECORD, key, true, {183, keyWords[0], keyWords[1], keyWords[2], keyWords[3], 1}, none},
        {"instance explorable", UI_MSG_TRAVEL_RECORD, key, false, {}, "GcRedirectMission(2, 0, 4294967295, -3, 7, -1)"},
        // Kind 2: the return journey.
        {"return in outpost", UI_MSG_TRAVEL_KIND2, nullptr, true, {185, 1}, none},
        {"return explorable", UI_MSG_TRAVEL_KIND2, nullptr, false, {}, "GcRedirectMission(1, 0, 0, -3, 0, -1)"},
    };
    for (const Case & c : cases) {
        EnterMap(c.partyOutpost, c.partyOutpost ? outpost : explorable);
        g_connection.clear();
        FrBroadcastMessage(c.message, c.data, 0);
        const std::vector<std::vector<uint32_t>> sent = std::exchange(g_sent, {});
        if (c.partyOutpost) {
            EXPECT_EQ(sent, std::vector<std::vector<uint32_t>>{c.sent}) << c.name;
            EXPECT_TRUE(g_connection.empty()) << c.name;
            EXPECT_FALSE(BoxShown()) << c.name;
            EXPECT_TRUE(ScreensEnabled()) << c.name;
            continue;
        }
        EXPECT_TRUE(sent.empty()) << c.name;
        EXPECT_EQ(g_connection, std::vector<std::string>{c.redirect}) << c.name;
        EXPECT_TRUE(BoxShown()) << c.name;
        EXPECT_FALSE(ScreensEnabled()) << c.name;
        if (const FrameId box = FrGetChild(m_game, UI_GAME_CHILD_TRAVEL_CANCEL))
            FrDestroy(box);
        EXPECT_TRUE(ScreensEnabled()) << c.name;
    }
}

// The last outpost: none recorded (877) does nothing; a recorded one is travelled to with the
// party's flag 0. A question answered 11 repeats the last travel with flag 0; with none yet
// (kind 3) nothing goes out and no box comes.
TEST_F(UiGameTravelTest, LastOutpostAndTheRepeatedTravel) {
    const uint32_t outpost = MapOfType(2), explorable = MapOfType(0);
    for (const bool partyOutpost : {true, false}) {
        // A new frame has no last travel.
        FrDestroy(m_game);
        OpenGame();
        const FrameId question = FrCreate(m_game, 0, UI_GAME_CHILD_QUESTION, StubProc, 0, nullptr);
        EnterMap(false, explorable);
        g_connection.clear();
        FrNotifyParent(question, 11, 0, 0);
        FrBroadcastMessage(UI_MSG_TRAVEL_LAST_OUTPOST, nullptr, 0);
        EXPECT_TRUE(g_sent.empty());
        EXPECT_TRUE(g_connection.empty());
        EXPECT_FALSE(BoxShown());

        // The outpost recorded, then the map the player is in now.
        EnterMap(true, outpost);
        const uint32_t here[7] = {414, 1, partyOutpost ? outpost : explorable, 0, 0, 0, partyOutpost ? 0u : 1u};
        MsCliOnInstanceInfo(here, nullptr);
        g_sent.clear();
        const std::string redirect = "GcRedirectMission(1, " + std::to_string(outpost) + ", 0, -3, 0, -1)";
        const std::vector<uint32_t> request{184, outpost, uint32_t(-3), 0, uint32_t(-1), 0};
        for (const bool repeat : {false, true}) {
            if (repeat)
                FrNotifyParent(question, 11, 0, 0);
            else
                FrBroadcastMessage(UI_MSG_TRAVEL_LAST_OUTPOST, nullptr, 0);
            EXPECT_EQ(std::exchange(g_sent, {}), partyOutpost ? std::vector<std::vector<uint32_t>>{request}
                                                              : std::vector<std::vector<uint32_t>>{})
                << partyOutpost << repeat;
            EXPECT_EQ(std::exchange(g_connection, {}),
                      partyOutpost ? std::vector<std::string>{} : std::vector<std::string>{redirect})
                << partyOutpost << repeat;
            EXPECT_EQ(BoxShown(), !partyOutpost) << partyOutpost << repeat;
        }
    }
}

// Declining the party's question and cancelling the travel's box tell the district selector
// that the travel ended; the box's cancel also cancels the pending redirect and goes.
TEST_F(UiGameTravelTest, DeclinedAndCancelledTravelIsAborted) {
    EnterMap(false, MapOfType(0));
    const FrameId question = FrCreate(m_game, 0, UI_GAME_CHILD_QUESTION, StubProc, 0, nullptr);
    FrNotifyParent(question, 9, 0, 0);
    EXPECT_EQ(g_broadcasts.size(), 1u);
    EXPECT_TRUE(g_connection.empty());

    FrBroadcastMessage(UI_MSG_TRAVEL_KIND2, nullptr, 0);
    const FrameId box = FrGetChild(m_game, UI_GAME_CHILD_TRAVEL_CANCEL);
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(ScreensEnabled());
    g_connection.clear();
    FrNotifyParent(box, 7, 0, 0);
    EXPECT_EQ(g_broadcasts.size(), 2u);
    EXPECT_TRUE(!FrIsValid(box) || FrIsDestroying(box));
    EXPECT_TRUE(ScreensEnabled());
    EXPECT_EQ(g_connection, std::vector<std::string>{"GcCancelAccountRequests(15)"});
}

} // namespace
