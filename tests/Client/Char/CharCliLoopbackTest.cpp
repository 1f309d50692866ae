// Run by tools/char_client_check.py: the game server defines an NPC and two players, sets the
// own team, creates the own player's agent and an NPC agent, marks the player's agent as the
// local player's (notice 35 with bits 3), sends a pending record, a chat line of player 2 in
// pieces, an explored grid and the skill preferences, and ends with title message 245. The
// character client's calls of the agent view and its notifications follow the messages; a turn
// of the own character then reaches the server as request 70 before the client leaves.
// On a second connection the own player moves by keyboard and click and reports its position;
// the server confirms the first click's path and sends the agent elsewhere after the second.
#include "CharCliTestSupport.h"
#include "Client/CharCli.h"
#include "Const/ConstAttrib.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/Agent.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcGame.h"
#include "Net/Game/GcLayer.h"
#include "Net/Game/GcTestSupport.h"
#include "Text/Text.h"

#include <cstdlib>

namespace {

constexpr AgentId OWN = 10;
constexpr AgentId GUARD = 11;
constexpr TextId GUARD_NAME = 5;  // the encoded name the server sends

class CharCliLoopback : public CharCliTest {
protected:
    // The connection entered as on a map travel (the fixture's clock stays); Leave ends it.
    void Connect(const char * port) {
        GcTestCatchPosts(true);
        GcGameTestManualTimer(true);
        GcTestStart(uint16_t(std::atoi(port)));
        NetAddress address{};
        ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
        m_mark = GcTestApp().size();
        GcRequestMapTravel(11, 22, &address, 44, 55, 66);
    }
    // The leave goes out; the server answers it by closing.
    void Leave() {
        GcFlushOutput(0);
        GcGameDisconnect();
        EXPECT_TRUE(ExeTestWaitFor([&] {
            GcTestPump(0);
            for (size_t i = m_mark; i < GcTestApp().size(); ++i)
                if (GcTestApp()[i].id == GC_APP_GAME_CLOSED)
                    return true;
            return false;
        }));
        GcShutdown();
        GcGameTestManualTimer(false);
        GcTestCatchPosts(false);
    }
    // Pumps the connection until the server's title marker arrived.
    bool PumpUntilTitle(uint32_t marker) {
        const std::string line = "TITLE [7 " + std::to_string(marker) + "]";
        bool seen = false;
        return ExeTestWaitFor([&] {
            GcTestPump(0);
            AgAdvanceTime(0);
            for (const std::string & l : Take())
                seen = seen || l == line;
            return seen;
        });
    }

private:
    size_t m_mark = 0;
};

// Text 5 from player 2, whose appearance word is 0: the female marker follows.
std::string ChatUnits() {
    std::vector<uint32_t> units;
    for (const uint16_t * p = TextConcatId(TextEncodeId(GUARD_NAME), 11); *p; ++p)
        units.push_back(*p);
    return GmbWords(units.data(), uint32_t(units.size()));
}

std::vector<uint32_t> ExploredRow0() {
    std::vector<uint32_t> words(16);
    words[0] = 0xFFFFFFFF;
    return words;
}

// Requests 15, 14, 16, 32, 33, 98, 99, 100 and 101 in this order.
void SendAttributeAndSkillRequests() {
    uint32_t attribute = 0;
    while (ConstGetAttributeProfession(attribute) != 1)
        ++attribute;
    CharCliOnAttribSetAdd(OWN, 10, 10);
    CharCliOnProfessionSet(OWN, 1, 2, 0);
    CharCliOnAttribUpdate(OWN, attribute, 1, 1);
    CharCliAttribRaise(OWN, attribute);
    CharCliAttribLower(OWN, attribute);
    const uint32_t attributes[] = {4, 7};
    const uint32_t ranks[] = {3, 4};
    CharCliAttribSendRequest16(OWN, 2, attributes, ranks);
    const uint32_t skills[] = {5, 9};
    const uint32_t copies[] = {0, 0};
    CharCliOnSkillBarSet(OWN, 2, skills, copies, 1);
    CharCliOnClientFlags(2);
    CharCliSkillRequest32(OWN, 0, 77);
    CharCliSkillRequest33(OWN, 1);
    CharCliSkillBarRequest98(OWN, 2, 6, 1);
    const uint32_t load[] = {5, 5, 9};
    CharCliSkillBarLoad(OWN, 3, load);
    CharCliSkillBarRequest100(OWN, 0, 1);
    CharCliSkillBarRequest100(OWN, 2, 3);
}

TEST_F(CharCliLoopback, TheServersTablesCreationsAndOwnerNoticeReachTheView) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/char_client_check.py";
    Peers().recordPrefs = true;
    Connect(port);

    Lines lines;
    EXPECT_TRUE(ExeTestWaitFor([&] {
        GcTestPump(0);
        AgAdvanceTime(0);
        for (std::string & line : Take())
            lines.push_back(std::move(line));
        return !lines.empty() && lines.back() == "TITLE [99 1]";
    }));
    EXPECT_EQ(lines, (Lines{
                         "AvCharSetTableValue(10, 5, 0)",
                         "AvCharSetTableValue(10, 6, 4)",
                         "AvRecreateCharView(10, 805306369, 1)",
                         "AvCreateCharView(11, 536870915)",
                         "INIT_REPORTING",
                         "PLAYER_CHARACTER_SET 1",
                         "AvSetPlayerAgent(10)",
                         "PENDING_CREATED \"Ask\" [1 2 3 4 5 6 0]",
                         "CHAT 2 " + ChatUnits(),
                         "PrefSkillPrefs(3)",
                         "SKILL_PREFS 3",
                         "SKILLBAR_CHANGED [10]",
                         "TITLE [99 1]",
                     }));
    const CharCliContext * context = CharCliGetContext();
    EXPECT_EQ(context->ownTeam, CHAR_TEST_TEAM);
    EXPECT_EQ(context->ownPlayer, 1u);
    ASSERT_NE(context->ownCharacter, nullptr);
    EXPECT_EQ(context->ownCharacter->agent, OWN);
    EXPECT_EQ(CharCliFindCharacter(GUARD)->flags, uint32_t(CHARCLI_CHAR_NPC_10 | CHARCLI_CHAR_NPC_20));
    EXPECT_TRUE(CharTestSameText(CharCliCharacterGetName(GUARD), TextEncodeId(GUARD_NAME)));
    EXPECT_EQ(std::wstring(CharCliGetPlayerName(2)), L"Bo");
    EXPECT_EQ(CharCliGetAgentAllegiance(GUARD), 1u);
    EXPECT_EQ(CharCliGetExploreGrid(), ExploredRow0());
    SetInstanceKind(1);

    // Attribute and skill-bar requests of the own agent, then the turn: the server's log shows
    // them; it answers the leave by closing.
    SendAttributeAndSkillRequests();
    context->ownCharacter->Steer(-0.5f);
    Leave();
}

TEST_F(CharCliLoopback, OwnMovesReachTheServerAndItsOrdersConfirmOrCorrectThem) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/char_client_check.py";
    Connect(port);
    ASSERT_TRUE(PumpUntilTitle(1));
    const CCharCliCharacter * own = CharCliGetContext()->ownCharacter;
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->agent, OWN);

    // Standing at its creation point: the report, a turn, then a keyboard step from there.
    CharCliOwnCharacterRequest77();
    CharCliRotateOwnCharacter(0.5f);
    CharCliMoveOwnCharacter({1.0f, 0.0f}, 1, 2.0f, 0, true);

    // The server orders the predicted path again: the prediction stands, nothing jumps.
    const AgPosition first = {{600.0f, 100.0f, 0, 0}};
    CharCliMoveOwnCharacterToPoint(&first);
    ASSERT_EQ(AgTrackIsDriven(OWN), 1u);
    const AgPosition before = AgGetAgentPosition(OWN);
    GcFlushOutput(0);
    ASSERT_TRUE(PumpUntilTitle(2));
    EXPECT_EQ(AgTrackIsDriven(OWN), 1u);
    EXPECT_TRUE(AgGetContext()->tracker.entries[OWN].driven);
    EXPECT_EQ(AgGetAgentPosition(OWN).x, before.x);
    EXPECT_EQ(AgGetAgentPosition(OWN).y, before.y);

    // The server sends the agent elsewhere and stops it: the display copy takes the server's place.
    const AgPosition second = {{100.0f, 600.0f, 0, 0}};
    CharCliMoveOwnCharacterToPoint(&second);
    GcFlushOutput(0);
    ASSERT_TRUE(PumpUntilTitle(3));
    EXPECT_FALSE(AgGetContext()->tracker.entries[OWN].driven);
    const AgPosition shown = AgGetAgentPosition(OWN);
    const AgPosition server = AgTableAgent(AG_CLOCK_AUTH, OWN)->PositionAt(AgGetContext()->tables[AG_CLOCK_AUTH].clock.now);
    EXPECT_NEAR(shown.x, server.x, 0.01);
    EXPECT_NEAR(shown.y, server.y, 0.01);
    // Off the click's path, on the server's way to its own goal.
    EXPECT_GT(shown.x - 100.0f, 150.0f);
    EXPECT_NEAR(shown.y, 100.0f, 0.01);
    CharCliOwnCharacterRequest77();
    Leave();
}

} // namespace
