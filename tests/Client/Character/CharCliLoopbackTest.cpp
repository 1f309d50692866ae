// Run by tools/char_client_check.py: the game server defines an NPC and two players, sets the
// own team, creates the own player's agent and an NPC agent, marks the player's agent as the
// local player's (notice 35 with bits 3), sends a pending record, a chat line of player 2 in
// pieces, an explored grid and the skill preferences, and ends with title message 245. The
// character client's calls of the agent view and its notifications follow the messages; a turn
// of the own character then reaches the server as request 70 before the client leaves.
// On a second connection the own player moves by keyboard and click and reports its position;
// the server confirms the first click's path and sends the agent elsewhere after the second.
// On a third connection every request function runs once with concrete arguments, and again
// where its checks fail; a marker request before each case lets the script pair the records.
// Run by tools/char_view_mutation.py instead: random character values from the server reach
// real character views.
#include "CharCliTestSupport.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "Client/Character/CharCli.h"
#include "Client/Item/ItCliModel.h"
#include "Const/ConstAttrib.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/Agent.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/GcTestSupport.h"
#include "Text/Text.h"

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

constexpr AgentId OWN = 10;
constexpr AgentId GUARD = 11;
constexpr TextId GUARD_NAME = 5;  // the encoded name the server sends
constexpr uint32_t REQUEST_MARK = 1000000;  // request 94 with this value plus the case's index
// Skills of the generated table by type: 14 goes out as 45, 1 as 76, 17 is never sent.
constexpr uint32_t SKILL_TYPE1 = 26;
constexpr uint32_t SKILL_TYPE14 = 42;
constexpr uint32_t SKILL_TYPE17 = 34;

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
                         "PLAYER_AGENT 10",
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

// Each call follows its marker; the last marker closes the last case.
class CRequestCases {
public:
    void Run(std::initializer_list<std::function<void()>> calls) {
        for (const std::function<void()> & call : calls) {
            CharCliSendTitleRequest94(REQUEST_MARK + m_index++);
            call();
        }
    }
    void End() { CharCliSendTitleRequest94(REQUEST_MARK + m_index); }

private:
    uint32_t m_index = 0;
};

TEST_F(CharCliLoopback, EveryRequestReachesTheServerAndFailedChecksSendNothing) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/char_client_check.py";
    Connect(port);
    ASSERT_TRUE(PumpUntilTitle(1));
    CharCliContext * context = CharCliGetContext();
    CCharCliCharacter * own = context->ownCharacter;
    ASSERT_NE(own, nullptr);
    SetInstanceKind(1);

    // What the requests need: a quest with a marker, a pool hero, a skill bar, two items with
    // quantities 5 and 7.
    const AgPosition marker = {{1.0f, 2.0f, 3, 0}};
    CharCliOnQuestAdd(7, &marker, 9, 4, L"name", L"description", L"third", 5);
    const uint32_t none[5] = {};
    CharCliOnHeroDataAdd(9, 1, 1, 0, 900, 901, 0, 0, 0, none, none, nullptr);
    const uint32_t skills[3] = {SKILL_TYPE17, SKILL_TYPE14, SKILL_TYPE1};
    const uint32_t copies[3] = {1, 2, 3};
    CharCliOnSkillBarSet(OWN, 3, skills, copies, 1);
    const uint32_t items[2] = {501, 502};
    MakeItem(501, 0, 300);
    MakeItem(502, 0, 301);
    ItCliItemSetDetails(501, 0, 5, nullptr, 0, nullptr);
    ItCliItemSetDetails(502, 0, 7, nullptr, 0, nullptr);
    Take();

    const AgPosition point = {{250.5f, 300.25f, 3, 0}};
    const AgPosition outside = {{20000.0f, 300.0f, 0, 0}};
    const int32_t pairs[4] = {-1, 2, 300, 400};
    const uint32_t two[2] = {8, 9};
    const uint32_t six[6] = {1, 2, 3, 4, 5, 6};
    const uint32_t record62[7] = {1, 2, 3, 4, 5, 600, 7};
    const uint8_t bytes[3] = {1, 2, 250};
    const uint32_t values[3] = {7, 8, 9};
    const uint32_t same[2] = {5, 7};
    const uint32_t differ[2] = {5, 6};
    const uint32_t flags[3] = {0, 2, 0x101};
    const std::wstring name40(40, L'n');
    const std::wstring text130(130, L't');
    auto carry = [&](bool on) {
        own->weaponType = on ? CHARCLI_WEAPON_CARRIED : CHARCLI_WEAPON_NONE;
        own->equipment[0] = on ? 77 : 0;
    };
    auto request80 = [&](const uint32_t * quantities, const uint32_t * valueFlags) {
        CharCliSendVendorTransaction83(2, 3, 2, items, quantities, 4, 3, values, valueFlags);
    };
    auto request82 = [&] { CharCliSendVendorRequest82(2, 1, 3, 2, items, 4, 3, values); };
    auto request60 = [&] { CharCliSendGuildRegisterRequest60(4, name40.c_str(), L"TAGLONG"); };
    CRequestCases cases;

    // The own character alive in kind 1: every request with its fields.
    carry(true);
    cases.Run({
        [] { CharCliQuestClearActive(); },
        [] { CharCliQuestSendRequest18(7); },
        [] { CharCliQuestSendRequest19(7); },
        [] { CharCliQuestSetActive(7); },
        [] { CharCliSendCommand23(10, 2); },
        [] { CharCliSendCommand24(10, 11); },
        [] { CharCliSendCommand25(11); },
        [] { CharCliSendSkillBarRequest28(10, 7); },
        [&] { CharCliSendCompassRequest30(10, &point); },
        [&] { CharCliSendCompassRequest31(&point); },
        [] { CharCliSendRequest37(200); },
        [] { CharCliSendEffectRequest38(5, 6); },
        [] { CharCliSendEffectRequest39(11, 6); },
        [] { CharCliSendAgentAction40(2, 11); },
        [] { CharCliSendRequest42(11, 8); },
        [] { CharCliSendWeaponRequest43(10, 1, 2); },
        [] { CharCliOwnCharacterRequest44(11, 3); },
        [] { EXPECT_EQ(CharCliUseSkill(OWN, 1, 11, 9), 0u); },
        [] { EXPECT_EQ(CharCliUseSkill(OWN, 2, 11, 9), 0u); },
        [] { CharCliOwnCharacterRequest46(); },
        [] { CharCliOwnCharacterRequest47(12345); },
        [&] { CharCliSendCompassRequest49(77, 2, pairs); },
        [] { CharCliSendRequest50(9); },
        [] { CharCliSendRequest50Ex(9, 0); },
        [] { CharCliDropCarriedItem(); },
        [] { CharCliSendRequest53(70000); },
        [] { CharCliSendWeaponRequest56(4); },
        [] { CharCliOwnCharacterRequest57(11); },
        [&] { CharCliSendGuildServiceRequest58(3, 500, 2, two); },
        [&] { CharCliSendGuildServiceRequest58(3, 500, 6, six); },
        [] { EXPECT_EQ(CharCliSendGuildFactionRequest59(1, 2, 3), 0u); },
        request60,
        [&] { CharCliSendRequest62(9, record62); },
        [] { CharCliOwnCharacterRequest63(11, 5); },
        [] { EXPECT_EQ(CharCliSendVendorRequest65(5), 0u); },
        [] { EXPECT_EQ(CharCliSendSkillPlaceRequest66(6), 0u); },
        [] { CharCliOwnCharacterRequest69(11, 7); },
        [] { CharCliSendRequest71(11, 8); },
        [] { CharCliSendRequest72(11); },
        [] { CharCliSendMapRequest73(9); },
        [&] { CharCliSendPropRequest75(3, bytes); },
        [&] { CharCliSendMapTravelRequest78(&point); },
        [] { EXPECT_EQ(CharCliOwnCharacterRequest79(11), 0u); },
        [&] { request80(nullptr, nullptr); },
        [&] { request80(same, nullptr); },
        [&] { request80(differ, nullptr); },
        [&] { request80(nullptr, flags); },
        [] { EXPECT_EQ(CharCliSendVendorQuote81(7), 0u); },
        request82,
        [&] { EXPECT_EQ(CharCliSendNameRequest84(5, text130.c_str()), 0u); },
        [] { CharCliSendItemRequest85(1, 600, 2); },
        [] { CharCliSendItemRequest86(11, 1, 600, 2); },
        [] { CharCliOwnCharacterRequest87(11, 5); },
        [] { EXPECT_EQ(CharCliOwnCharacterRequest88(11, 70000), 0u); },
        [] { CharCliSendNpcRequest89(4); },
        [] { CharCliSendHairStyleRequest91(3); },
        [] { CharCliSendRequest93(5, 6); },
        [] { CharCliSendTitleRequest94(7); },
        [] { CharCliSendTitleRequest95(); },
        [] { CharCliSendSkillCaptureRequest96(); },
        [] { CharCliSendSkillCaptureRequest97(8); },
        [] { CharCliSendCreateRequest102(1, 2); },
        [&] { CharCliSendVoteRequest199(name40.c_str(), 5); },
    });

    // Kind 0: the hero requests go out; those of kind 1 do not.
    Take();
    SetInstanceKind(0);
    cases.Run({
        [] { CharCliSendHeroRequest35(37); },
        [] { CharCliSendHeroRequest36(38); },
        [] { CharCliHeroClearAppearance(9); },
        [] { CharCliHeroSetAppearance(9, 2); },
        [&] { CharCliSendCompassRequest30(10, &point); },
        [&] { CharCliSendCompassRequest31(&point); },
        [] { CharCliOwnCharacterRequest44(11, 3); },
        [] { CharCliSendRequest50(9); },
        [] { CharCliSendRequest50Ex(9, 0); },
        [] { EXPECT_EQ(CharCliUseSkill(OWN, 1, 11, 9), 0u); },
    });

    // Kind 1: no hero request 35 or 36 (92 still goes), no skill of type 17, no travel off the
    // map, no drop without a carried item.
    Take();
    SetInstanceKind(1);
    carry(false);
    cases.Run({
        [] { CharCliSendHeroRequest35(37); },
        [] { CharCliSendHeroRequest36(38); },
        [] { CharCliHeroClearAppearance(9); },
        [] { EXPECT_EQ(CharCliUseSkill(OWN, 0, 11, 9), 0u); },
        [&] { CharCliSendMapTravelRequest78(&outside); },
        [] { CharCliDropCarriedItem(); },
    });

    // Dead: 44, 47, 52 and 75 still go out; the others send nothing, some answer the refusal.
    carry(true);
    own->controlFlags |= CHARCLI_CONTROL_DEAD;
    cases.Run({
        [] { CharCliOwnCharacterRequest44(11, 3); },
        [] { CharCliOwnCharacterRequest47(12345); },
        [] { CharCliDropCarriedItem(); },
        [&] { CharCliSendPropRequest75(3, bytes); },
        [] { CharCliOwnCharacterRequest46(); },
        [] { CharCliOwnCharacterRequest57(11); },
        [&] { CharCliSendGuildServiceRequest58(3, 500, 2, two); },
        [] { EXPECT_NE(CharCliSendGuildFactionRequest59(1, 2, 3), 0u); },
        request60,
        [&] { CharCliSendRequest62(9, record62); },
        [] { CharCliOwnCharacterRequest63(11, 5); },
        [] { EXPECT_NE(CharCliSendVendorRequest65(5), 0u); },
        [] { EXPECT_NE(CharCliSendSkillPlaceRequest66(6), 0u); },
        [] { CharCliOwnCharacterRequest69(11, 7); },
        [&] { CharCliSendMapTravelRequest78(&point); },
        [] { EXPECT_NE(CharCliOwnCharacterRequest79(11), 0u); },
        [&] { request80(nullptr, nullptr); },
        [] { EXPECT_NE(CharCliSendVendorQuote81(7), 0u); },
        request82,
        [&] { EXPECT_NE(CharCliSendNameRequest84(5, text130.c_str()), 0u); },
        [] { CharCliOwnCharacterRequest87(11, 5); },
        [] { EXPECT_NE(CharCliOwnCharacterRequest88(11, 70000), 0u); },
        [] { CharCliSendNpcRequest89(4); },
        [] { EXPECT_NE(CharCliUseSkill(OWN, 1, 11, 9), 0u); },
    });
    own->controlFlags &= ~uint32_t(CHARCLI_CONTROL_DEAD);

    // Without an own character nothing goes out; the answering ones answer 0.
    context->ownCharacter = nullptr;
    cases.Run({
        [] { CharCliOwnCharacterRequest44(11, 3); },
        [] { CharCliOwnCharacterRequest47(12345); },
        [] { CharCliDropCarriedItem(); },
        [&] { CharCliSendPropRequest75(3, bytes); },
        [] { EXPECT_EQ(CharCliSendGuildFactionRequest59(1, 2, 3), 0u); },
        [] { EXPECT_EQ(CharCliSendVendorRequest65(5), 0u); },
        [] { EXPECT_EQ(CharCliOwnCharacterRequest79(11), 0u); },
        [] { EXPECT_EQ(CharCliOwnCharacterRequest88(11, 70000), 0u); },
    });
    context->ownCharacter = own;
    carry(false);
    cases.End();
    Leave();
}

// The character client drives real views (the agent view's manager and character views running)
// while the server sends random values; every pump the views are updated, and neither the view
// table nor the character records grow past the id limit.
class CharViewMutation : public CharCliLoopback {};

TEST_F(CharViewMutation, RandomServerValuesReachRealViews) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/char_view_mutation.py";
    AvManagerInit();
    AvCharInitialize();
    Connect(port);
    bool ended = false;
    EXPECT_TRUE(ExeTestWaitFor([&] {
        GcTestPump(0);
        AgAdvanceTime(20);
        AvManagerUpdate(0.02f);
        EXPECT_LE(AvManagerTableSize(), size_t(AG_AGENT_ID_LIMIT));
        EXPECT_LE(AvCharDataTableSize(), size_t(AG_AGENT_ID_LIMIT));
        for (const std::string & line : Take())
            ended = ended || line == "TITLE [99 2]";
        return ended;
    }));
    Leave();
    AvCharShutdown();
    AvManagerShutdown();
}

} // namespace
