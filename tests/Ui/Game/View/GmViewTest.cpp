// The in-game view created as the game screen creates it, in a host frame, over the real mission,
// character, guild and item clients: the recorded calls of the parts not built yet give the order
// of the creation's steps; the HUD children, their hide mask and placements are read from the
// frames themselves.
#include "Ui/Shell/Errors/UiErrorSupport.h"
#include "Ui/Game/GmTestClients.h"

#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Guild/GuCli.h"
#include "Client/Guild/GuCliModel.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstMission.h"
#include "Const/ConstTypes.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrProjection.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"
#include "Text/Text.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/Chat/GmChat.h"
#include "../GmTestCamera.h"
#include "Ui/Game/Camera/GmCam.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Ui/Game/View/GmApi.h"
#include "Ui/Game/View/GmContext.h"
#include "Ui/Game/View/GmViewFrame.h"
#include "Ui/Game/View/GmViewState.h"
#include "Net/Game/Session/GcGame.h"
#include "Ui/Game/Walk/GmWalkState.h"
#include "Ui/Shell/Options/DlgCustomize.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t VIEW_CHILD = 6;
constexpr uint32_t NO_LOADING = 0x1;

// The first map of the generated mission table with the type, -1 when none has it.
int32_t MapOfType(uint32_t type) {
    for (uint32_t map = 0; map < CONST_MAP_NONE; ++map)
        if (ConstGetMission(map)->type == type)
            return int32_t(map);
    return -1;
}

class GmViewTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        m_host = Make({'H', 0, 0, 0, 1024, 768});
        GmTestClientsCreate();
        m_capture = LogCaptureOpen(false);
        m_listener = Make({'L', 0, 0, 0, 1, 1});
        FrSubscribeMessage(m_listener, UI_MSG_MAP_CONNECTION_STATE);
        On(m_listener, UI_MSG_MAP_CONNECTION_STATE, [this](const FrameMsg *, uintptr_t data) {
            const auto * words = reinterpret_cast<const uint32_t *>(data);
            Drain();
            m_lines.push_back("state " + std::to_string(words[0]) + " " + std::to_string(words[1]));
        });
    }
    void TearDown() override {
        if (FrIsValid(m_view))
            FrDestroy(m_view);
        LogCaptureClose(m_capture);
        GmTestClientsDestroy();
        CUiErrorTest::TearDown();
    }

    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }
    static void EnterMap(uint32_t map, uint32_t kind, int32_t district = 0, bool observing = false) {
        Mission().mapId = map;
        Mission().instanceKind = kind;
        Mission().district = district;
        Mission().observing = observing;
    }
    void Open(uint32_t flags = 0) {
        m_view = FrCreate(m_host, FR_STYLE_FILL, VIEW_CHILD, GmViewProc, flags, nullptr);
        ASSERT_NE(m_view, 0u);
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_view, id); }
    // The log lines of level 0 so far, in order with the listener's broadcasts.
    void Drain() {
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level)) {
            const std::wstring wide(text);
            if (level == 0)
                m_lines.emplace_back(wide.begin(), wide.end());
        }
    }
    // Those since the last call that start with one of the prefixes, and the broadcasts.
    std::vector<std::string> Take(std::vector<std::string> prefixes) {
        Drain();
        prefixes.push_back("state ");
        std::vector<std::string> out;
        for (const std::string & line : std::exchange(m_lines, {}))
            if (std::any_of(prefixes.begin(), prefixes.end(),
                            [&](const std::string & prefix) { return line.rfind(prefix, 0) == 0; }))
                out.push_back(line);
        return out;
    }
    uint32_t PlacementCount() {
        DlgCustomizeQuery query{};
        FrBroadcastMessage(UI_MSG_CUSTOMIZE_QUERY_WINDOWS, nullptr, reinterpret_cast<uintptr_t>(&query));
        return query.count;
    }

    FrameId                  m_host = 0, m_view = 0, m_listener = 0;
    LogCapture *             m_capture = nullptr;
    std::vector<std::string> m_lines;
};

TEST_F(GmViewTest, CreationStepsInOrder) {
    EnterMap(0, 0);
    // The inventory was open when the player left: the reopen pass makes it again.
    PrefSetWindowVisible(62, true);
    Open();
    const std::vector<std::string> steps = Take({"AtInitialize", "GmCam", "GmSkList", "GmViewCreate",
                                                "InvWindowProc created", "GmMatchShow",
                                                "GmCinematicEffectsProc", "GmLabel",
                                                "GmHelpGuideNoteMap"});
    const std::vector<std::string> want = {
        "AtInitialize()", "GmCamReset()", "GmCamFollowPlayer()", "GmCamSetModeRequest(7, 0)",
        "GmCamSetModeRequest(8, 0)", "GmCamSetModeRequest(9, 1)", "GmCamSetInvertY(0)", "GmSkListContextStart()",
        "GmViewCreatePartyMarkers()", "InvWindowProc created (parameter 0)",
        "GmMatchShow(view)",
        "GmCinematicEffectsProc created (parameter 0)",
    };
    ASSERT_GE(steps.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + want.size()), want);
    // The title label unless the map's record says otherwise, then the help guide.
    const std::vector<std::string> rest(steps.begin() + want.size(), steps.end());
    const ConstMission & mission = *ConstGetMission(0);
    std::vector<std::string> tail;
    if (mission.type != 14)
        tail.push_back("GmHelpGuideNoteMap(0, 0)");
    EXPECT_EQ(rest, tail);
    EXPECT_EQ(FrGetChild(m_view, 0) != 0, mission.type != 4 && mission.uiValues1[0] == 0);
    EXPECT_EQ(FrGetChild(m_view, GM_CHILD_CINEMATIC_EFFECTS) != 0, true);
}

TEST_F(GmViewTest, PlayAndObserverHuds) {
    const uint32_t play[] = {11, 12, 13, 14, 15, 75, 77, 79, 84, 85, 92, 93, 94, 95, 96, 101, 102, 103, 104, 108,
                             109, 110, 111, 112, 113};
    const uint32_t observer[] = {12, 14, 15, 77, 85, 86, 88, 94, 96, 102, 110, 111};
    for (const bool observing : {false, true}) {
        SCOPED_TRACE(observing);
        EnterMap(0, 2, 0, observing);
        Open();
        std::vector<uint32_t> built;
        for (uint32_t id = 0; id <= GM_CHILD_MASKED_LAST; ++id)
            // Child 0 is the map's title label.
            if (Child(id) && id != 0 && id != GM_CHILD_CINEMATIC_EFFECTS)
                built.push_back(id);
        if (observing)
            EXPECT_EQ(built, std::vector<uint32_t>(std::begin(observer), std::end(observer)));
        else
            EXPECT_EQ(built, std::vector<uint32_t>(std::begin(play), std::end(play)));
        EXPECT_EQ(PlacementCount(), observing ? 9u : 26u);
        // The reset shuts the walk module down; without an own character nobody walks.
        EXPECT_EQ(IGmWalk::Get().player, 0u);
        EXPECT_EQ(IGmWalk::Get().mode & IGmWalk::MODE_DOUBLE_TAP, PrefGetNumber(66) ? 1u : 0u);
        Take({});
        FrDestroy(m_view);
        // Outside observer mode the leave sound plays; both end with the state broadcast.
        EXPECT_EQ(Take({"GmCamReset", "AtShutdown"}),
                  (std::vector<std::string>{"GmCamReset()", "AtShutdown()", "state 0 0"}));
        EXPECT_EQ(IGmWalk::Get().mode, 0u);
    }
}

TEST_F(GmViewTest, OutpostDistrictAndBattleWeaponBar) {
    EnterMap(0, 0, 3);
    Open();
    EXPECT_NE(Child(GM_CHILD_DISTRICT), 0u);
    EXPECT_NE(Child(GM_CHILD_WEAPON_BAR), 0u);
    FrDestroy(m_view);
    // In a battle instance the district selector goes; the weapon bar goes in a map of a chapter.
    uint32_t chaptered = CONST_MAP_NONE;
    for (uint32_t map = 0; map < CONST_MAP_NONE && chaptered == CONST_MAP_NONE; ++map)
        if (ConstGetMission(map)->chapter)
            chaptered = map;
    ASSERT_NE(chaptered, CONST_MAP_NONE);
    EnterMap(chaptered, 1, 3);
    Open();
    EXPECT_EQ(Child(GM_CHILD_DISTRICT), 0u);
    EXPECT_EQ(Child(GM_CHILD_WEAPON_BAR), 0u);
}

TEST_F(GmViewTest, EnteringWithoutLoadingScreenHoldsTheHud) {
    EnterMap(0, 0);
    Open(NO_LOADING);
    EXPECT_TRUE(Take({"GmMatchShow"}).empty());
    for (uint32_t id = 10; id <= GM_CHILD_MASKED_LAST; ++id) {
        if (const FrameId child = Child(id)) {
            EXPECT_FALSE(FrIsEnabled(child)) << id;
        }
    }
    EXPECT_TRUE(FrIsEnabled(Child(GM_CHILD_CINEMATIC_EFFECTS)));
    EXPECT_TRUE(GmViewGetState().flags.hudHeld && GmViewGetState().flags.letterbox);
    // The end of the cinematic shows them again, but the trade button keeps its own reason.
    GmViewSetHudHidden(m_view, GM_HIDE_HUD, true);
    for (uint32_t id = 10; id <= GM_CHILD_MASKED_LAST; ++id) {
        if (const FrameId child = Child(id)) {
            EXPECT_EQ(FrIsEnabled(child) != 0, id != GM_CHILD_BTN_TRADE) << id;
        }
    }
}

TEST_F(GmViewTest, HideReasons) {
    EnterMap(0, 0);
    Open();
    const FrameId chat = Child(GM_CHILD_CHAT);
    ASSERT_TRUE(FrIsEnabled(chat));
    // Two reasons need two clears.
    GmViewSetChildHidden(m_view, GM_CHILD_CHAT, false, GM_HIDE_HUD);
    GmViewSetChildHidden(m_view, GM_CHILD_CHAT, false, GM_HIDE_CUSTOMISED);
    GmViewSetChildHidden(m_view, GM_CHILD_CHAT, true, GM_HIDE_HUD);
    EXPECT_FALSE(FrIsEnabled(chat));
    EXPECT_TRUE(GmViewHideReasonClear(GM_CHILD_CHAT, GM_HIDE_HUD));
    EXPECT_FALSE(GmViewHideReasonClear(GM_CHILD_CHAT, GM_HIDE_CUSTOMISED));
    GmViewSetChildHidden(m_view, GM_CHILD_CHAT, true, GM_HIDE_CUSTOMISED);
    EXPECT_TRUE(FrIsEnabled(chat));
    // Reason 1 covers 10..133, reason 2 11..131.
    struct Case {
        uint32_t reason, first, last;
    };
    for (const Case c : {Case{GM_HIDE_HUD, 10, 133}, Case{GM_HIDE_WORLD_MAP, 11, 131}}) {
        GmViewSetHudHidden(m_view, c.reason, false);
        for (uint32_t id = 0; id <= GM_CHILD_MASKED_LAST; ++id)
            EXPECT_EQ(GmViewHideReasonClear(id, c.reason), id < c.first || id > c.last) << c.reason << " " << id;
        GmViewSetHudHidden(m_view, c.reason, true);
    }
    EXPECT_TRUE(GmViewIsChildShown(GM_CHILD_CHAT));
    EXPECT_FALSE(GmViewIsChildShown(GM_CHILD_BTN_TRADE));
}

TEST_F(GmViewTest, PlacementsFromWindowPreferences) {
    // Chat (slot 4): every flag and value moved; the visible bit clear switches it off.
    PrefSetWindow(4, {0x3C, 1.0f, 2.0f, 3.0f, 4.0f});
    // Bundle (slot 3) is always shown; the compass (slot 7) is not.
    PrefSetWindow(3, {0x04, 5.0f, 6.0f, 7.0f, 8.0f});
    PrefSetWindow(7, {0x05, 9.0f, 10.0f, 11.0f, 12.0f});
    EnterMap(0, 0);
    Open();
    FrPlacement chat{};
    FrGetPlacementRecord(Child(GM_CHILD_CHAT), &chat);
    EXPECT_EQ(chat.flags, 0x02u | 0x10u | 0x08u | 0x04u);
    EXPECT_EQ(std::vector<float>(chat.values, chat.values + 4), (std::vector<float>{1.0f, 4.0f, 3.0f, 2.0f}));
    EXPECT_FALSE(FrIsEnabled(Child(GM_CHILD_CHAT)));
    EXPECT_TRUE(FrIsEnabled(Child(GM_CHILD_BUNDLE)));
    EXPECT_TRUE(FrIsEnabled(Child(GM_CHILD_COMPASS)));
    // A change of the preference places the row again.
    PrefSetWindow(4, {0x01, 1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_TRUE(FrIsEnabled(Child(GM_CHILD_CHAT)));
    PrefSetWindow(7, {0x04, 9.0f, 10.0f, 11.0f, 12.0f});
    EXPECT_FALSE(FrIsEnabled(Child(GM_CHILD_COMPASS)));
}

TEST_F(GmViewTest, HelpGuideSkipsType14) {
    const int32_t map = MapOfType(14);
    ASSERT_GE(map, 0);
    EnterMap(uint32_t(map), 0);
    Open();
    EXPECT_TRUE(Take({"GmHelpGuideNoteMap"}).empty());
    FrDestroy(m_view);
    // A map id without a mission record reads as zeros.
    EnterMap(900, 0);
    Open();
    EXPECT_EQ(Take({"GmHelpGuideNoteMap"}), (std::vector<std::string>{"state 0 0", "GmHelpGuideNoteMap(900, 0)"}));
}

TEST_F(GmViewTest, GuildNotesInOrder) {
    GuildClient::CContext & guild = *GuCliGetContext();
    guild.members.categoryCounts[0] = 4;
    guild.members.categoryCounts[2] = 7;
    CtChatLogCreate();
    EnterMap(0, 0);
    Open();
    using Encoded = std::basic_string<uint16_t>;
    std::vector<std::pair<uint32_t, Encoded>> notes;
    uint32_t cursor = 0, channel = 0;
    uint64_t time = 0;
    while (const uint16_t * text = CtChatLogNextEntry(&cursor, &channel, &time))
        notes.emplace_back(channel, text);
    CtChatLogDestroy();
    const Encoded first = TextEncodeIdParams(32923, TEXT_PARAM_NUM1, 7u, TEXT_PARAM_END);
    const Encoded second = TextEncodeIdParams(32921, TEXT_PARAM_NUM1, 4u, TEXT_PARAM_END);
    EXPECT_EQ(notes, (std::vector<std::pair<uint32_t, Encoded>>{{10, first}, {10, second}}));
}

TEST_F(GmViewTest, ContextResetValues) {
    CGmContext & context = GmContextGet();
    context.deckBuilder = 5;
    context.heroCommands.push_back({1, 2, 3});
    context.heroSlots[6] = 9;
    context.worldMapScale = 3.0f;
    context.word11 = 0;
    context.text = L"odd";
    context.battleGuide = {4, 5};
    context.partySearch = 2;
    GmContextReset();
    EXPECT_EQ(context.deckBuilder, 0u);
    EXPECT_TRUE(context.heroCommands.empty());
    EXPECT_EQ(context.heroSlots[6], 0u);
    EXPECT_EQ(context.worldMapScale, 1.0f);
    EXPECT_EQ(context.word11, 11u);
    EXPECT_TRUE(context.text.empty());
    EXPECT_EQ(context.battleGuide, std::vector<uint16_t>{0});
    EXPECT_EQ(context.partySearch, 0u);
    EXPECT_EQ(Take({"AtnContextReset", "GuildContextReset", "GmHelpGuideReset", "ObContextReset", "GmPersonClear",
                    "GmSkListContextReset"}),
              (std::vector<std::string>{"AtnContextReset()", "GuildContextReset()", "GmHelpGuideReset()",
                                        "ObContextReset()", "GmPersonClear()", "GmSkListContextReset()"}));
}

TEST_F(GmViewTest, HeroNotes) {
    constexpr uint32_t HERO = 3, AGENT = 50;
    const uint32_t look[CHARCLI_HERO_LOOK_PARTS] = {};
    // Unspent and total attribute points, the instance kind, the hero notes wanted: the attribute
    // note past 9 unspent points and half the total; the bar note (no skill) in battles only; the
    // weapon note waits for the hero's character.
    struct Case {
        uint32_t unspent, total, kind;
        size_t   notes;
    };
    const Case cases[] = {{11, 20, 0, 1}, {10, 20, 0, 0}, {9, 10, 0, 0}, {11, 20, 1, 2}, {0, 20, 1, 1}};
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.unspent << " of " << c.total << " kind " << c.kind);
        CharCliContextDestroy(PropGetSlot(CHARCLI_PROP_SLOT));
        PropSetSlot(CHARCLI_PROP_SLOT, CharCliContextCreate());
        CharCliOnHeroDataAdd(HERO, 20, 1, 2, 0, 0, 0, 0, 0, look, look, L"Brannoc");
        CharCliOnHeroActivate(HERO, AGENT, 0, 0);
        CharCliOnAttribSetAdd(AGENT, c.unspent, c.total);
        CtChatLogCreate();
        EnterMap(0, c.kind);
        Open();
        FrDestroy(m_view);
        size_t notes = 0;
        uint32_t cursor = 0, channel = 0;
        uint64_t time = 0;
        while (CtChatLogNextEntry(&cursor, &channel, &time))
            notes += channel == 11;
        CtChatLogDestroy();
        EXPECT_EQ(notes, c.notes);
    }
}

// Random entries into maps and out again: nothing asserts, nothing of the view is left.
TEST_F(GmViewTest, MutationLeavesNothing) {
    const uint32_t seed = 0x5EED261;
    std::printf("GmViewTest mutation seed %u\n", seed);
    std::mt19937 random(seed);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const uint32_t look[CHARCLI_HERO_LOOK_PARTS] = {};
    CtChatLogCreate();
    for (uint32_t round = 0; round < 5000; ++round) {
        if (pick(8) == 0) {
            CharCliContextDestroy(PropGetSlot(CHARCLI_PROP_SLOT));
            PropSetSlot(CHARCLI_PROP_SLOT, CharCliContextCreate());
            for (uint32_t hero = 0, heroes = pick(4); hero < heroes; ++hero) {
                const uint32_t id = pick(40);
                CharCliOnHeroDataAdd(id, pick(21), pick(11), pick(11), 0, 0, pick(2), pick(2), 0, look, look,
                                     pick(2) ? L"Quillon" : L"");
                CharCliOnHeroActivate(id, 100 + hero, 0, 0);
                CharCliOnAttribSetAdd(100 + hero, pick(40), pick(40));
            }
        }
        for (uint32_t & count : GuCliGetContext()->members.categoryCounts)
            count = pick(3);
        for (uint32_t i = 0, n = pick(3); i < n; ++i) {
            const float v[4] = {float(pick(2000)) - 1000.0f, float(pick(900)), float(pick(900)), float(pick(900))};
            PrefSetWindow(pick(PREF_WINDOW_COUNT), {pick(64), v[0], v[1], v[2], v[3]});
        }
        EnterMap(pick(1001), pick(4), int32_t(pick(3)) - 1, pick(3) == 0);
        Open(pick(4));
        if (pick(2))
            GmViewSetHudHidden(m_view, GM_HIDE_HUD + pick(2), pick(2));
        FrDestroy(m_view);
        ASSERT_FALSE(FrIsValid(m_view));
        ASSERT_EQ(FrGetRelative(m_host, 1, 0), 0u) << round;
        Take({});
    }
    CtChatLogDestroy();
}

// The chat panel through the view's key actions (Enter starts typing, the chat key toggles it)
// and the whisper broadcast; the line reaches the game connection.
std::vector<std::wstring> s_chatLines;
void OnChatSend(const std::vector<uint32_t> & words) {
    constexpr uint32_t REQUEST_CHAT = 106;
    if (words.size() < 3 || words[0] != REQUEST_CHAT)
        return;
    std::wstring line;
    for (size_t i = 2; i < words.size() && (words[i] & 0xFFFF); ++i) {
        line.push_back(wchar_t(words[i] & 0xFFFF));
        if (!(words[i] >> 16))
            break;
        line.push_back(wchar_t(words[i] >> 16));
    }
    s_chatLines.push_back(line);
}

TEST_F(GmViewTest, ChatKeysAndWhispers) {
    constexpr uint32_t KEY_ENTER = 20, KEY_CHAT = 17, OTHER_KEY = 116;
    // The default keys, as the account's preferences bring them.
    FrSetKeyBindings(PREF_KEY_SLOTS, PrefGetKeyMap());
    EnterMap(0, 0);
    Open();
    s_chatLines.clear();
    GcGameTestSetSendHook(OnChatSend);
    const FrameId chat = Child(GM_CHILD_CHAT);
    auto key = [&](uint32_t code) {
        RaiseWords(EVT_KEY_DOWN, code, 0, 0);
        RaiseWords(EVT_KEY_UP, code, 0, 0);
    };
    auto closed = [&] {
        uint32_t answer = 0;
        FrSendMessage(chat, GM_CHAT_IS_CLOSED, 0, reinterpret_cast<uintptr_t>(&answer));
        return answer != 0;
    };
    key(KEY_ENTER);
    EXPECT_EQ(FrGetFocus(), FrGetChild(chat, GM_CHAT_CHILD_MESSAGE));
    for (const wchar_t unit : std::wstring(L"hi")) {
        RaiseWords(EVT_KEY_DOWN, OTHER_KEY, 0, 0);
        RaiseWords(EVT_CHAR, uint32_t(unit), 0, 0);
        RaiseWords(EVT_KEY_UP, OTHER_KEY, 0, 0);
    }
    key(KEY_ENTER);
    EXPECT_EQ(s_chatLines, std::vector<std::wstring>{L"!hi"});
    EXPECT_EQ(FrGetFocus(), 0u);
    // Sent from a one-line input, the panel is closed again; the chat key opens and closes it.
    EXPECT_TRUE(closed());
    key(KEY_CHAT);
    EXPECT_FALSE(closed());
    key(KEY_CHAT);
    EXPECT_TRUE(closed());
    // A whisper asked for by another window: the name without its tag, the message edit focused.
    FrBroadcastMessage(UI_MSG_CHAT_WHISPER_TO, L"Bo Wren [Tag]", 0);
    wchar_t name[32] = {};
    CtlEditGetText(FrGetChild(chat, GM_CHAT_CHILD_NAME), std::size(name), name);
    EXPECT_EQ(std::wstring(name), L"Bo Wren");
    EXPECT_EQ(FrGetFocus(), FrGetChild(chat, GM_CHAT_CHILD_MESSAGE));
    GcGameTestSetSendHook(nullptr);
    // Every key bound to itself again, as the other cases start.
    uint32_t itself[FR_KEY_COUNT];
    for (uint32_t k = 0; k < FR_KEY_COUNT; ++k)
        itself[k] = k;
    FrSetKeyBindings(FR_KEY_COUNT, itself);
}

// The per-frame steps, traced by name.
std::vector<std::string> s_steps;
void CollectStep(const char step[]) {
    s_steps.emplace_back(step);
}

class GmViewFrameTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        // A display of known size: the frames render and lay out.
        IFrame::DisplayTestWindowSize(1024, 768);
        s_steps.clear();
        GmViewDevSetTrace(CollectStep);
    }
    void TearDown() override {
        GmViewDevSetTrace(nullptr);
        ParamSetFlag(PARAM_OLDFOV, 0);
        GrDeviceSetDisplayMode(nullptr, 2);
        GmViewTest::TearDown();
    }
    // The level-2 lines since the last call.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level)) {
            const std::wstring wide(text);
            if (level == 2)
                out.emplace_back(wide.begin(), wide.end());
        }
        return out;
    }
    static size_t Count(const std::string & step) { return size_t(std::count(s_steps.begin(), s_steps.end(), step)); }
    // No player's view is followed here: the camera stands still.
    void Open(uint32_t flags = 0) {
        GmViewTest::Open(flags);
        GmTestStillCamera({0, -900, -600}, {0, 0, 0}, 0.8f);
    }
};

bool IsIdentity(const GrMatrix4x3 & m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

TEST_F(GmViewFrameTest, StepsOfTickUpdateAndRenderInOrder) {
    EnterMap(0, 0);
    Open();
    Frames(0.1f);  // the first lays the view out too
    s_steps.clear();
    Frames(0.1f);
    // No map is open: the render skips the map's update, reflection and draw.
    const std::vector<std::string> want = {
        "walk", "agent views", "mission",
        "downloader", "text cache", "flush", "camera", "setup view", "debug draw", "labels", "persons",
        "model time", "light mode 1", "agent views draw", "light mode 0", "hover cursor", "end scene",
        "post-processed scene",
    };
    EXPECT_EQ(s_steps, want);
    // In observer mode nothing walks.
    FrDestroy(m_view);
    EnterMap(0, 0, 0, true);
    Open();
    s_steps.clear();
    Frames(0.1f);
    EXPECT_EQ(Count("walk"), 0u);
    EXPECT_EQ(Count("agent views"), 1u);
}

TEST_F(GmViewFrameTest, HoverPickEveryFourthRenderAndNoCursorWithoutAKindChange) {
    EnterMap(0, 0);
    Open();
    Frames(0.1f);  // render 0
    GmViewGetState().flags.hoverPick = true;
    s_steps.clear();
    Frames(0.9f);  // renders 1 to 9
    EXPECT_EQ(Count("hover cursor"), 9u);
    EXPECT_EQ(Count("hover pick"), 2u);  // renders 4 and 8
    // Nothing is under the mouse: the kind stays 0 and the cursor is never set.
    EXPECT_EQ(Count("cursor"), 0u);
}

TEST_F(GmViewFrameTest, InteractionCounterStopsAtZero) {
    EnterMap(0, 0);
    Open();
    GmViewGetState().interactionCounter = 2.0f;
    Frames(0.5f);
    const float counter = GmViewGetState().interactionCounter;
    EXPECT_LT(counter, 2.0f);
    EXPECT_GT(counter, 1.0f);
    Frames(5.0f, 5000);
    EXPECT_EQ(GmViewGetState().interactionCounter, 0.0f);
}

TEST_F(GmViewFrameTest, DegenerateFrustumLogsItsCornersAndLeavesIdentity) {
    EnterMap(0, 0);
    Open();
    Errors();
    GmViewSetupView(m_view, {2e6f, 0, 0}, {0, 0, 0}, 0.8f);
    const std::vector<std::string> lines = Errors();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Invalid frustum:");
    EXPECT_EQ(lines[1].rfind("Fov = 0.8", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Position = 2000000.0", 0), 0u);
    EXPECT_EQ(lines[3].rfind("Target = 0.000000, 0.000000, 0.000000", 0), 0u);
    EXPECT_EQ(lines[4], lines[1]);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(lines[5 + i].rfind("Point " + std::to_string(i) + ": ", 0), 0u) << lines[5 + i];
    EXPECT_TRUE(IsIdentity(GrTransformGetTop(GR_TRANSFORM_VIEW)));
    // A sound camera logs nothing and leaves its look-at.
    GmViewSetupView(m_view, {0, -900, -600}, {0, 0, 0}, 0.8f);
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(IsIdentity(GrTransformGetTop(GR_TRANSFORM_VIEW)));
}

TEST_F(GmViewFrameTest, OldFovFlagTakesTheDiagonalAngle) {
    EnterMap(0, 0);
    Open();
    Frames(0.1f);
    const Vec3 eye = {0, -900, -600}, target = {0, 0, 0};
    GmViewSetupView(m_view, eye, target, 0.8f);
    const GrMatrix4x3 vertical = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
    ParamSetFlag(PARAM_OLDFOV, 1);
    GmViewSetupView(m_view, eye, target, 0.8f);
    const GrMatrix4x3 diagonal = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
    // The diagonal angle spans more than the vertical one: the picture is scaled up.
    EXPECT_GT(diagonal.m[1][1], vertical.m[1][1]);
    FrSetProjectionKind(m_view, GR_FOV_DIAGONAL, 0.8f, 1.0f, 48000.0f);
    EXPECT_EQ(std::memcmp(&GrTransformGetTop(GR_TRANSFORM_PROJECTION), &diagonal, sizeof diagonal), 0);
}

// Run by tools/view_setup_check.py with its folder in OV_VIEW_DIR. Each input line is a camera
// (eye, target, field of view, the "oldfov" flag); for each the view's set-up writes the view and
// projection tops, then its eight frustum corners in the order it checks them, then the frame's
// aspect.
TEST_F(GmViewFrameTest, DISABLED_SetupForNumpy) {
    const char * folder = std::getenv("OV_VIEW_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\cameras.txt");
    std::ofstream out(std::string(folder) + "\\cameras_out.txt");
    ASSERT_TRUE(in && out);
    EnterMap(0, 0);
    Open();
    Frames(0.1f);
    Vec2 position, size, parent;
    uint32_t flags = 0;
    FrGetRect(m_view, &position, &size, &parent, &flags);
    char text[32];
    const auto write = [&](const float * values, int count) {
        for (int i = 0; i < count; ++i) {
            std::snprintf(text, sizeof(text), "%.9g ", double(values[i]));
            out << text;
        }
    };
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Vec3 eye{}, target{};
        float fov = 0;
        int oldFov = 0;
        f >> eye.x >> eye.y >> eye.z >> target.x >> target.y >> target.z >> fov >> oldFov;
        ParamSetFlag(PARAM_OLDFOV, uint32_t(oldFov));
        GmViewSetupView(m_view, eye, target, fov);
        write(&GrTransformGetTop(GR_TRANSFORM_VIEW).m[0][0], 12);
        write(&GrTransformGetTop(GR_TRANSFORM_PROJECTION).m[0][0], 12);
        for (uint32_t i = 0; i < 8; ++i) {
            Vec3 corner;
            GrTransformViewToWorld(&corner, i >= 4, (i & 2) ? 1.0f : -1.0f, (i & 1) ? 1.0f : -1.0f);
            write(&corner.x, 3);
        }
        const float aspect = size.x / size.y;
        write(&aspect, 1);
        out << "\n";
    }
}

TEST_F(GmViewFrameTest, StoredViewReappliedBeforeMessagesUnlessEyeIsTarget) {
    EnterMap(0, 0);
    Open();
    Frames(0.1f);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    FrSendMessage(m_view, FR_MSG_USER, 0, 0);
    EXPECT_FALSE(IsIdentity(GrTransformGetTop(GR_TRANSFORM_VIEW)));
    GmViewState & s = GmViewGetState();
    s.target = s.eye;
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    FrSendMessage(m_view, FR_MSG_USER, 0, 0);
    EXPECT_TRUE(IsIdentity(GrTransformGetTop(GR_TRANSFORM_VIEW)));
    // The update still sets the view up from the camera.
    s_steps.clear();
    Frames(0.1f);
    EXPECT_EQ(Count("setup view"), 1u);
}

TEST_F(GmViewFrameTest, DisplayModeChoosesTheFormAtTheNextLayout) {
    EnterMap(0, 0);
    Open();
    for (const uint32_t mode : {0u, 2u, 0u}) {
        GrDeviceSetDisplayMode(nullptr, mode);
        s_steps.clear();
        FrInvalidateLayout(m_view);
        Frames(0.1f);
        EXPECT_EQ(Count(mode == 0 ? "form full screen" : "form windowed"), 1u) << mode;
        EXPECT_EQ(Count(mode == 0 ? "form windowed" : "form full screen"), 0u) << mode;
    }
    EXPECT_EQ(GmViewGetState().screenWidth, 1024.0f);
    EXPECT_EQ(GmViewGetState().screenHeight, 768.0f);
}

TEST_F(GmViewFrameTest, MutationOfFramesLeavesNothing) {
    const uint32_t seed = 0x5EED266;
    std::printf("GmViewFrameTest mutation seed %u\n", seed);
    std::mt19937 random(seed);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    GmViewDevSetTrace(nullptr);
    for (uint32_t round = 0; round < 5000; ++round) {
        EnterMap(pick(1001), pick(4), int32_t(pick(3)) - 1, pick(3) == 0);
        Open(pick(4));
        GmViewState & s = GmViewGetState();
        s.flags.hoverPick = pick(2);
        s.flags.hoverButton = pick(2);
        s.flags.mouseMoved = pick(2);
        s.flags.letterbox = pick(2);
        s.flags.reflections = pick(2);
        s.flags.worldMapShown = pick(2);
        s.mousePosition = {float(pick(3)) - 1.0f, float(pick(3)) - 1.0f};
        for (uint32_t frame = 0, frames = pick(3); frame < frames; ++frame)
            Frames(0.05f * float(1 + pick(3)), 50);
        // A camera on its own target: nothing is re-applied before messages, and the update goes on.
        if (pick(4) == 0)
            s.target = s.eye;
        if (pick(2))
            Frames(0.05f, 50);
        FrDestroy(m_view);
        ASSERT_FALSE(FrIsValid(m_view));
        Take({});
        Errors();
    }
}

TEST(GmApiTest, UnlockTextsAndDisplayTime) {
    struct Case {
        uint32_t type, flags, text;
    };
    const Case cases[] = {
        {3, 0x4000000, 39906},    {0, 0x10000, 53717},  {19, 0x100000, 8629}, {13, 0, 8629},
        {2, 0x10000, 8624},       {2, 0x100000, 8636},  {2, 0, 100298},      {27, 0x110000, 8628},
        {36, 0x100000, 39540},    {12, 0x100000, 39659}, {12, 0x10000, 100298}, {24, 0x110000, 39661},
        {1, 0x110000, 100298},
    };
    for (const Case & c : cases)
        EXPECT_EQ(GmUnlockItemTextId(c.type, c.flags), c.text) << c.type << " " << c.flags;
    EXPECT_FLOAT_EQ(GmTextDisplayTime(L""), 1.0f);
    EXPECT_FLOAT_EQ(GmTextDisplayTime(L"abcdefghij"), 1.75f);
}

} // namespace

namespace {

// The camera's notifications reach the game camera; shakes from the server that are not finite or
// negative are refused with a level-2 line.
TEST_F(GmViewTest, CameraNotifications) {
    EnterMap(0, 0);
    Open();
    const uint32_t playing = 1;
    FrBroadcastMessage(UI_MSG_CINEMATIC_BEGIN, &playing, 0);
    EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_CINEMATIC), 1u);
    FrBroadcastMessage(UI_MSG_CINEMATIC_END, nullptr, 0);
    EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_CINEMATIC), 0u);
    FrBroadcastMessage(UI_MSG_PLAYER_AGENT_CHANGED, reinterpret_cast<const void *>(uintptr_t(5)), 0);
    EXPECT_EQ(GmCamGetFollowed(), 5u);
    FrBroadcastMessage(UI_MSG_CHARACTER_VIEW_REMOVED, reinterpret_cast<const void *>(uintptr_t(5)), 0);
    EXPECT_EQ(GmCamGetFollowed(), 0u);
    FrBroadcastMessage(UI_MSG_PLAYER_AGENT_CHANGED, reinterpret_cast<const void *>(uintptr_t(5)), 0);
    const AvObservedRecord observed = {3, {}};
    FrBroadcastMessage(UI_MSG_OBSERVED_AGENT_CHANGED, &observed, 0);
    EXPECT_EQ(GmCamGetFollowed(), 0u);
    const uintptr_t invert[2] = {22, 1};
    FrBroadcastMessage(UI_MSG_PREF_NUMBER_CHANGED, invert, 0);
    EXPECT_NE(GmCamGetRig().flags & GM_CAM_FLAG_INVERT_Y, 0u);
    Drain();
    const auto refusals = [this](uint32_t message, std::vector<float> values) {
        std::vector<uint32_t> words;
        for (float v : values)
            words.push_back(std::bit_cast<uint32_t>(v));
        FrBroadcastMessage(message, words.data(), 0);
        int count = 0;
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level))
            count += level == 2 && std::wstring(text).find(L"shake refused") != std::wstring::npos;
        return count;
    };
    EXPECT_EQ(refusals(UI_MSG_CHAR_VALUES69, {4.0f, 1.0f}), 0);
    EXPECT_EQ(refusals(UI_MSG_CHAR_VALUES69, {NAN, 1.0f}), 1);
    EXPECT_EQ(refusals(UI_MSG_CHAR_VALUES69, {4.0f, -1.0f}), 1);
    EXPECT_EQ(refusals(UI_MSG_CHAR_RECORD71, {INFINITY, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}), 1);
    EXPECT_EQ(refusals(UI_MSG_CINEMATIC_VIEW_VALUES, {2.0f, 0.5f, 3.0f}), 0);
    EXPECT_EQ(refusals(UI_MSG_CINEMATIC_VIEW_VALUES, {2.0f, NAN, 3.0f}), 1);
}

} // namespace
