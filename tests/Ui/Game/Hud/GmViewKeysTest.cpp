// The in-game view's key actions raised through the key table as a bound key's press and
// release, over the commanders' world: the windows each toggles, the requests on the game
// connection, the broadcasts (their records whole), the compass messages and the held states a
// release undoes.
#include "GmViewKeysSupport.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/View/GmViewDevKeys.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewParty.h"
#include "Ui/Game/View/GmViewWorldMap.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"

#include <cstdio>
#include <random>
#include <sstream>

namespace {

TEST_F(GmViewKeysTest, ActionTable) {
    MakeOwn();
    MakeHero(HERO, HERO_AGENT, 0, L"Ann");
    SetParty({{HERO_AGENT, HERO}});
    CharCliOnMsg53(OWN_AGENT, CMD_PLAYER);
    Sent();
    Broadcasts();
    struct Row {
        uint32_t action, data;
        Lines    press, release;
    };
    const Row rows[] = {
        {139, 0, {"+Inventory"}, {}},
        {139, 0, {"-Inventory"}, {}},
        {138, 0, {"+Attributes"}, {}},
        {142, 0, {"+Quest"}, {}},
        {143, 0, {"+DeckBuilder"}, {}},
        {182, 0, {"+MapWindow"}, {}},
        {185, 0, {"+Friends"}, {}},
        {186, 0, {"+Guild"}, {}},
        // Everything open goes with 133, and with 302 while nothing is targeted.
        {133, 0, {"-Attributes", "-DeckBuilder", "-Friends", "-Guild", "-MapWindow", "-Quest"}, {}},
        {228, 0, {"+HelpGuide"}, {}},
        {302, 0, {"-HelpGuide"}, {}},
        // The inventory with a bag only while it is closed, in chapter 0.
        {179, 0, {"+Inventory"}, {}},
        {180, 0, {}, {}},
        {139, 0, {"-Inventory"}, {}},
        // Party entries: 0 the player, 1 the player's hero; 2 and member 8 are not there.
        // The party's first entry is the player's own: its selection is told to the server (74).
        {150, 0, {"player 4 5", "send 74"}, {}},
        {151, 0, {"agent 4 40"}, {}},
        {152, 0, {}, {}},
        {198, 0, {}, {}},
        // Nothing selected: the cycle starts past the end; forward wraps to the player, backward
        // takes the last entry.
        {227, 0, {}, {}},
        {202, 0, {"player 4 5", "send 74"}, {}},
        {227, 0, {}, {}},
        {202, 4, {"agent 4 40"}, {}},
        {227, 0, {}, {}},
        {203, 0, {"agent 4 40"}, {}},
        // Stop: the own character's requests, then the compass's stop.
        {175, 0, {"compass 74 8", "send 46", "send 77"}, {}},
        {214, 0, {"compass 74 0"}, {}},
        {217, 0, {"compass 74 3"}, {}},
        {258, 0, {"compass 74 4"}, {}},
        {261, 0, {"compass 74 7"}, {}},
        {219, 0, {"compass 75 0"}, {}},
        // Template windows: the character flag gates 209 and 212.
        {209, 0, {}, {}},
        {210, 0, {"template open? 3", "template load 0 30"}, {}},
        {211, 0, {"template open? 4", "template manage 2"}, {}},
        {213, 0, {"template open? 6", "template save 0 30"}, {}},
        // The commander keys still reach the commanders.
        {220, 0, {"toggle hero 3", "+AgentCommander0"}, {}},
    };
    for (const Row & row : rows) {
        Press(row.action, row.data);
        EXPECT_EQ(Effects(), row.press) << row.action << " data " << row.data;
        Release(row.data);
        EXPECT_EQ(Effects(), row.release) << row.action << " release";
    }
}

TEST_F(GmViewKeysTest, HeldActionsUndoneByTheirRelease) {
    struct Case {
        uint32_t action;
        uint32_t pref89, pref90;
        std::string held, released;
    };
    const Case cases[] = {
        // Preference 89 on: the key hides set A until it is let go.
        {137, 1, 0, "A0 B0 alt0", "A1 B0 alt0"},
        {137, 0, 0, "A1 B0 alt0", "A0 B0 alt0"},
        {148, 0, 1, "A0 B0 alt0", "A0 B1 alt0"},
        {148, 0, 0, "A0 B1 alt0", "A0 B0 alt0"},
        {304, 0, 0, "A1 B1 alt0", "A0 B0 alt0"},
        {304, 1, 0, "A1 B1 alt0", "A1 B0 alt0"},
        {208, 0, 0, "A0 B0 alt1", "A0 B0 alt0"},
    };
    for (const Case & c : cases) {
        PrefSetNumber(89, c.pref89);
        PrefSetNumber(90, c.pref90);
        GmViewFlags & flags = GmViewGetState().flags;
        flags.labelsA = c.pref89 != 0;
        flags.labelsB = c.pref90 != 0;
        Press(c.action);
        EXPECT_EQ(Held(), c.held) << c.action;
        Release();
        EXPECT_EQ(Held(), c.released) << c.action;
    }
    PrefSetNumber(89, 0);
    PrefSetNumber(90, 0);
}

TEST_F(GmViewKeysTest, ActionOfUnavailableStartMenuEntriesDoesNothing) {
    // The party search entry needs a party: without one its key does nothing in an outpost.
    SetInstanceKind(0);
    Press(191);
    Release();
    EXPECT_EQ(Effects(), Lines{});
    SetParty({});
    Press(191);
    Release();
    EXPECT_EQ(Effects(), Lines{"+PartySearch"});
}

TEST_F(GmViewKeysTest, CycleWithoutReachableMemberSelectsNothing) {
    // The player's own agent exists, but neither the party's record of the player's agent nor
    // the hero's agent: one pass each way, nothing selected.
    MakeOwn();
    SetParty({{HERO_AGENT, HERO}});
    Effects();
    for (const bool forward : {true, false}) {
        AvSelectAgent(OWN_AGENT);
        GmViewCycleParty(forward);
        EXPECT_EQ(Effects(), Lines{}) << forward;
    }
    // Once the party knows the player's agent, the cycle finds it from the start.
    CharCliOnMsg53(OWN_AGENT, CMD_PLAYER);
    AvSelectAgent(0);
    GmViewCycleParty(true);
    EXPECT_EQ(Effects(), (Lines{"player 4 5", "send 74"}));
}

TEST_F(GmViewKeysTest, HeroSkillKeysOnlyInExplorablesUnlessAltHeld) {
    MakeOwn();
    MakeHero(HERO, HERO_AGENT, 0, L"Ann");
    SetParty({{HERO_AGENT, HERO}});
    const uint32_t skills[2] = {11, 12}, copies[2] = {};
    CharCliOnSkillBarSet(HERO_AGENT, 2, skills, copies, 1);
    Sent();
    struct Case {
        uint32_t kind;
        bool     alt;
        uint32_t action;
        Lines    sent;
    };
    const Case cases[] = {
        {0, false, 229, {}},
        {0, true, 229, {"28 40 0"}},
        {1, false, 230, {"32"}},
        {1, false, 231, {}},  // slot 2 holds no skill
        {2, false, 229, {}},
    };
    for (const Case & c : cases) {
        SetInstanceKind(c.kind);
        if (c.alt)
            Press(208);
        GmViewUseHeroSkill(0, c.action - 229);
        if (c.alt)
            Release();
        Lines sent;
        for (const std::string & line : Sent())
            sent.push_back(line.size() > 2 && line.rfind("32 ", 0) == 0 ? "32" : line);
        EXPECT_EQ(sent, c.sent) << c.kind << ' ' << c.alt << ' ' << c.action;
    }
}

// The player's skill bar keys use the slot on the current selection, in explorables only.
TEST_F(GmViewKeysTest, SkillBarKeysUseTheOwnSlots) {
    MakeOwn();
    const uint32_t skills[2] = {11, 12}, copies[2] = {};
    CharCliOnSkillBarSet(OWN_AGENT, 2, skills, copies, 1);
    Sent();
    struct Case {
        uint32_t kind, action;
        size_t   requests;
    };
    for (const Case c : {Case{1, 164, 1}, Case{1, 165, 1}, Case{1, 166, 0}, Case{0, 164, 0}}) {
        SetInstanceKind(c.kind);
        Press(c.action);
        Release();
        size_t requests = 0;
        for (const std::string & line : Sent())
            requests += line.rfind("45 ", 0) == 0 || line.rfind("76 ", 0) == 0;
        EXPECT_EQ(requests, c.requests) << c.kind << ' ' << c.action;
    }
}

// The chat commands' text, each word two UTF-16 units from the third on.
std::vector<std::wstring> ChatTexts(const Lines & sent) {
    std::vector<std::wstring> out;
    for (const std::string & line : sent) {
        std::istringstream in(line);
        uint32_t request = 0, target = 0, word = 0;
        if (!(in >> request >> target) || request != 106)
            continue;
        std::wstring text;
        while (in >> word && (word & 0xFFFF)) {
            text.push_back(wchar_t(word & 0xFFFF));
            if (!(word >> 16))
                break;
            text.push_back(wchar_t(word >> 16));
        }
        out.push_back(text);
    }
    return out;
}

// The examine commands act only while the server grants the developer keys; in examine mode
// every selection sends the command too.
TEST_F(GmViewKeysTest, ExamineCommandsWhileGranted) {
    MakeOwn();
    AvSelectAgent(OWN_AGENT);
    Sent();
    const std::vector<std::wstring> examine = {L"/.examine 30"};
    FrBroadcastMessage(UI_MSG_CHAT_EXAMINE, nullptr, 0);
    FrBroadcastMessage(UI_MSG_TOGGLE_EXAMINE, nullptr, 0);
    EXPECT_TRUE(ChatTexts(Sent()).empty());
    EXPECT_FALSE(GmViewGetState().flags.examineMode);
    Mission().mapFlags |= MSCLI_MAP_FLAG_C;
    FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
    FrBroadcastMessage(UI_MSG_CHAT_EXAMINE, nullptr, 0);
    EXPECT_EQ(ChatTexts(Sent()), examine);
    FrBroadcastMessage(UI_MSG_TOGGLE_EXAMINE, nullptr, 0);
    EXPECT_TRUE(GmViewGetState().flags.examineMode);
    AvSelectAgent(0);
    AvSelectAgent(OWN_AGENT);
    EXPECT_EQ(ChatTexts(Sent()), examine);
    FrBroadcastMessage(UI_MSG_TOGGLE_EXAMINE, nullptr, 0);
    AvSelectAgent(0);
    AvSelectAgent(OWN_AGENT);
    EXPECT_TRUE(ChatTexts(Sent()).empty());
    // Ids of seven digits go whole.
    constexpr uint32_t LARGE = 1048000;
    AddAgent(LARGE, {200, 0, 0});
    AvSelectAgent(LARGE);
    FrBroadcastMessage(UI_MSG_CHAT_EXAMINE, nullptr, 0);
    EXPECT_EQ(ChatTexts(Sent()), std::vector<std::wstring>{L"/.examine 1048000"});
    Mission().mapFlags &= ~MSCLI_MAP_FLAG_C;
}

TEST_F(GmViewKeysTest, PresetsSetTheirTargets) {
    struct Row {
        float    a, b, x, y, z, colour;
        uint32_t red, green, blue;
    };
    const Row rows[GM_POST_PRESETS] = {
        {0.6f, 1.01f, 0.015f, 3.4f, 2, 0.75f, 0, 92, 255},    {0.8f, 1.02f, 0.04f, 0.75757f, 1, 0, 255, 255, 255},
        {0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1, 67, 149, 0},   {0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1, 120, 120, 252},
        {0.8f, 1.02f, 0.04f, 1.2f, 2, 1, 28, 240, 248},       {0.9f, 1.04f, 0.04f, 0.75757f, 1, 0, 255, 255, 255},
        {0.7f, 1.04f, 0.02f, 1.6f, 1, 0.75f, 18, 95, 237},    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1, 67, 149, 0},
        {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1, 120, 120, 252},
    };
    for (uint32_t preset = 0; preset < GM_POST_PRESETS; ++preset) {
        const Row & r = rows[preset];
        for (const float s : {1.0f, 0.5f}) {
            GmPostPreset(preset, s);
            const PostProcTestTargets t = PostProcTestGetTargets();
            const std::string at = std::to_string(preset) + " at " + std::to_string(s);
            EXPECT_FLOAT_EQ(t.motion[0], s * r.a) << at;
            EXPECT_FLOAT_EQ(t.motion[1], s * (r.b - 1) + 1) << at;
            EXPECT_FLOAT_EQ(t.grade[0], s * r.colour) << at;
            EXPECT_EQ(t.grade[1], 1.0f) << at;
            EXPECT_FLOAT_EQ(t.tint[0], float(r.red) / 255) << at;
            EXPECT_FLOAT_EQ(t.tint[1], float(r.green) / 255) << at;
            EXPECT_FLOAT_EQ(t.tint[2], float(r.blue) / 255) << at;
            EXPECT_FLOAT_EQ(t.distortion[0], s * r.x) << at;
            EXPECT_FLOAT_EQ(t.distortion[1], r.y) << at;
            EXPECT_FLOAT_EQ(t.distortion[2], r.z) << at;
            EXPECT_EQ(t.blend, 1.0f) << at;
            EXPECT_EQ(t.blendSmoothing, 1.0f) << at;
        }
    }
    PostProcReset();
}

TEST_F(GmViewKeysTest, WorldMapOverlayTimeline) {
    auto overlay = [&] { return FrGetChild(m_view, GM_CHILD_WORLD_MAP); };
    auto state = [&] { return overlay() ? int(FrGetUserData(overlay())) : -1; };
    // Shown, then hidden during its fade-in: the timer goes, the child fades out and is gone.
    Press(140);
    Release();
    EXPECT_EQ(state(), GM_WORLD_MAP_FADING_IN);
    Frame(0.1f);
    Press(140);
    Release();
    EXPECT_EQ(state(), GM_WORLD_MAP_FADING_OUT);
    // Shown again while it fades out: the same child fades back in and stays.
    const FrameId first = overlay();
    Frame(0.1f);
    Press(140);
    Release();
    EXPECT_EQ(overlay(), first);
    EXPECT_EQ(state(), GM_WORLD_MAP_FADING_IN);
    EXPECT_FALSE(GmViewGetState().flags.worldMapShown);
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_EQ(overlay(), first);
    EXPECT_EQ(state(), GM_WORLD_MAP_SHOWN);
    EXPECT_TRUE(GmViewGetState().flags.worldMapShown);
    EXPECT_FALSE(GmViewHideReasonClear(GM_CHILD_CHAT, GM_HIDE_WORLD_MAP));
    // Fully shown, only 140 acts.
    Effects();
    Press(139);
    Release();
    EXPECT_EQ(Effects(), Lines{});
    Press(140);
    Release();
    EXPECT_TRUE(GmViewHideReasonClear(GM_CHILD_CHAT, GM_HIDE_WORLD_MAP));
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_EQ(overlay(), 0u);
}

TEST_F(GmViewKeysTest, GrantedDeveloperKeysFollowTheMapFlags) {
    constexpr uint32_t CTRL_SHIFT = 6, KEY_SOUND = 36, KEY_PRESET = 38, SOUND_CHILD = 16, KEY_PICK_PROP = 42,
                       KEY_OCCLUDERS = 86;
    auto key = [&](uint32_t code, uint32_t mods) {
        RaiseWords(EVT_KEY_DOWN, code, 0, mods);
        RaiseWords(EVT_KEY_UP, code, 0, mods);
    };
    // Not granted: the keys are not registered.
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    Mission().mapFlags |= MSCLI_MAP_FLAG_C;
    FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
    // Only with Ctrl and Shift; the sound window opens and closes.
    key(KEY_SOUND, 2);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_NE(FrGetChild(m_view, SOUND_CHILD), 0u);
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    // The presets in turn at full strength, then blended out.
    for (uint32_t preset = 0; preset < GM_POST_PRESETS; ++preset) {
        key(KEY_PRESET, CTRL_SHIFT);
        EXPECT_EQ(PostProcTestGetTargets().blend, 1.0f) << preset;
    }
    key(KEY_PRESET, CTRL_SHIFT);
    EXPECT_EQ(PostProcTestGetTargets().blend, 0.0f);
    // The prop under the mouse, into the log: no map here, no prop. The occluder key flips the
    // map's visibility debug preference.
    LogCapture * capture = LogCaptureOpen(false);
    key(KEY_PICK_PROP, CTRL_SHIFT);
    bool none = false;
    uint32_t level = 0;
    while (const wchar_t * text = LogCaptureNext(capture, &level))
        none |= std::wstring(text) == L"No prop intersection found";
    LogCaptureClose(capture);
    EXPECT_TRUE(none);
    const int32_t before = MapGetGraphicsPref(MAP_PREF_VIS_DEBUG);
    key(KEY_OCCLUDERS, CTRL_SHIFT);
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_VIS_DEBUG), before == 1 ? 0 : 1);
    key(KEY_OCCLUDERS, CTRL_SHIFT);
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_VIS_DEBUG), before == 1 ? 1 : 0);
    // Withdrawn: the examine mode ends and the keys go.
    GmViewGetState().flags.examineMode = true;
    Mission().mapFlags &= ~MSCLI_MAP_FLAG_C;
    FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
    EXPECT_FALSE(GmViewGetState().flags.examineMode);
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    PostProcReset();
}

TEST_F(GmViewKeysTest, MutationClearsEveryHeldState) {
    const uint32_t seed = 0x5EED292;
    std::printf("GmViewKeysTest mutation seed %u\n", seed);
    std::mt19937 random(seed);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    MakeOwn();
    MakeHero(HERO, HERO_AGENT, 0, L"Ann");
    for (uint32_t round = 0; round < 50000; ++round) {
        switch (pick(64)) {
        case 0: Mission().mapFlags ^= MSCLI_MAP_FLAG_C; break;
        case 1: SetInstanceKind(pick(3)); break;
        case 2: SetParty({}); break;
        case 3: SetParty({{HERO_AGENT, HERO}}); break;
        case 4: GmViewGetState().observer = pick(2) != 0; break;
        default: break;
        }
        if (pick(16) == 0)
            FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
        const uint32_t data = pick(8);
        if (pick(4) == 0) {
            // A developer key's code; 65 is left out: it writes its log file into the working folder.
            constexpr uint32_t DEV[] = {26, 27, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 68, 69, 70, 75, 76, 79, 80, 83, 84, 86, 90};
            const uint32_t code = DEV[pick(std::size(DEV))];
            RaiseWords(EVT_KEY_DOWN, code, 0, data);
            RaiseWords(EVT_KEY_UP, code, 0, data);
        } else {
            Press(128 + pick(180), data);
            Release(data);
        }
        const GmViewFlags & flags = GmViewGetState().flags;
        ASSERT_FALSE(flags.altHeld || flags.labelsA || flags.labelsB || flags.conciseToggle) << round;
        if (pick(50) == 0)
            Frame(0.1f);
    }
    Mission().mapFlags &= ~MSCLI_MAP_FLAG_C;
    GmCamSetModeRequest(2, false);
    GmViewGetState().observer = false;
    PostProcReset();
}

} // namespace
