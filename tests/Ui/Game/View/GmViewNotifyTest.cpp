// The in-game view's reactions to the game model's notifications, driven through the clients'
// entry points where they have one and otherwise by the records the game model broadcasts: the
// view's children, the game camera, the post-processing targets, the chat log and the broadcasts
// the view sends are read back.
#include "Ui/Shell/Errors/UiErrorSupport.h"
#include "Ui/Game/GmTestClients.h"
#include "Ui/Game/GmTestDisplay.h"

#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCli.h"
#include "AgentView/Selection/AvSelect.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Client/Account/AcctCli.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Character/CharCliSkillModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Guild/GuCliModel.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Const/ConstMission.h"
#include "Const/ConstSkill.h"
#include "Const/ConstTypes.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Gr/PostProcManager.h"
#include "Text/Text.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Shell/Services/UiAccountFeature.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t VIEW_CHILD = 6;
// Creation flag handed to the view through Open; the cinematic test uses it to get a view whose
// HUD is still held.
constexpr uint32_t NO_LOADING = 0x1;
constexpr uint32_t AGENT = 40;
constexpr uint32_t CHILD_ERROR = 4, CHILD_FLASH = 9;
// Two different ids, so a second line is new content and not a repeat of the first.
constexpr TextId   LINE = 1001, OTHER_LINE = 1002;

// Reinterprets the units without converting them, which holds only where wchar_t is 16 bits wide,
// as on Windows.
const wchar_t * Wide(const uint16_t * text) { return reinterpret_cast<const wchar_t *>(text); }

// Broadcasts seen while a test runs: the message and its first words where they are plain.
struct Seen {
    uint32_t       message;
    uint32_t       words[2];
    // A copy, because an encoded text lives only until the next UI frame while the tests read it
    // later.
    std::u16string text;
};
std::vector<Seen> g_seen;
// Notes the message whatever it is, but looks into the record for the two chat messages alone.
// Other records must not be dereferenced here: some are null, and the death and resurrection
// messages carry an agent id in the pointer itself.
void KeepBroadcast(uint32_t message, const void * record) {
    Seen seen{message, {}, {}};
    if (message == UI_MSG_CHAT_AGENT) {
        const auto & chat = *static_cast<const CharCliChatNotice95 *>(record);
        seen.words[0] = chat.channel;
        seen.words[1] = chat.agent;
    } else if (message == UI_MSG_CHAT_PLAYER) {
        const auto & line = *static_cast<const CommCliChatNotice *>(record);
        seen.words[0] = line.channel;
        // The text must not be null, since a string cannot be built from a null pointer; the
        // random test substitutes a real line for this message.
        seen.text = reinterpret_cast<const char16_t *>(line.text);
    }
    g_seen.push_back(seen);
}

class GmViewNotifyTest : public CUiErrorTest {
protected:
    // The clients and the two extra contexts exist before a test opens its view. Log capture and
    // the broadcast hook come last, so the fixture's own setup leaves no entries in g_seen.
    void SetUp() override {
        CUiErrorTest::SetUp();
        GmTestDisplay();
        m_host = Make({'H', 0, 0, 0, 1024, 768});
        GmTestClientsCreate();
        PropSetSlot(ACCTCLI_PROP_SLOT, AcctCliContextCreate());
        PropSetSlot(PYCLI_PROP_SLOT, PyCliContextCreate());
        CtChatLogCreate();
        m_capture = LogCaptureOpen(false);
        g_seen.clear();
        FrTestSetBroadcastHook(KeepBroadcast);
    }
    // Runs roughly backwards through SetUp. The hook goes first to silence the teardown, and the
    // view goes while the contexts it may consult still sit in their slots.
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        if (FrIsValid(m_view))
            FrDestroy(m_view);
        PostProcShutdown();
        LogCaptureClose(m_capture);
        CtChatLogDestroy();
        // The slot is the fixture's one reference to the context, so it is read for the
        // destruction and nulled only afterwards.
        PyCliContextDestroy(PropGetSlot(PYCLI_PROP_SLOT));
        AcctCliContextDestroy(PropGetSlot(ACCTCLI_PROP_SLOT));
        PropSetSlot(PYCLI_PROP_SLOT, nullptr);
        PropSetSlot(ACCTCLI_PROP_SLOT, nullptr);
        GmTestClientsDestroy();
        CUiErrorTest::TearDown();
    }

public:
    // Public from here on because the case lambdas reach the helpers through a GmViewNotifyTest
    // reference, and a test class derived from the fixture could not use protected members that
    // way.
    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }
    // Writes the mission fields directly and sends no notification, so the tests call it before
    // Open and let the new view find the values in place.
    static void EnterMap(uint32_t map, uint32_t kind, bool observing = false) {
        Mission().mapId = map;
        Mission().instanceKind = kind;
        Mission().observing = observing;
    }
    // Replaces an earlier view, so one test can go through several maps or flags. The failed
    // assertion leaves only this function, not the calling test.
    void Open(uint32_t flags = 0) {
        if (FrIsValid(m_view))
            FrDestroy(m_view);
        m_view = FrCreate(m_host, FR_STYLE_FILL, VIEW_CHILD, GmViewProc, flags, nullptr);
        ASSERT_NE(m_view, 0u);
        // Reading the log empties it, and g_seen is cleared next: later checks see what happened
        // after the view's creation and not the creation itself.
        Lines();
        g_seen.clear();
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_view, id); }
    // The view's children of an id.
    std::vector<FrameId> Children(uint32_t id) const {
        std::vector<FrameId> out;
        // Looking up one child by id is not enough here, as several may share it, such as two
        // flashes. Relation 1 starts the walk at the first child and 5 steps to the next sibling.
        for (FrameId child = FrGetRelative(m_view, 1, 0); child; child = FrGetRelative(m_view, 5, child))
            if (FrGetChildId(child) == id)
                out.push_back(child);
        return out;
    }
    // The log lines of a level since the last call.
    std::vector<std::string> Lines(uint32_t wanted = 0) {
        std::vector<std::string> out;
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level)) {
            const std::wstring wide(text);
            // Lines of other levels are consumed as well and are lost to later calls. The
            // narrowing to char suits the plain ASCII texts that the tests compare.
            if (level == wanted)
                out.emplace_back(wide.begin(), wide.end());
        }
        return out;
    }
    // True when a line of the level starts with the prefix. It drains the log through Lines, so a
    // second call looks only at lines written since the first.
    bool Logged(const std::string & prefix, uint32_t level = 0) {
        const std::vector<std::string> lines = Lines(level);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string & l) { return l.rfind(prefix, 0) == 0; });
    }
    uint32_t SeenCount(uint32_t message) const {
        return uint32_t(std::count_if(g_seen.begin(), g_seen.end(), [&](const Seen & s) { return s.message == message; }));
    }
    // The chat log's lines since its creation, as {channel, encoded words}.
    static std::vector<std::pair<uint32_t, std::u16string>> ChatLog() {
        // Starts from cursor 0 on each call and so returns the whole log again; a caller that
        // wants the new lines has to remember the previous size.
        std::vector<std::pair<uint32_t, std::u16string>> out;
        uint32_t cursor = 0, channel = 0;
        uint64_t time = 0;
        while (const uint16_t * text = CtChatLogNextEntry(&cursor, &channel, &time))
            out.emplace_back(channel, std::u16string(reinterpret_cast<const char16_t *>(text)));
        return out;
    }
    static std::u16string Words(const uint16_t * text) { return std::u16string(reinterpret_cast<const char16_t *>(text)); }
    static void Speak(uint32_t agent, TextId line) { CharCliOnMsg166(agent, Wide(TextEncodeId(line))); }
    static void AgentChat(uint32_t agent, uint32_t channel) {
        // The text is handed over first, because the chat call after it carries the agent and the
        // channel but not this line.
        CharCliOnCodedTextAppend(Wide(TextEncodeId(LINE)));
        CharCliOnAgentChat(agent, nullptr, channel);
    }
    // Returns the lowest map that has all the given bits set, or -1 when there is none, which the
    // caller must check before using it as a map id.
    static int32_t MapWithFlags(uint32_t flags) {
        for (uint32_t map = 0; map < CONST_MAP_NONE; ++map)
            if ((ConstGetMission(map)->flags & flags) == flags)
                return int32_t(map);
        return -1;
    }

    FrameId      m_host = 0, m_view = 0;
    LogCapture * m_capture = nullptr;
};

// The edge cases of the notifications, each from a fresh view in an outpost.
TEST_F(GmViewNotifyTest, EdgeCases) {
    struct Case {
        const char *                            name;
        std::function<void(GmViewNotifyTest &)> run;
    };
    const Case cases[] = {
        {"a dialogue element switched off leaves the line to chat 11",
         [](GmViewNotifyTest & t) {
             // The last argument selects the element: with 1 the line appears under the first
             // dialogue element, keyed by the agent's id, and it is not sent to chat as well.
             CharCliOnMsg159(AGENT, L"", Wide(TextEncodeId(LINE)), 1);
             EXPECT_NE(FrGetChild(t.Child(GM_CHILD_NPC_DIALOGUE1), AGENT), 0u);
             EXPECT_EQ(t.SeenCount(UI_MSG_CHAT_AGENT), 0u);
             // Passing false switches the element off. The next line, sent with 0, would belong to
             // this element and has to come out as agent chat instead.
             GmViewSetChildHidden(t.m_view, GM_CHILD_NPC_DIALOGUE2, false, GM_HIDE_CUSTOMISED);
             CharCliOnMsg159(AGENT + 1, L"", Wide(TextEncodeId(LINE)), 0);
             EXPECT_EQ(FrGetChild(t.Child(GM_CHILD_NPC_DIALOGUE2), AGENT + 1), 0u);
             // An assertion, because back() on an empty list would be undefined. Reading back()
             // also relies on the chat being the latest broadcast.
             ASSERT_EQ(t.SeenCount(UI_MSG_CHAT_AGENT), 1u);
             const Seen & chat = g_seen.back();
             EXPECT_EQ(chat.words[0], 11u);
             EXPECT_EQ(chat.words[1], AGENT + 1);
             // On channel 11 the agent's line also shows in a bubble.
             EXPECT_EQ(t.Children(AT_CHILD_MONOLOG + AGENT + 1).size(), 1u);
         }},
        {"no agent bubbles in battles of maps with flag 0x40000",
         [](GmViewNotifyTest & t) {
             const int32_t map = MapWithFlags(0x40000);
             ASSERT_GE(map, 0);
             // The same map is entered as kind 0 and as kind 1. The bubble is expected in the
             // first, so its absence in the second comes from the kind and not from the flag
             // alone.
             for (const uint32_t kind : {0u, 1u}) {
                 EnterMap(uint32_t(map), kind);
                 t.Open();
                 AgentChat(AGENT, 1);
                 EXPECT_EQ(t.Children(AT_CHILD_MONOLOG + AGENT).size(), kind == 0 ? 1u : 0u) << kind;
             }
         }},
        {"a second speech replaces the bubble",
         [](GmViewNotifyTest & t) {
             Speak(AGENT, LINE);
             const std::vector<FrameId> first = t.Children(AT_CHILD_MONOLOG + AGENT);
             Speak(AGENT, OTHER_LINE);
             const std::vector<FrameId> second = t.Children(AT_CHILD_MONOLOG + AGENT);
             ASSERT_EQ(first.size(), 1u);
             ASSERT_EQ(second.size(), 1u);
             // Different frame ids show that the bubble was made anew and not merely given another
             // text.
             EXPECT_NE(first[0], second[0]);
             EXPECT_EQ(t.Children(AT_CHILD_MONOLOG + AGENT + 1).size(), 0u);
         }},
        {"no speech arrives during a cinematic",
         [](GmViewNotifyTest & t) {
             const uint32_t playing = 1;
             FrBroadcastMessage(UI_MSG_CINEMATIC_BEGIN, &playing, 0);
             Speak(AGENT, LINE);
             EXPECT_EQ(t.Children(AT_CHILD_MONOLOG + AGENT).size(), 0u);
             FrBroadcastMessage(UI_MSG_CINEMATIC_END, nullptr, 0);
             // The same speech is sent again after the end, which shows that the cinematic held it
             // back and not the agent or the text.
             Speak(AGENT, LINE);
             EXPECT_EQ(t.Children(AT_CHILD_MONOLOG + AGENT).size(), 1u);
         }},
        {"strength 0 blends out, preset 0 is linear and the others squared",
         [](GmViewNotifyTest & t) {
             PostProcDetectSupport();
             // The server's value a is the strength times 5, b the preset.
             CharCliOnMsg107(2, 0);
             // A server value of 2 is strength 0.4. Preset 0 keeps it, giving 0.4 * 0.6 = 0.24,
             // while preset 3 squares it to 0.16 and gives 0.096.
             EXPECT_FLOAT_EQ(PostProcTestGetTargets().motion[0], 0.4f * 0.6f);
             EXPECT_EQ(PostProcTestGetTargets().blend, 1.0f);
             CharCliOnMsg107(2, 3);
             EXPECT_FLOAT_EQ(PostProcTestGetTargets().motion[0], 0.16f * 0.6f);
             CharCliOnMsg107(0, 3);
             EXPECT_EQ(PostProcTestGetTargets().blend, 0.0f);
             // A preset the view has no row for is refused.
             t.Lines(2);
             // Value 5 is full strength and would raise the blend if it were accepted. The blend
             // stays at the 0 left by the call before, so the refused preset changed nothing.
             CharCliOnMsg107(5, 9);
             EXPECT_EQ(PostProcTestGetTargets().blend, 0.0f);
             EXPECT_TRUE(t.Logged("Game view: post-processing preset 9 refused", 2));
         }},
        {"preference 89 changed while key 137 is held applies at once",
         [](GmViewNotifyTest & t) {
             // Starting from 0 makes the key the one thing that can raise the flag in the next
             // step.
             PrefSetNumber(89, 0);
             GmViewOnKeyAction(t.m_view, {137, 0, 0});
             EXPECT_TRUE(GmViewGetState().flags.labelsA);
             PrefSetNumber(89, 1);
             EXPECT_TRUE(GmViewGetState().flags.labelsA);
             PrefSetNumber(89, 0);
             // The key is still down here, yet the flag drops: a change of the preference
             // overrides what the key press had set.
             EXPECT_FALSE(GmViewGetState().flags.labelsA);
             GmViewOnKeyActionEnd(t.m_view, {137, 0, 0});
         }},
        {"two flashes are two children, each fading alone",
         [](GmViewNotifyTest & t) {
             const uint32_t red[2] = {0xFFFF0000, 1};
             FrBroadcastMessage(UI_MSG_AGENT_DAMAGE_FLASH, red, 0);
             const std::vector<FrameId> one = t.Children(CHILD_FLASH);
             ASSERT_EQ(one.size(), 1u);
             EXPECT_FLOAT_EQ(FrGetAlpha(one[0]), 0.5f);
             Frames(0.1f, 50);
             FrBroadcastMessage(UI_MSG_AGENT_DAMAGE_FLASH, red, 0);
             const std::vector<FrameId> two = t.Children(CHILD_FLASH);
             ASSERT_EQ(two.size(), 2u);
             // Makes no assumption about sibling order: the new flash is whichever of the two is
             // not the one seen before.
             const FrameId second = two[0] == one[0] ? two[1] : two[0];
             EXPECT_LT(FrGetAlpha(one[0]), 0.5f);
             EXPECT_FLOAT_EQ(FrGetAlpha(second), 0.5f);
             // The first goes while the second still shows; then the second goes too.
             for (int step = 0; step < 20 && t.Children(CHILD_FLASH).size() == 2; ++step)
                 Frames(0.05f, 50);
             // The wait is limited to 20 steps of 0.05 s, or 1 s, so a flash that does not end
             // fails this check and does not hang the loop. Comparing with the second frame proves
             // that the older one went first.
             EXPECT_EQ(t.Children(CHILD_FLASH), std::vector<FrameId>{second});
             for (int step = 0; step < 20 && !t.Children(CHILD_FLASH).empty(); ++step)
                 Frames(0.05f, 50);
             EXPECT_TRUE(t.Children(CHILD_FLASH).empty());
         }},
    };
    // Each case gets its own view in map 0 of kind 0, and post-processing is shut down after it so
    // that no blend reaches the next. A failed assertion inside a lambda ends that lambda, and the
    // remaining cases still run.
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EnterMap(0, 0);
        Open();
        c.run(*this);
        PostProcShutdown();
    }
    PrefSetNumber(89, 0);
}

// The cinematic hides the HUD and gives it back; a HUD held since the map's entry shows the map
// title only after the cinematic.
TEST_F(GmViewNotifyTest, CinematicHidesAndRestoresTheHud) {
    const ConstMission & mission = *ConstGetMission(0);
    // Whether map 0 shows a title is read from its constants, so the expectation follows the
    // table: type 4 or a nonzero first value means no title.
    const bool titled = mission.type != 4 && mission.uiValues1[0] == 0;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        EnterMap(0, 0);
        Open(held ? NO_LOADING : 0);
        const uint32_t playing = 1;
        FrBroadcastMessage(UI_MSG_CINEMATIC_BEGIN, &playing, 0);
        EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_CINEMATIC), 1u);
        EXPECT_FALSE(GmViewGetState().flags.letterbox);
        EXPECT_FALSE(FrIsEnabled(Child(GM_CHILD_CHAT)));
        // Takes the lines logged by the beginning alone; the read after the end then covers the
        // end alone. That separation lets the title be shown absent here and, for a held HUD,
        // present later.
        std::vector<std::string> lines = Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "GmLabelClearAll()"), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "GmLabelShowMapTitle()"), lines.end());
        FrBroadcastMessage(UI_MSG_CINEMATIC_END, nullptr, 0);
        EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_CINEMATIC), 0u);
        EXPECT_TRUE(FrIsEnabled(Child(GM_CHILD_CHAT)));
        EXPECT_FALSE(GmViewGetState().flags.hudHeld);
        lines = Lines();
        // The match panel opens once per view: at the entry, or after the held HUD's cinematic.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "GmMatchShow(view)"), held ? 1 : 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "GmLabelShowMapTitle()"), held && titled ? 1 : 0);
    }
}

// Death and resurrection: the death camera, the black blend and the two sounds, only the camera
// for an observer.
TEST_F(GmViewNotifyTest, DeathAndResurrection) {
    // Both rounds send the same messages. The camera request is expected in each, the blend and
    // the sounds only when the player is not observing.
    for (const bool observer : {false, true}) {
        SCOPED_TRACE(observer);
        EnterMap(0, 2, observer);
        Open();
        // The targets outlive the view, so they are reset before and after each round; otherwise
        // the observer's expected blend of 0 could be spoilt by the first round.
        PostProcReset();
        // The agent id travels as the pointer's value and not as an address, so a receiver must
        // convert it and must not read through it.
        FrBroadcastMessage(UI_MSG_PLAYER_DEATH_SHOWN, reinterpret_cast<const void *>(uintptr_t(AGENT)), 0);
        EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_DEAD), 1u);
        PostProcTestTargets t = PostProcTestGetTargets();
        EXPECT_EQ(t.blend, observer ? 0.0f : 1.0f);
        if (!observer) {
            EXPECT_EQ(t.blendSmoothing, 4.0f);
            EXPECT_FLOAT_EQ(t.grade[0], 0.0f);
            EXPECT_FLOAT_EQ(t.grade[1], 0.4f);
            EXPECT_EQ(t.tint[0] + t.tint[1] + t.tint[2], 0.0f);
        }
        // This drains the log, so the later search for the resurrection sound cannot be met by a
        // line written at the death.
        EXPECT_EQ(Logged("trace ui game view sound 175334"), !observer);
        FrBroadcastMessage(UI_MSG_PLAYER_RESURRECTED, reinterpret_cast<const void *>(uintptr_t(AGENT)), 0);
        EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_DEAD), 0u);
        t = PostProcTestGetTargets();
        EXPECT_EQ(t.blend, 0.0f);
        EXPECT_EQ(Logged("trace ui game view sound 175336"), !observer);
        PostProcReset();
    }
}

// A line of the error channel: the red text at once, 1.5 s shown, 1.5 s fading, then gone; a
// newer one replaces it and starts again.
TEST_F(GmViewNotifyTest, ErrorTextShowsThenFades) {
    EnterMap(0, 0);
    Open();
    // Channel 10 comes first as the counterexample: it makes no error text, while the same line on
    // channel 7 does.
    CommCliPostText(10, TextEncodeId(LINE));
    EXPECT_EQ(Child(CHILD_ERROR), 0u);
    CommCliPostText(7, TextEncodeId(LINE));
    const FrameId error = Child(CHILD_ERROR);
    ASSERT_NE(error, 0u);
    uint32_t colour = 0;
    // The text control writes its colour through the pointer given as the last argument.
    FrSendMessage(error, CTL_TEXT_GET_COLOR, 0, reinterpret_cast<uintptr_t>(&colour));
    EXPECT_EQ(colour, 0xFFFC423Bu);
    Frames(1.0f);
    CommCliPostText(7, TextEncodeId(OTHER_LINE));
    const FrameId newer = Child(CHILD_ERROR);
    EXPECT_NE(error, newer);
    EXPECT_EQ(Children(CHILD_ERROR).size(), 1u);
    // This is 2.4 s after the first line but 1.4 s after the second. Full alpha here proves that
    // the replacement restarted the 1.5 s of showing.
    Frames(1.4f);
    ASSERT_EQ(Child(CHILD_ERROR), newer);
    EXPECT_FLOAT_EQ(FrGetAlpha(newer), 1.0f);
    // Now 1.6 s after the replacement, just inside the fade. The 1.5 s that follow bring it to 3.1
    // s, past the 3 s at which the text is gone.
    Frames(0.2f);
    EXPECT_LT(FrGetAlpha(newer), 1.0f);
    Frames(1.5f);
    EXPECT_EQ(Child(CHILD_ERROR), 0u);
}

// A hint shown is not added twice; its removal takes it away; the switched-off element gets none.
TEST_F(GmViewNotifyTest, HintsOncePerId) {
    constexpr uint32_t HINT = 12;
    EnterMap(0, 0);
    Open();
    const FrameId queue = Child(GM_CHILD_HINT);
    ASSERT_NE(queue, 0u);
    // Frames already being destroyed are left out, since a removed hint can still be listed among
    // the children for a while.
    const auto entries = [queue] {
        uint32_t n = 0;
        for (FrameId child = FrGetRelative(queue, 1, 0); child; child = FrGetRelative(queue, 5, child))
            n += FrGetChildId(child) == HINT && !FrIsDestroying(child);
        return n;
    };
    CharCliOnMsg122(HINT, Wide(TextEncodeId(LINE)), 5, 0, 0);
    CharCliOnMsg122(HINT, Wide(TextEncodeId(LINE)), 5, 0, 0);
    EXPECT_EQ(entries(), 1u);
    CharCliOnMsg123(HINT);
    // The removal of an id that was not added must be harmless.
    CharCliOnMsg123(HINT + 1);
    EXPECT_EQ(entries(), 0u);
    // False switches the element off, as for the dialogue element, and the repeated hint below
    // must then add no entry.
    GmViewSetChildHidden(m_view, GM_CHILD_HINT, false, GM_HIDE_CUSTOMISED);
    CharCliOnMsg122(HINT, Wide(TextEncodeId(LINE)), 5, 0, 0);
    EXPECT_EQ(entries(), 0u);
}

// The notes' texts and channels.
TEST_F(GmViewNotifyTest, NotesTextsAndChannels) {
    constexpr uint32_t HERO = 3, HERO_AGENT = 50;
    const uint32_t look[CHARCLI_HERO_LOOK_PARTS] = {};
    // A hero of a stored look keeps its pool name, which its notes give.
    CharCliOnHeroDataAdd(HERO, 20, 1, 2, 0, 0, 0, 0, 1, look, look, L"Brannoc");
    CharCliOnHeroActivate(HERO, HERO_AGENT, 0, 0);
    EnterMap(0, 0);
    Open();
    // The log is made in SetUp and may already hold lines, for instance from activating the hero,
    // so the comparison starts from its present size.
    const size_t before = ChatLog().size();
    using Words16 = std::u16string;
    // Builds the expected words the way the view should: the hero's name and a text chosen by
    // behaviour go into text 1643. Behaviour 1 picks 56359 + 1 = 56360.
    const auto hero = [](uint32_t behaviour) {
        return Words(TextEncodeIdParams(1643, TEXT_PARAM_STR1, L"Brannoc", TEXT_PARAM_TEXT1 + 1,
                                        TextEncodeId(56359 + behaviour), TEXT_PARAM_END));
    };
    // Adds an invitation through the guild client, which takes over ownership. The kind separates
    // guild (0), alliance (1) and guest (2), and the guild text leaves out the inviter.
    const auto invite = [](uint32_t kind) {
        auto invitation = std::make_unique<GuildClient::Invitation>();
        wcscpy(invitation->guildName, L"Fenmark Wardens");
        wcscpy(invitation->inviter, L"Olvie");
        invitation->kind = kind;
        GuCliInvitationAdd(std::move(invitation));
    };
    // Channels and texts are the lines expected from one send, in order; empty lists mean that it
    // must add nothing to the log.
    struct Case {
        const char *               name;
        std::function<void()>      send;
        std::vector<uint32_t>      channels;
        std::vector<Words16>       texts;
    };
    const Case cases[] = {
        {"hero behaviour 1",
         [] {
             CharCliHeroEntry entry{HERO, HERO_AGENT, 0, 1, 0, 0, 0, 0, 0};
             FrBroadcastMessage(UI_MSG_HERO_COMMAND98, &entry, 0);
         },
         {11}, {hero(1)}},
        {"hero behaviour 3 has no text",
         [] {
             CharCliHeroEntry entry{HERO, HERO_AGENT, 0, 3, 0, 0, 0, 0, 0};
             FrBroadcastMessage(UI_MSG_HERO_COMMAND98, &entry, 0);
         },
         {}, {}},
        {"guild invitation", [&] { invite(0); }, {10},
         {Words(TextEncodeIdParams(32919, TEXT_PARAM_STR1, L"Fenmark Wardens", TEXT_PARAM_END))}},
        {"alliance invitation", [&] { invite(1); }, {10},
         {Words(TextEncodeIdParams(1844, TEXT_PARAM_STR1, L"Fenmark Wardens", TEXT_PARAM_STR1 + 1, L"Olvie",
                                   TEXT_PARAM_END))}},
        {"guest invitation", [&] { invite(2); }, {10},
         {Words(TextEncodeIdParams(32920, TEXT_PARAM_STR1, L"Fenmark Wardens", TEXT_PARAM_STR1 + 1, L"Olvie",
                                   TEXT_PARAM_END))}},
        {"features of a kind left",
         [] {
             const uint32_t record[4] = {16, 36, 3, 1};
             AcctCliOnFeatureSet(record, nullptr);
         },
         {10},
         {Words(TextEncodeIdParams(1728, TEXT_PARAM_NUM1, 2u, TEXT_PARAM_TEXT1,
                                   TextEncodeId(UiAccountFeatureGetNameText(1)), TEXT_PARAM_END))}},
        {"features of no kind",
         [] {
             // Differs from the record of the case before in the second word alone, 7 in place of
             // 36, and that is enough for no note to appear.
             const uint32_t record[4] = {16, 7, 3, 1};
             AcctCliOnFeatureSet(record, nullptr);
         },
         {}, {}},
        {"feature index past the table",
         [] {
             // Broadcast directly, past the account client, to give the view an index beyond its
             // feature table; it must ignore it quietly.
             const uint32_t feature[3] = {132, 1, 0};
             FrBroadcastMessage(UI_MSG_ACCOUNT_FEATURE_CHANGED, feature, 0);
         },
         {}, {}},
    };
    // Marks the end of the lines already compared. If a case adds one line to a log of five, index
    // 5 is checked and the mark moves to 6 for the next case.
    size_t seen = before;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        const auto log = ChatLog();
        std::vector<uint32_t> channels;
        std::vector<Words16>  texts;
        for (size_t i = seen; i < log.size(); ++i) {
            channels.push_back(log[i].first);
            texts.push_back(log[i].second);
        }
        seen = log.size();
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(texts, c.texts);
    }
    // A refused party request shows its text as the error text.
    const PyCliReasonNotice refused{1, TextEncodeId(LINE)};
    // Refusals take another path than the notes above: the text appears in the error child, not in
    // the log comparison.
    FrBroadcastMessage(UI_MSG_PARTY_REQUEST_REFUSED, &refused, 0);
    EXPECT_NE(Child(CHILD_ERROR), 0u);
}

// Floating texts and model labels stay under their id, however many, until its removal.
TEST_F(GmViewNotifyTest, FloatingLabelsUntilTheirRemoval) {
    EnterMap(0, 0);
    Open();
    const AvFloatTextRecord text{AGENT, 0, TextEncodeId(LINE), 0xFFFFFFFF, 16, 0};
    const AvFloatValueRecord value{AGENT, 12, nullptr, 0, 0, 0, 0, 1, 0, 0};
    const AvFloatMessageRecord message{AGENT, 0, TextEncodeId(LINE), 0xFFFFFFFF, 16, {}};
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, &text, 0);
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, &text, 0);
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_VALUE, &value, 0);
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_MESSAGE, &message, 0);
    // Two equal texts, a value and a message make four children under one id: nothing is merged or
    // replaced, unlike the speech bubble.
    EXPECT_EQ(Children(AT_CHILD_FLOAT + AGENT).size(), 4u);
    const uint32_t other[1] = {AGENT + 1};
    // Names another agent, so the four labels must stay.
    FrBroadcastMessage(0x1000000E, other, 0);
    EXPECT_EQ(Children(AT_CHILD_FLOAT + AGENT).size(), 4u);
    const uint32_t removal[1] = {AGENT};
    // One removal for the agent takes down the four labels together, whichever of the three
    // messages made them.
    FrBroadcastMessage(0x10000010, removal, 0);
    EXPECT_TRUE(Children(AT_CHILD_FLOAT + AGENT).empty());
    // An id past the label range is refused.
    const AvFloatTextRecord far{AT_AGENT_LIMIT, 0, TextEncodeId(LINE), 0xFFFFFFFF, 16, 0};
    // AT_AGENT_LIMIT is the first id outside the range. The refusal is logged at level 2, and the
    // value record sent afterwards must leave no child either.
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, &far, 0);
    EXPECT_TRUE(Logged("Game view: label notification", 2));
    const AvFloatValueRecord farValue{AT_AGENT_LIMIT, 12, nullptr, 0, 0, 0, 0, 1, 0, 0};
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_VALUE, &farValue, 0);
    EXPECT_TRUE(Children(AT_CHILD_FLOAT + AT_AGENT_LIMIT).empty());
}

// The HUD's panels of a notification: made once, then given the next one (or made anew).
TEST_F(GmViewNotifyTest, PanelsMadeOnce) {
    struct Case {
        const char * name;
        uint32_t     message;
        uint32_t     child;
    };
    // Two messages share child 8, so by the second quest row that panel has been asked for four
    // times and must still be single.
    const Case cases[] = {
        {"score summary", UI_MSG_CHAR_VALUES193, 100},  {"quest complete", UI_MSG_QUEST_VALUES78, 8},
        {"quest complete", UI_MSG_EFFECT252, 8},        {"credits", UI_MSG_MISSION_S401, 2},
        {"credits dialog", 0x1000016B, 3},               {"promotion banner", UI_MSG_CHAR_NOTICE185, 270},
        {"unlock blurbs", UI_MSG_ACCOUNT_SKILL_UNLOCKED, 97},
    };
    EnterMap(0, 0);
    Open();
    const uint32_t words[8] = {7, 1, 0, 0, 0, 0, 0, 0};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        FrBroadcastMessage(c.message, words, 0);
        FrBroadcastMessage(c.message, words, 0);
        EXPECT_EQ(Children(c.child).size(), 1u);
    }
    // The blurbs queue both.
    uint32_t blurbs = 0;
    // The panel is single, but its own children are counted here: the two unlock broadcasts of the
    // last case must have left two entries.
    for (FrameId entry = FrGetRelative(Child(97), 1, 0); entry; entry = FrGetRelative(Child(97), 5, entry))
        ++blurbs;
    EXPECT_EQ(blurbs, 2u);
}

// The view's own preferences, and the developer skill echo only while it is switched on.
TEST_F(GmViewNotifyTest, PreferencesAndSkillEcho) {
    EnterMap(0, 0);
    Open();
    for (const PrefNumberId preference : {21u, 23u}) {
        for (const uint32_t value : {0u, 1u}) {
            PrefSetNumber(preference, value);
            const GmViewFlags & flags = GmViewGetState().flags;
            // The flags are the inverse of the preferences: value 0 sets the flag and value 1
            // clears it.
            EXPECT_EQ(preference == 21 ? flags.interactOff : flags.pref23Off, value == 0) << preference;
        }
    }
    constexpr uint32_t USED = 0x10000025, SKILL = 5;
    const uint32_t event[2] = {AGENT, SKILL};
    FrBroadcastMessage(USED, event, 0);
    EXPECT_EQ(SeenCount(UI_MSG_CHAT_PLAYER), 0u);
    // The flag is raised first and the subscriptions are then made again, so that the set of
    // messages can take it into account.
    GmViewGetState().flags.devSkillEcho = true;
    GmViewSubscribe(m_view);
    FrBroadcastMessage(USED, event, 0);
    ASSERT_EQ(SeenCount(UI_MSG_CHAT_PLAYER), 1u);
    EXPECT_EQ(g_seen.back().words[0], 5u);
    // Rebuilds the expected line from its parts: text 3, then the inserted " used ", then the
    // skill's name from the constants.
    const uint16_t * name = TextConcatIdParams(TextEncodeId(3), 8, TEXT_PARAM_STR1, L" used ", TEXT_PARAM_END);
    EXPECT_EQ(g_seen.back().text, Words(TextConcat(name, TextEncodeId(ConstGetSkill(SKILL)->name))));
    // An id with no skill behind it must add no line, so the count stays at 1.
    const uint32_t unknown[2] = {AGENT, CONST_SKILL_NONE};
    FrBroadcastMessage(USED, unknown, 0);
    EXPECT_EQ(SeenCount(UI_MSG_CHAT_PLAYER), 1u);
    PrefSetNumber(21, 1);
    PrefSetNumber(23, 1);
}

// Random notifications of the subscribed set, as their senders make them: unknown agents,
// indices out of range, null texts where the sender allows them. Nothing asserts and the view
// leaves nothing behind.
TEST_F(GmViewNotifyTest, MutationLeavesNothing) {
    // The seed is fixed and printed, so a failing round can be repeated. Using the generator's raw
    // output with a remainder also avoids library distributions, whose results may differ between
    // implementations.
    const uint32_t seed = 0x5EED296;
    std::printf("GmViewNotifyTest mutation seed %u\n", seed);
    std::mt19937 random(seed);
    const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    // Mixes ranges so that different paths are reached: a quarter of the words lie in 0 to 3, a
    // quarter below 200, a quarter in sixteen values from 0x1000000, and the rest span 32 bits.
    const auto word = [&] {
        switch (pick(4)) {
        case 0: return pick(4);
        case 1: return pick(200);
        case 2: return 0x1000000u + pick(16);
        default: return uint32_t(random());
        }
    };
    // The messages come from the view's own notice tables, so a row added there is covered without
    // a change here. A message with several rows is drawn more often.
    std::vector<uint32_t> messages;
    for (const auto rows : {GmViewNoticesWorld, GmViewNoticesHud, GmViewNoticesChat, GmViewNoticesPrefs})
        for (const GmViewNotice & row : rows())
            messages.push_back(row.message);
    GuildClient::Invitation invitation;
    CharCliAttribute attribute{};
    for (uint32_t round = 0; round < 50000; ++round) {
        // Every 2500 rounds the view is replaced, which makes 20 views in 50000 rounds. The host
        // must have no child left before the next one opens; in round 0 there is no view to check
        // yet.
        if (round % 2500 == 0) {
            if (FrIsValid(m_view)) {
                FrDestroy(m_view);
                ASSERT_EQ(FrGetRelative(m_host, 1, 0), 0u) << round;
            }
            EnterMap(pick(CONST_MAP_NONE), pick(3), pick(4) == 0);
            Open(pick(2));
        }
        const uint32_t message = messages[pick(uint32_t(messages.size()))];
        // The default record for messages without a case below: eight pointer-sized random words,
        // so the pointer passed is not null even though its contents are arbitrary.
        uintptr_t words[8];
        for (uintptr_t & w : words)
            w = word();
        // Encoded texts live until the next UI frame.
        const uint16_t * texts[] = {nullptr, TextEncodeId(LINE), TextEncodeId(OTHER_LINE)};
        // Encoded again in each round, since a frame run at the end of the previous round ends the
        // life of the older texts.
        const uint16_t * text = texts[pick(3)];
        const void * record = words;
        CharCliChatNotice95 agentChat{word(), text, nullptr, word(), pick(2)};
        // Player numbers the character client has looked up already.
        CharCliChatNotice97 playerChat{word(), text, pick(64)};
        CharCliValueData speech{word(), text};
        CharCliNotice159 dialogue{word(), nullptr, Wide(text), 0, pick(2)};
        CharCliNotice122 hint{word(), Wide(text), word(), word(), word()};
        CommCliChatNotice line{pick(12), text ? text : texts[1]};
        const wchar_t * notice[] = {Wide(text ? text : texts[1])};
        CharCliHeroEntry hero{word(), word(), 0, pick(5), 0, 0, 0, 0, 0};
        // The invitation message carries the address of a pointer to the invitation, so this
        // variable is what the record points to.
        const GuildClient::Invitation * invited = &invitation;
        invitation.kind = pick(5);
        PyCliReasonNotice refusal{word(), text};
        attribute.attribute = word();
        CharCliEntryNotice entry{word(), &attribute};
        AvSelectionRecord selection{word(), pick(2), word(), pick(2), word(), pick(2)};
        AvFloatTextRecord floatText{word(), word(), text ? text : texts[1], word(), word(), word()};
        AvFloatValueRecord floatValue{word(), word(), text, 0, word(), 0, word(), 1 + pick(2), word(), word()};
        AvFloatMessageRecord floatMessage{word(), word(), text ? text : texts[1], word(), word(), {}};
        uint32_t flash[2] = {uint32_t(random()), word()};
        const uintptr_t preference[2] = {pick(100), word()};
        // Receivers cast the record to the type of the message, so each message with pointers in
        // its record needs the matching structure here; random words in their place would be
        // followed as addresses.
        switch (message) {
        case UI_MSG_CHAT_AGENT: record = &agentChat; break;
        case UI_MSG_CHAT_PLAYER97: record = &playerChat; break;
        case UI_MSG_CHAR_VALUES166: record = &speech; break;
        case UI_MSG_CHAR_VALUES159: record = &dialogue; break;
        case UI_MSG_CHAR_TIMED122: record = &hint; break;
        case UI_MSG_CHAT_PLAYER: record = &line; break;
        case UI_MSG_MISSION_S384: record = notice; break;
        case UI_MSG_HERO_ACTIVATED:
        case UI_MSG_HERO_COMMAND98: record = &hero; break;
        case UI_MSG_GUILD_INVITATION_ADDED: record = &invited; break;
        case UI_MSG_PARTY_REQUEST_REFUSED: record = &refusal; break;
        case UI_MSG_ATTRIBUTE_CHANGED: record = &entry; break;
        case UI_MSG_SELECTION_CHANGED: record = &selection; break;
        case UI_MSG_AGENT_FLOAT_TEXT: record = &floatText; break;
        case UI_MSG_AGENT_FLOAT_VALUE: record = &floatValue; break;
        case UI_MSG_AGENT_FLOAT_MESSAGE: record = &floatMessage; break;
        case UI_MSG_AGENT_DAMAGE_FLASH: record = flash; break;
        case UI_MSG_PREF_NUMBER_CHANGED: record = preference; break;
        // Data words rather than records.
        case UI_MSG_MISSION_DISTRICT_CHANGED:
        case UI_MSG_POINT_COUNTER_CHANGED:
        case UI_MSG_ITEM_CHANGED:
        case UI_MSG_ITEM_FILES_READY:
        case UI_MSG_PLAYER_DEATH_SHOWN:
        // The random word itself becomes the pointer, as these messages pass a plain value and no
        // address.
        case UI_MSG_PLAYER_RESURRECTED: record = reinterpret_cast<const void *>(uintptr_t(word())); break;
        // Continues the outer loop, so this message is drawn but not sent, and the round runs no
        // frame.
        case UI_MSG_CHAR_TEXTS61: continue;
        default: break;
        }
        FrBroadcastMessage(message, record, 0);
        // One round in fifty on average, so notifications pile up between frames as well as being
        // processed by them.
        if (pick(50) == 0)
            Frames(0.1f);
    }
    FrDestroy(m_view);
    // Gives deferred destruction time to finish before the host is checked. TearDown tests the
    // view's validity, so it is not destroyed a second time.
    Frames(0.1f);
    EXPECT_EQ(FrGetRelative(m_host, 1, 0), 0u);
    PrefSetNumber(89, 0);
}

} // namespace
