// The game-screen frame's session: where an entering character is sent (the mission client's
// redirects, recorded), the loading screen and the map's first frame, and what follows when the
// session ends or its connection fails.
#include "Ui/Pregame/UiPregameFrameSupport.h"

#include "AgentView/Av.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Composite/Cps.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsnMapRules.h"
#include "Const/ConstMission.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Map.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Msg/GcIdentity.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"
#include "Ui/Shell/Loading/LdFrame.h"
#include "Ui/Pregame/Characters/UiChSelect.h"
#include "Ui/Pregame/Characters/UiChSummary.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Shell/Services/UiContext.h"
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiReconnect.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Support/TestSeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint8_t KEY[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3};

std::vector<std::string> s_lines;

void KeepLine(const std::string & line) {
    s_lines.push_back(line);
}

// The agent view's starts and stops, in order: the first step of its start, the last of its stop.
std::vector<std::string> s_agentView;

void KeepAgentViewStep(const char * step) {
    if (std::strcmp(step, "AvManagerInit") == 0)
        s_agentView.push_back("start");
    else if (std::strcmp(step, "AvManagerShutdown") == 0)
        s_agentView.push_back("stop");
}

// A character creation that answers its two broadcasts as told.
uint32_t s_creationFlags[2];

void CreationProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CREATE) {
        FrSubscribeMessage(msg->frame, UI_MSG_CHAR_CREATE_QUERY_LEAVING);
        FrSubscribeMessage(msg->frame, UI_MSG_CHAR_CREATE_QUERY_WAITING);
    } else if (msg->message == UI_MSG_CHAR_CREATE_QUERY_LEAVING || msg->message == UI_MSG_CHAR_CREATE_QUERY_WAITING) {
        *reinterpret_cast<uint32_t *>(result) = s_creationFlags[msg->message - UI_MSG_CHAR_CREATE_QUERY_LEAVING];
        return;
    }
    FrDefaultProc(msg, data, result);
}

// The bytes of a summary in `map`, in the instance `location` when given.
std::vector<uint8_t> Summary(uint32_t map, const uint8_t * location) {
    UiChSummary s;
    UiChSummaryInit(&s);
    s.map = map;
    if (location)
        std::memcpy(s.location, location, sizeof s.location);
    TArray<uint8_t> bytes;
    UiChSummaryPublish(&s, &bytes);
    return {bytes.Data(), bytes.Data() + bytes.Count()};
}

// The first map of that type, 877 when none.
uint32_t MapOfType(uint32_t type) {
    for (uint32_t map = 1; map < CONST_MAP_NONE; ++map)
        if (ConstGetMission(map)->type == type)
            return map;
    return CONST_MAP_NONE;
}

class UiGameSessionTest : public UiPregameFrameTest {
protected:
    void SetUp() override {
        // The loading screen's download tracking works on the downloader's archive, which
        // takes the test archive's place as the default one before any context exists.
        FileSetDefaultArchive(nullptr);
        ASSERT_TRUE(DnArchiveTestOpen(m_folder.Path(L"Session.dat").c_str(), 0));
        UiPregameFrameTest::SetUp();
        // The district counts an ended session purges live in the UI context.
        UiContextCreate();
        GcTestCatchPosts(true);
        PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
        MsCliDevRecordConnection(true);
        AvDevSetHook(KeepLine);
        AvDevSetStepHook(KeepAgentViewStep);
        CliTestRecord(true);
        s_lines.clear();
        s_agentView.clear();
        s_creationFlags[0] = s_creationFlags[1] = 0;
    }
    void TearDown() override {
        if (FrIsValid(m_game))
            FrDestroy(m_game);
        CliTestRecord(false);
        AvDevSetStepHook(nullptr);
        AvDevSetHook(nullptr);
        MsCliDevRecordConnection(false);
        MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
        PropSetSlot(MSCLI_PROP_SLOT, nullptr);
        ParamSetFlag(PARAM_RESETMAP, 0);
        UiContextDestroy();
        UiPregameFrameTest::TearDown();
        GcTestCatchPosts(false);
        DnArchiveTestClose();
    }
    void OpenGame() {
        m_game = FrCreate(m_host, FR_STYLE_FILL, 2, UiGameProc, 0, L"Game");
        s_lines.clear();
    }
    // The redirects recorded since the last call.
    static std::vector<std::string> Redirects() {
        std::vector<std::string> redirects;
        for (const std::string & line : std::exchange(s_lines, {}))
            if (line.rfind("GcRedirect", 0) == 0)
                redirects.push_back(line);
        return redirects;
    }
    uint32_t ChildBits() const {
        uint32_t bits = 0;
        for (uint32_t id = 0; id <= UI_GAME_CHILD_LAST; ++id)
            if (FrGetChild(m_game, id) && !FrIsDestroying(FrGetChild(m_game, id)))
                bits |= 1u << id;
        return bits;
    }
    // One frame of the program's loop, `ms` long.
    void Frame(uint32_t ms) {
        m_now += ms;
        TestTick(m_context, m_now);
        PropSetContext(m_context->prop);
    }
    // Logging out posts the portal's state.
    static size_t Posted(uint32_t id) {
        size_t count = 0;
        for (const GcPosted & posted : GcTestTakePosted())
            count += posted.id == id;
        return count;
    }

    CTestFolder m_folder{"session"};
    FrameId     m_game = 0;
};

// A map whose type has a region slot without the outpost flag: redirects to it go out.
uint32_t RedirectableMap() {
    for (uint32_t map = 1; map < CONST_MAP_NONE; ++map) {
        const uint32_t type = ConstGetMission(map)->type;
        if (type != 2 && type != 14 && type != 18 && MsCliMapToRegionSlot(map, 0) != MSN_REGION_SLOT_NONE)
            return map;
    }
    return CONST_MAP_NONE;
}

// The destination of each entry (as traced): the map asked for, the start's instance,
// "resetmap", the summary's instance, nothing, and summary maps no character may enter; an
// instance goes to the mission client as a district redirect of its key.
TEST_F(UiGameSessionTest, EntryTargets) {
    const uint32_t map = RedirectableMap();
    ASSERT_NE(map, CONST_MAP_NONE);
    // A map of type 21, which no character enters.
    const uint32_t type21 = MapOfType(21);
    ASSERT_NE(type21, CONST_MAP_NONE);
    const uint8_t zero[16] = {};
    const std::string toMap = "target " + std::to_string(map) + " kind 1 ";
    struct Case {
        const char *         name;
        uint32_t             map;
        const uint8_t *      key;
        bool                 resetMap;
        std::vector<uint8_t> summary;
        std::string          target;
    };
    const Case cases[] = {
        {"map", map, zero, false, Summary(map + 1, KEY), toMap},
        {"key", CONST_MAP_NONE, KEY, false, Summary(map, nullptr), "target 877 kind 0 "},
        {"resetmap", CONST_MAP_NONE, zero, true, Summary(map, KEY), "target 0 kind 1 "},
        {"summary instance", CONST_MAP_NONE, zero, false, Summary(map, KEY), "target 877 kind 0 "},
        {"summary map", CONST_MAP_NONE, zero, false, Summary(map, nullptr), toMap},
        {"nothing", CONST_MAP_NONE, zero, false, {}, "target 0 kind 1 "},
        {"summary 877", CONST_MAP_NONE, zero, false, Summary(CONST_MAP_NONE, nullptr), "target 0 kind 1 "},
        {"summary past 877", CONST_MAP_NONE, zero, false, Summary(900, nullptr), "target 0 kind 1 "},
        {"summary type 21", CONST_MAP_NONE, zero, false, Summary(type21, nullptr), "target 0 kind 1 "},
    };
    OpenGame();
    for (const Case & c : cases) {
        ParamSetFlag(PARAM_RESETMAP, c.resetMap ? 1 : 0);
        UiCharacterStart start{{}, 4, uint32_t(c.summary.size()), c.summary.empty() ? nullptr : c.summary.data()};
        std::memcpy(start.instanceKey, c.key, sizeof start.instanceKey);
        CTestLogLines log(true);
        UiGameEnterGame(m_game, c.map, start);
        EXPECT_TRUE(log.Has("0 trace ui game enter " + c.target)) << c.name;
        const std::vector<std::string> redirects = Redirects();
        if (c.target.find("kind 0") != std::string::npos) {
            EXPECT_EQ(redirects, std::vector<std::string>{"GcRedirectMission(2, 0, 4294967295, -3, 9, -1)"}) << c.name;
        }
        // The travel's cancel box stands until the loading screen replaces it.
        EXPECT_NE(FrGetChild(m_game, UI_GAME_CHILD_TRAVEL_CANCEL), 0u) << c.name;
        FrDestroy(FrGetChild(m_game, UI_GAME_CHILD_TRAVEL_CANCEL));
    }

    // A summary map keeps the district that UiGetDistrict gives (the last one visited, in
    // territory 2) when the account's territory shares its group, and loses it when not.
    PrefSetValue(4, 2);
    PrefSetValue(3, 1);
    const std::vector<uint8_t> summary = Summary(map, nullptr);
    const UiCharacterStart start{{}, 4, uint32_t(summary.size()), summary.data()};
    std::vector<bool> kept;
    for (const int32_t account : {0, 1, 2, 3, 4, 5, 6}) {
        GcTestSetAccountTerritory(account);
        int32_t territory = 0;
        uint32_t language = 0;
        UiGetDistrict(map, &territory, &language);
        UiGameEnterGame(m_game, CONST_MAP_NONE, start);
        const bool compatible = GcTerritoriesCompatible(uint32_t(account), territory);
        kept.push_back(compatible);
        char expected[96];
        std::snprintf(expected, sizeof expected, "GcRedirectMission(%u, %u, 0, %d, 0, %d)", MsCliMapToRegionSlot(map, 0),
                      map, compatible ? territory : -3, compatible ? int32_t(language) : -1);
        EXPECT_EQ(Redirects(), std::vector<std::string>{expected}) << account;
        FrDestroy(FrGetChild(m_game, UI_GAME_CHILD_TRAVEL_CANCEL));
    }
    GcTestSetAccountTerritory(0);
    // Both ways were taken.
    EXPECT_NE(std::count(kept.begin(), kept.end(), true), 0);
    EXPECT_NE(std::count(kept.begin(), kept.end(), false), 0);
}

// The character selection's play (code 12) names the character to the mission client before the
// entry; the pre-game screen's own entry (code 14) waits in the cancel box for the default
// redirect, and the box's cancel gives the screens back.
TEST_F(UiGameSessionTest, EnteringFromThePregameScreen) {
    OpenGame();
    GcCharacterEntry entry{};
    std::memcpy(entry.record, KEY, sizeof entry.record);
    wcscpy(entry.name, L"Wren Alder");
    const std::vector<uint8_t> summary = Summary(14, nullptr);
    entry.length = uint32_t(summary.size());
    std::memcpy(entry.data, summary.data(), summary.size());
    CharPlayRecord play{};
    std::memcpy(play.map, entry.record, sizeof play.map);
    std::memcpy(play.name, entry.name, sizeof play.name);
    play.length = entry.length;
    std::memcpy(play.data, entry.data, entry.length);
    play.status = 3;
    FrNotifyParent(FrGetChild(m_game, UI_GAME_CHILD_PREGAME), 12, 0, reinterpret_cast<uintptr_t>(&play));
    EXPECT_EQ(std::memcmp(MsCliGetInstanceKey(), KEY, 16), 0);
    EXPECT_EQ(std::wstring(MsCliGetInstanceName()), L"Wren Alder");
    const std::vector<std::string> redirects = Redirects();
    ASSERT_EQ(redirects.size(), 1u);
    EXPECT_NE(redirects[0].find(", 14, "), std::string::npos) << redirects[0];
    FrDestroy(FrGetChild(m_game, UI_GAME_CHILD_TRAVEL_CANCEL));

    for (const bool withRecord : {true, false}) {
        FrNotifyParent(FrGetChild(m_game, UI_GAME_CHILD_PREGAME), 14, 0, withRecord ? reinterpret_cast<uintptr_t>(&entry) : 0);
        EXPECT_EQ(Redirects(), std::vector<std::string>{"GcRedirectDefault()"});
        EXPECT_EQ(UiGameGetFlags(), withRecord ? UI_GAME_FLAG_ENTERING | UI_GAME_FLAG_WITH_CHARACTER : UI_GAME_FLAG_ENTERING);
        const FrameId box = FrGetChild(m_game, UI_GAME_CHILD_ENTER_CANCEL);
        ASSERT_NE(box, 0u);
        EXPECT_FALSE(FrIsEnabled(FrGetChild(m_game, UI_GAME_CHILD_PREGAME)));
        // A travel announced while the entry waits brings no loading screen.
        const uint32_t words[3] = {14, 0, 1};
        FrBroadcastMessage(UI_MSG_MISSION_S426, words, 0);
        EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_LOADING), 0u);
        FrNotifyParent(box, 7, 0, 0);
        EXPECT_TRUE(FrIsEnabled(FrGetChild(m_game, UI_GAME_CHILD_PREGAME)));
        EXPECT_EQ(ChildBits() & 1u << UI_GAME_CHILD_ENTER_CANCEL, 0u);
    }
}

// The announced travel replaces every screen by the loading screen; the map load opens the
// generator's map and starts the agent view, and the session's end stops both.
TEST_F(UiGameSessionTest, LoadingScreenAndMapLoad) {
    const uint32_t fileId = m_archive.PutGeneratedMap(OV_CONTENT_ROOT);
    ASSERT_NE(fileId, 0u);

    OpenGame();
    const uint32_t words[3] = {14, 0, 1};
    FrBroadcastMessage(UI_MSG_MISSION_S426, words, 0);
    EXPECT_EQ(ChildBits(), 1u << UI_GAME_CHILD_LOADING);
    EXPECT_EQ(UiGetScreenState(), UI_SCREEN_LOADING);

    wchar_t name[FILE_NAME_CHARS] = {};
    uint32_t result = 7;
    const MsCliLoadNoticeRecord missing{L"no such map", 14, 0, 0, 0, 0, 0, &result};
    {
        CTestLogLines log(true);
        FrBroadcastMessage(UI_MSG_MISSION_096, &missing, 0);
        EXPECT_TRUE(log.Has("Creating default map"));
    }
    // A map that does not load leaves the default map, 6,144 units a side on the origin.
    EXPECT_EQ(result, 1u);
    EXPECT_TRUE(MapIsOpen());
    MapRect rect = MapGetRect();
    EXPECT_EQ((std::vector<float>{rect.minX, rect.minY, rect.maxX, rect.maxY}),
              (std::vector<float>{-3072, -3072, 3072, 3072}));

    FileIdToName(fileId, name);
    const MsCliLoadNoticeRecord load{name, 14, 0, 3000, 2000, 0.5f, 1, &result};
    std::vector<std::string> traced;
    {
        CTestLogLines log(true);
        FrBroadcastMessage(UI_MSG_MISSION_096, &load, 0);
        traced = log.Lines();
    }
    EXPECT_EQ(result, 1u);
    EXPECT_TRUE(MapIsOpen());
    // The first frame looks from the camera's opening view: at 80 over the start position's
    // ground, from 400 away, 0.224 rad above the horizontal, on the side away from the start angle.
    Vec3 eye{}, target{};
    bool viewed = false;
    for (const std::string & line : traced)
        viewed = viewed || std::sscanf(line.c_str(), "0 trace ui game start view eye %f %f %f target %f %f %f", &eye.x,
                                       &eye.y, &eye.z, &target.x, &target.y, &target.z) == 6;
    ASSERT_TRUE(viewed);
    const float ground = MapGetTerrainAltitude({3000, 2000});
    const float across = 400 * std::cos(0.224f), up = 400 * std::sin(0.224f);
    const float expected[6] = {3000 - across * std::cos(0.5f), 2000 - across * std::sin(0.5f), ground - 80 - up,
                               3000, 2000, ground - 80};
    const float got[6] = {eye.x, eye.y, eye.z, target.x, target.y, target.z};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], expected[i], 0.02f) << i;
    EXPECT_EQ(MapGetId(), 14u);
    EXPECT_EQ(UiGameGetConnectFlags(), 1u);
    rect = MapGetRect();
    EXPECT_GT(rect.maxX, rect.minX);

    // The agent model reports in: the in-game view comes; with connect flag 0 the loading screen
    // would have been told to finish.
    FrBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
    EXPECT_EQ(UiGetScreenState(), UI_SCREEN_IN_GAME);
    // The game server may report again: the view stays, logged.
    const FrameId view = FrGetChild(m_game, UI_GAME_CHILD_VIEW);
    {
        CTestLogLines log;
        FrBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_VIEW), view);

    const uint32_t reason[1] = {0};
    FrBroadcastMessage(UI_MSG_MISSION_10E, reason, 0);
    EXPECT_FALSE(MapIsOpen());
    EXPECT_EQ(ChildBits(), 1u << UI_GAME_CHILD_PREGAME);
    EXPECT_EQ(s_agentView, (std::vector<std::string>{"start", "stop", "start", "stop"}));

    // A second entry starts them again; a load notice that no session end preceded replaces the
    // map; the frame's end stops what is running.
    FrBroadcastMessage(UI_MSG_MISSION_S426, words, 0);
    FrBroadcastMessage(UI_MSG_MISSION_096, &load, 0);
    EXPECT_EQ(result, 1u);
    FrBroadcastMessage(UI_MSG_MISSION_096, &load, 0);
    EXPECT_EQ(result, 1u);
    EXPECT_TRUE(MapIsOpen());
    FrDestroy(m_game);
    EXPECT_FALSE(MapIsOpen());
    EXPECT_EQ(s_agentView,
              (std::vector<std::string>{"start", "stop", "start", "stop", "start", "stop", "start", "stop"}));
}

// The id of the model the loading picture drew last, 0 when there is none.
uint32_t PictureModel(FrameId loading) {
    const FrameId picture = FrIsValid(loading) ? FrGetChild(loading, LD_CHILD_PICTURE) : 0;
    std::vector<HandleRec *> models;
    for (uint32_t layer = 0; picture && layer < IFrame::CONTENT_LAYERS && models.empty(); ++layer)
        IFrame::ContentCollect(FrMsgGetFrame(picture), layer, &models);
    return models.empty() ? 0 : GrModelTestPart(models[0], 0).modelId;
}

// The alpha byte the back end was handed for a model in a frame's commands, -1 when not drawn.
int DrawnAlpha(const std::vector<std::string> & lines, uint32_t model) {
    const std::string part = "PART model=" + std::to_string(model) + " ";
    for (const std::string & line : lines) {
        const size_t at = line.find(part);
        if (at == std::string::npos)
            continue;
        const size_t argb = line.find("argb=0x", at);
        return int(std::stoul(line.substr(argb + 7, line.find(' ', argb) - argb - 7), nullptr, 16) >> 24);
    }
    return -1;
}

// The loading screen fades out over the in-game view, not over what the last frame left: every
// frame clears before anything draws, and the picture goes to the back end ever more transparent
// until the screen is gone.
TEST_F(UiGameSessionTest, LoadingScreenFadesOutOverTheView) {
    const uint32_t fileId = m_archive.PutGeneratedMap(OV_CONTENT_ROOT);
    ASSERT_NE(fileId, 0u);
    IFrame::CycleWindowSize(800, 600);
    OpenGame();
    const uint32_t words[3] = {14, 0, 1};
    FrBroadcastMessage(UI_MSG_MISSION_S426, words, 0);
    const FrameId loading = FrGetChild(m_game, UI_GAME_CHILD_LOADING);
    wchar_t name[FILE_NAME_CHARS] = {};
    FileIdToName(fileId, name);
    uint32_t result = 0;
    // Connect flags 2, as the game server sends them: the loading screen is told to finish.
    const MsCliLoadNoticeRecord load{name, 14, 0, 3000, 2000, 0.5f, 2, &result};
    FrBroadcastMessage(UI_MSG_MISSION_096, &load, 0);
    ASSERT_EQ(result, 1u);
    Frame(100);
    FrBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
    ASSERT_NE(FrGetChild(m_game, UI_GAME_CHILD_VIEW), 0u);

    CGrRecorder & recorder = m_device.Recorder();
    std::vector<int> alphas;
    bool cleared = true;
    for (int frame = 0; frame < 30; ++frame) {
        const uint32_t model = PictureModel(loading);
        recorder.Clear();
        Frame(100);
        const std::vector<std::string> & lines = recorder.Lines();
        const auto clear = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string & l) { return l.find("CLEAR ") != std::string::npos; });
        const auto batch = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string & l) { return l.find("DRAW_BATCH") != std::string::npos; });
        cleared = cleared && clear != lines.end() && clear < batch;
        if (model)
            alphas.push_back(DrawnAlpha(lines, model));
    }
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(FrIsValid(loading) && !FrIsDestroying(loading));
    // A 1.5 s fade in frames of 0.1 s, each drawn, the first already a step into it.
    ASSERT_GE(alphas.size(), 14u);
    EXPECT_GT(alphas.front(), 200);
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend()) && alphas.back() < alphas.front() / 10)
        << ::testing::PrintToString(alphas);
}

// What follows an ended session (10E) or a failed connection (110), by reason or code.
TEST_F(UiGameSessionTest, SessionEndsAndFailures) {
    constexpr uint32_t PREGAME = 1u << UI_GAME_CHILD_PREGAME, RECONNECT = 1u << UI_GAME_CHILD_RECONNECT;
    constexpr uint32_t ACCOUNT = 1u << UI_GAME_CHILD_ACCOUNT_EDIT | 1u << 14, ERROR_16 = 1u << 16, ERROR_17 = 1u << 17;
    struct Case {
        const char * name;
        uint32_t     message, code;
        bool         resumable;
        uint32_t     flags;
        uint32_t     children;  // besides the in-game view
        int          countdown;  // the reconnect question's countdown flag, -1 for no question
        size_t       logouts;
    };
    const Case cases[] = {
        {"ended 7 resumable", UI_MSG_MISSION_10E, 7, true, 0, RECONNECT, 0, 0},
        {"ended 7 not resumable", UI_MSG_MISSION_10E, 7, false, 0, PREGAME | ERROR_17, -1, 0},
        {"ended 0", UI_MSG_MISSION_10E, 0, true, 0, PREGAME, -1, 0},
        {"ended 1 logging out", UI_MSG_MISSION_10E, 1, true, UI_GAME_FLAG_LOG_OUT, PREGAME, -1, 1},
        {"failed 5 resumable", UI_MSG_MISSION_110, 5, true, 0, RECONNECT, 1, 0},
        {"failed 187 resumable", UI_MSG_MISSION_110, 187, true, 0, RECONNECT, 1, 0},
        {"failed 5 not resumable", UI_MSG_MISSION_110, 5, false, 0, ERROR_16, -1, 0},
        {"failed 1", UI_MSG_MISSION_110, 1, true, 0, PREGAME, -1, 1},
        {"failed 1 entering", UI_MSG_MISSION_110, 1, true, UI_GAME_FLAG_ENTERING, 0, -1, 0},
        {"failed 106", UI_MSG_MISSION_110, 106, false, 0, ACCOUNT, -1, 0},
        {"failed 116", UI_MSG_MISSION_110, 116, false, 0, ACCOUNT, -1, 0},
        {"failed 40", UI_MSG_MISSION_110, 40, true, 0, ERROR_16, -1, 0},
        {"answered 0", UI_MSG_MISSION_110, 0, true, 0, 0, -1, 0},
    };
    const uint8_t other[16] = {1};
    for (const Case & c : cases) {
        // The game frame's end deletes the resume record: each case writes its own.
        UiPregameTestWriteResumeRecord(KEY);
        OpenGame();
        // A session in game: the view over nothing else, the travel's box gone.
        FrBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
        MsCliSetInstanceKey(c.resumable ? KEY : other);
        UiGameSetFlags(c.flags);
        CliTestTakeCalls();
        GcTestTakePosted();
        if (c.message == UI_MSG_MISSION_10E) {
            const uint32_t reason[1] = {c.code};
            FrBroadcastMessage(c.message, reason, 0);
        } else {
            MsCliTravelAnswer answer{c.code, {}, 0};
            FrBroadcastMessage(c.message, &answer, 0);
        }
        if (c.countdown >= 0) {
            // With the countdown the reconnect button waits behind the timer.
            const FrameId question = FrGetChild(m_game, UI_GAME_CHILD_RECONNECT);
            ASSERT_TRUE(question && FrHasProc(question, UiReconnectProc)) << c.name;
            EXPECT_EQ(FrGetChild(question, UI_RECONNECT_CHILD_TIMER) != 0, c.countdown == 1) << c.name;
            EXPECT_EQ(FrIsEnabled(FrGetChild(question, UI_RECONNECT_CHILD_YES)), c.countdown == 0) << c.name;
        }
        // A failure leaves the view standing unless the way back to the pre-game screen replaced it.
        EXPECT_EQ(ChildBits() & ~(1u << UI_GAME_CHILD_VIEW), c.children) << c.name;
        EXPECT_EQ((ChildBits() & 1u << UI_GAME_CHILD_VIEW) != 0, c.message == UI_MSG_MISSION_110 && !(c.children & PREGAME))
            << c.name;
        EXPECT_EQ(Posted(GC_APP_PORTAL_STATE), c.logouts) << c.name;
        FrDestroy(m_game);
    }
}

// A session that ends while character creation holds it changes nothing here; one that ends
// while creation was entering returns to the pre-game screen without logging out.
TEST_F(UiGameSessionTest, SessionEndDuringCharacterCreation) {
    for (const uint32_t holds : {1u, 0u}) {
        OpenGame();
        const FrameId pregame = FrGetChild(m_game, UI_GAME_CHILD_PREGAME);
        FrCreate(m_game, 0, UI_GAME_CHILD_CHAR_CREATE, CreationProc, 0, nullptr);
        s_creationFlags[0] = 1 - holds;
        s_creationFlags[1] = holds;
        UiPregameTestWriteResumeRecord(KEY);
        MsCliSetInstanceKey(KEY);
        GcTestTakePosted();
        const uint32_t reason[1] = {7};
        FrBroadcastMessage(UI_MSG_MISSION_10E, reason, 0);
        EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_PREGAME), pregame) << holds;
        EXPECT_EQ(ChildBits() & 1u << UI_GAME_CHILD_CHAR_CREATE, holds << UI_GAME_CHILD_CHAR_CREATE) << holds;
        EXPECT_EQ(ChildBits() & 1u << UI_GAME_CHILD_RECONNECT, 0u) << holds;
        EXPECT_EQ(Posted(GC_APP_PORTAL_STATE), 0u) << holds;
        FrDestroy(m_game);
    }
}

// The observe start opens character creation for an entry; the game server may send it again
// while creation is open: that one is logged and the creation stays.
TEST_F(UiGameSessionTest, RepeatedObserveStartKeepsTheCreation) {
    OpenGame();
    // The play-mode page enters (code 14) and waits for the server.
    const FrameId pregame = FrGetChild(m_game, UI_GAME_CHILD_PREGAME);
    FrCreate(pregame, 0, UI_PREGAME_CHILD_PAGE, FrDefaultProc, 0, nullptr);
    ASSERT_EQ(UiGetScreenState(), UI_SCREEN_PLAY_MODE);
    FrNotifyParent(pregame, 14, 0, 0);
    ASSERT_TRUE(UiGameGetFlags() & UI_GAME_FLAG_ENTERING);
    FrBroadcastMessage(UI_MSG_MISSION_S399, nullptr, 0);
    const FrameId creation = FrGetChild(m_game, UI_GAME_CHILD_CHAR_CREATE);
    ASSERT_NE(creation, 0u);
    EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_ENTER_CANCEL), 0u);
    {
        CTestLogLines log;
        FrBroadcastMessage(UI_MSG_MISSION_S399, nullptr, 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("character creation exists"), std::string::npos) << log.Lines()[0];
    }
    EXPECT_EQ(FrGetChild(m_game, UI_GAME_CHILD_CHAR_CREATE), creation);
}

// Seeded notifications of the game model with words of any value, and summaries with unknown
// items and professions, through the frame: nothing asserts.
TEST_F(UiGameSessionTest, MutatedNotifications) {
    const uint32_t seed = TestSeed("UiGameSessionTest");
    std::mt19937 rng(seed);
    OpenGame();
    CTestLogLines log(true);
    const uint32_t messages[] = {UI_MSG_MISSION_S426, UI_MSG_MISSION_096, UI_MSG_MISSION_10E, UI_MSG_MISSION_110,
                                 UI_MSG_MISSION_S438, UI_MSG_MISSION_S399};
    for (int i = 0; i < 5000; ++i) {
        uint32_t words[8];
        for (uint32_t & w : words)
            w = rng() % 4 ? rng() % 1000 : rng();
        const uint32_t message = messages[rng() % std::size(messages)];
        if (message == UI_MSG_MISSION_096) {
            uint32_t result = 1;
            const MsCliLoadNoticeRecord record{L"absent", words[0], words[1], 0, 0, 0, words[2], &result};
            FrBroadcastMessage(message, &record, 0);
        } else if (message == UI_MSG_MISSION_110) {
            MsCliTravelAnswer answer{words[0] % 200, {}, words[1]};
            FrBroadcastMessage(message, &answer, 0);
        } else {
            FrBroadcastMessage(message, words, 0);
        }
        if (i % 50 == 0) {
            // A live character of any appearance the tables take, wearing any item.
            if (HCompositePlayer player = CpsCreatePlayer(0, 0, rng(), {}, nullptr, nullptr)) {
                CpsSetActivePlayer(player);
                HandleClose(player);
                CpsSetItem(nullptr, 1 + rng() % 15, rng() % 8, rng() % 3);
            }
            // An entry with a summary of random bytes.
            std::vector<uint8_t> bytes(rng() % 65);
            for (uint8_t & b : bytes)
                b = uint8_t(rng());
            const UiCharacterStart start{{}, rng() % 5, uint32_t(bytes.size()), bytes.data()};
            UiGameEnterGame(m_game, CONST_MAP_NONE, start);
        }
        IFrame::CycleTick(10);
    }
    CpsSetActivePlayer(nullptr);
    SUCCEED() << "seed " << seed;
}

} // namespace

// The summary an update sends carries the character as it is now: its campaign from the
// character client, not the one stored when it entered; an unchanged character sends nothing.
TEST_F(UiGameSessionTest, SummarySentWithTheLiveCampaign) {
    OpenGame();
    HCompositePlayer player = CpsCreatePlayer(0, 0, 0, {}, nullptr, nullptr);
    ASSERT_TRUE(player);
    CpsSetActivePlayer(player);
    HandleClose(player);
    MsCliSetInstanceName(L"Ada Quill");
    // A map whose summary keeps the place (no flag 0x400).
    uint32_t map = 1;
    while (map < CONST_MAP_NONE && ConstGetMission(map)->flags & 0x400)
        ++map;
    const struct {
        uint32_t campaign;
        size_t   sends;
    } steps[] = {{3, 1}, {3, 0}, {4, 1}};
    for (const auto & [campaign, sends] : steps) {
        CharCliOnValue124(campaign);
        GcTestTakePosted();
        UiGameUpdateSummary(map, 0, 5);
        std::vector<GcPosted> sent;
        for (GcPosted & p : GcTestTakePosted())
            if (p.id == GC_APP_PLAY)
                sent.push_back(std::move(p));
        ASSERT_EQ(sent.size(), sends) << campaign;
        if (!sends)
            continue;
        GcPlayPayload play;
        ASSERT_EQ(sent[0].data.size(), sizeof play);
        std::memcpy(&play, sent[0].data.data(), sizeof play);
        UiChSummary summary;
        UiChSummaryInit(&summary);
        ASSERT_TRUE(UiChSummarySet(&summary, play.length, play.data, nullptr));
        EXPECT_EQ(summary.campaign, campaign);
        EXPECT_EQ(summary.map, map);
        EXPECT_EQ(summary.code, 5u);
    }
    CpsSetActivePlayer(nullptr);
}
