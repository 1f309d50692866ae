// Run by tools/av_action_road_check.py: the game server makes two NPC characters (agents 3 and
// 11) and, one part per request 94 of the test, sends NPC 11's three cheers (agent values 25, 26
// and 27, each followed by the sequence, value 22), then its activation end with effect (value
// 49) and an interruption (value 59), then a map marker numbered 3 far from agent 3 and the
// observer's turn to watch that marker (message 174), then casts and attack skills of skills 1-12
// and 42 (values 60 and 50), then a bow that NPC 11 equips and attacks with (value 4), then the
// look of another NPC entry that NPC 11 borrows and returns (message 175). Each part ends with a
// player title (245).
// The road the game takes without its window: the game connection, the character client and the
// running agent view with its ghosts and the sound engine.
#include "AvLoopbackScene.h"
#include "AvRecordedSound.h"
#include "Client/ClientLoopback.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Composite/Cps.h"
#include "AgentView/Sound/AvSound.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstSkill.h"
#include "Engine/Model/Model.h"
#include "Exe/ExeTestSupport.h"
#include "Support/TestLog.h"

#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t TITLE = 0x10000064;
constexpr AgentId  WATCHED_NUMBER = 3, CHEERING = 11;
constexpr float    FRAME = 0.02f;
// The cheers' ghost files: rank 1 of the profession cheer, rank 9 of the second, rank 2 of the
// third; then the activation end's and the interruption's.
constexpr uint32_t CHEER_FILES[] = {0x010565AA, 0x01025410, 0x010548D2};
constexpr uint32_t ACTIVATION_END_FILE = 0x010057CE;
constexpr uint32_t BOW = 6, LOOK_MODEL = 124738;  // the server's bow item and borrowed look's model
// The server's casts and attack skills; 42 is an attack skill of the generated table.
constexpr uint32_t SKILLS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 42};

std::string Format(uint32_t message, const void * record) {
    if (message != TITLE)
        return {};
    const auto * w = static_cast<const uint32_t *>(record);
    return "TITLE " + std::to_string(w[0]) + " " + std::to_string(w[1]);
}

// The ghosts the character views start: their agent and model file.
std::vector<std::pair<AgentId, std::wstring>> g_ghosts;

// The effects attached in the character's hand, in order.
std::vector<uint32_t> g_attached;

void KeepAttached(CCharView * view, uint32_t effect) {
    if (view->agent == CHEERING)
        g_attached.push_back(effect);
    AvCharAttachEffect(view, effect);
}

// What a cast or an attack skill of the skill attaches: its own cast effect, and the attack's.
void ExpectCastEffects(uint32_t id, std::vector<uint32_t> * out) {
    const ConstSkill * skill = ConstGetSkill(id);
    if (skill->effects[0] >= 1 && skill->effects[0] <= 2076)
        out->push_back(skill->effects[0]);
    if (skill->type == 14)
        out->push_back(620);
}

void KeepGhost(const AvCharGhostRequest & request) {
    wchar_t name[FILE_NAME_CHARS] = {};
    ModelGetFileName(request.model, FILE_NAME_CHARS, name);
    g_ghosts.emplace_back(request.agent, name);
    AvCharShowGhost(request);
}

std::wstring FileName(uint32_t id) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    return name;
}

} // namespace

TEST(AvActionRoad, CheersInterruptionsAndTheObservedMarker) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_action_road_check.py";
    CGameModelBench bench(Format);
    CAvTestArchive archive("AvActionRoad");
    AvTestPutGeneratedSounds();
    // Any of the generator's models stands in for the effect models.
    const std::string effect =
        TestReadFile(AvTestCatalogueFolder() / (std::to_string(AvTestCatalogueId("plain_box")) + ".mdl"));
    for (uint32_t file : CHEER_FILES)
        AvTestPutFile(file, effect);
    AvTestPutFile(ACTIVATION_END_FILE, effect);
    AvTestPutFile(LOOK_MODEL, TestReadFile(AvTestCatalogueFolder() / (std::to_string(LOOK_MODEL) + ".mdl")));
    CRecordedSound sound;
    CTestLogLines log(true);
    AvLoopbackSceneStart();
    AvCharLinkHooks hooks{};
    hooks.ghost = KeepGhost;
    AvCharSetLinkHooks(hooks);
    AvCharActionHooks actionHooks{};
    actionHooks.attachEffect = KeepAttached;
    AvCharSetActionHooks(actionHooks);
    g_ghosts.clear();
    CAvSoundedFrames frames(bench, sound, FRAME);
    auto frame = [&] { frames.Step(); };
    auto has = [&](const std::string & line) { return frames.Has(line); };
    auto ghostsOf = [](AgentId agent) {
        std::vector<std::wstring> files;
        for (const auto & [on, file] : g_ghosts)
            if (on == agent)
                files.push_back(file);
        return files;
    };
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        ASSERT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 1") && AvCharFindView(WATCHED_NUMBER) && AvCharFindView(CHEERING);
        }));

        // The cheers: each its ghost, once its model file has been read.
        CharCliSendTitleRequest94(1);
        const std::vector<std::wstring> cheers = {FileName(CHEER_FILES[0]), FileName(CHEER_FILES[1]),
                                                  FileName(CHEER_FILES[2])};
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 2") && ghostsOf(CHEERING).size() >= cheers.size();
        }));
        EXPECT_EQ(ghostsOf(CHEERING), cheers);
        for (const std::string & line : log.Lines())
            EXPECT_EQ(line.find("unknown"), std::string::npos) << line;

        // The activation's end and its interruption: the ghost of each, and the interruption's
        // sound at the character.
        g_ghosts.clear();
        CRecordedSound::s_requests.clear();
        CharCliSendTitleRequest94(2);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 3") && ghostsOf(CHEERING).size() >= 2;
        }));
        EXPECT_EQ(ghostsOf(CHEERING),
                  (std::vector<std::wstring>{FileName(ACTIVATION_END_FILE), FileName(ACTIVATION_END_FILE)}));
        size_t interrupts = 0;
        for (const auto & [name, at] : CRecordedSound::s_requests)
            interrupts += name == AV_SOUND_FIXED;
        EXPECT_EQ(interrupts, 1u);

        // The observer watches map marker 3: the focus goes to the marker's place, and the view
        // of agent 3, which only shares its number, is not highlighted.
        CharCliSendTitleRequest94(3);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 4");
        }));
        const CCharView * unrelated = AvCharFindView(WATCHED_NUMBER);
        ASSERT_NE(unrelated, nullptr);
        EXPECT_FALSE(unrelated->viewFlags & AV_CHAR_HIGHLIGHTED);
        EXPECT_TRUE(AvManagerTestModeFlags(AV_MODE_OBSERVER));
        EXPECT_FLOAT_EQ(AvManagerGetFocusPoint().x, 800.0f);
        EXPECT_FLOAT_EQ(AvManagerGetFocusPoint().y, 900.0f);

        // Casts and attack skills: each asks for the skill's effect models and attaches its cast
        // effects in the hand.
        g_attached.clear();
        CharCliSendTitleRequest94(4);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 5") && AvCharFindView(CHEERING)->actions.Empty();
        }));
        std::vector<uint32_t> expected;
        for (int pass = 0; pass < 2; ++pass)
            for (uint32_t skill : SKILLS)
                ExpectCastEffects(skill, &expected);
        EXPECT_EQ(g_attached, expected);
        EXPECT_NE(std::find(expected.begin(), expected.end(), 620u), expected.end()) << "no attack skill";
        EXPECT_GT(expected.size(), 4u) << "too few skills with their own cast effect";

        // An attack with a bow hands its streak kind to the arrows it looses.
        CharCliSendTitleRequest94(5);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 6") && AvCharFindView(CHEERING)->actions.Empty();
        }));
        const CCharView * archer = AvCharFindView(CHEERING);
        EXPECT_EQ(archer->weaponTypes[0], 5u);
        EXPECT_EQ(archer->streakKind, 2u);

        // A borrowed look holds the bow too.
        CharCliSendTitleRequest94(6);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 7") && archer->actions.Empty();
        }));
        ASSERT_NE(archer->appearanceComposite, nullptr);
        EXPECT_EQ(CpsGetSlotItem(archer->appearanceComposite, 0), BOW);
        EXPECT_EQ(archer->weaponTypes[0], 5u);
        CharCliSendTitleRequest94(7);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 8") && archer->actions.Empty();
        }));
        EXPECT_EQ(archer->appearanceComposite, nullptr);
        EXPECT_EQ(archer->weapons[0], BOW);
        CharCliSendTitleRequest94(8);
    }
    AvCharSetActionHooks({});
    AvCharSetLinkHooks({});
    AvShutdown();
    EXPECT_EQ(AvManagerViewCount(), 0u);
}

// Run by tools/av_action_road_check.py in an explorable battle instance: two NPCs whose character
// info lists them by name, one of them the henchman the own party takes. The party's henchman is
// an ally by its name; the other is not.
TEST(AvActionRoad, HenchmenOfTheOwnPartyAreAlliesByName) {
    constexpr AgentId HENCHMAN = 12, STRANGER = 13;
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_action_road_check.py";
    CGameModelBench bench(Format);
    AvLoopbackSceneStart();
    std::vector<std::string> seen;
    auto waitFor = [&](const std::string & line) {
        return ExeTestWaitFor([&] {
            GcTestPump(0);
            AvUpdate(FRAME);
            for (std::string & taken : bench.Take())
                seen.push_back(std::move(taken));
            return std::find(seen.begin(), seen.end(), line) != seen.end();
        });
    };
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        ASSERT_TRUE(waitFor("TITLE 7 1"));
        // The agent view takes the instance's kind when it starts, as the in-game screen starts it
        // once the instance is known.
        AvShutdown();
        AvLoopbackSceneStart();
        CharCliSendTitleRequest94(1);
        ASSERT_TRUE(waitFor("TITLE 7 2"));
        ASSERT_TRUE(AvCharFindView(HENCHMAN) && AvCharFindView(STRANGER));
        EXPECT_TRUE(AvCharFindView(HENCHMAN)->viewFlags & AV_CHAR_ALLY);
        EXPECT_FALSE(AvCharFindView(STRANGER)->viewFlags & AV_CHAR_ALLY);
        CharCliSendTitleRequest94(2);
    }
    AvShutdown();
    EXPECT_EQ(AvManagerViewCount(), 0u);
}
