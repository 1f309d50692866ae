// NPC and player tables, identities with their override, names, minions, allegiance and the
// target classes.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Client/CliRecord.h"
#include "Client/Party/PyCli.h"
#include "Const/ConstChar.h"
#include "Text/Text.h"

#include <cstring>

namespace {

// Takes an untyped pointer so that both wchar_t names and uint16_t encoded texts fit; the cast
// relies on wchar_t being 16 bits wide. Null becomes a visible "(null)", since building a wstring
// from a null pointer is undefined.
std::wstring W(const void * text) {
    return text ? std::wstring(static_cast<const wchar_t *>(text)) : L"(null)";
}

using CharCliIdentity = CharCliTest;

// The own player number is the one the mission client heard in message 414: its agent is the
// player's, the target classes know it and its name override shows.
TEST_F(CharCliIdentity, TheOwnPlayerNumberComesFromTheMissionClient) {
    // Own player number 3 is set before any player or character exists. Creating agent 40 with the
    // identity of player 3 is what later links the number to an agent.
    SetInstance(0, 3);
    AddPlayer(3, 40);
    AddPlayer(4, 41);
    Create(40, CHARCLI_IDENTITY_PLAYER + 3);
    Create(41, CHARCLI_IDENTITY_PLAYER + 4);
    EXPECT_EQ(CharCliGetPlayerAgentId(), 40u);
    const uint16_t * alias = TextEncodeId(77);
    CharCliOnOwnNameOverride(reinterpret_cast<const wchar_t *>(alias));
    EXPECT_TRUE(CharTestSameText(CharCliGetPlayerNameText(3), alias));
    EXPECT_TRUE(CharTestSameText(CharCliCharacterGetName(40), alias));
    EXPECT_TRUE(CharCliIsValidTarget(0, 40));
    // Class 0 takes the own agent alone, while class 2 takes others, which is why agent 41 fails
    // here and passes in the next check.
    EXPECT_FALSE(CharCliIsValidTarget(0, 41));
    EXPECT_TRUE(CharCliIsValidTarget(2, 41));
}

// Before the own player's character has arrived (the characters of the map come first), no
// target class takes anybody, not even those that do not ask about the own character.
TEST_F(CharCliIdentity, BeforeTheOwnCharacterNoTargetIsValid) {
    SetInstance(0, 3);
    AddPlayer(4, 41);
    Create(41, CHARCLI_IDENTITY_PLAYER + 4);
    // Agent 0 means that no own character has arrived yet. The loop below would prove nothing if
    // this were already set.
    ASSERT_EQ(CharCliGetPlayerAgentId(), 0u);
    for (uint32_t targetClass : {0u, 1u, 2u, 3u})
        EXPECT_FALSE(CharCliIsValidTarget(targetClass, 41)) << targetClass;
    AddPlayer(3, 40);
    Create(40, CHARCLI_IDENTITY_PLAYER + 3);
    // Nothing about agent 41 has changed since the loop; only the arrival of the own character
    // turns the answer for class 2 around.
    EXPECT_TRUE(CharCliIsValidTarget(2, 41));
}

TEST_F(CharCliIdentity, RemovingAPlayerWithAnAgentDropsItsDataAndKeepsItsName) {
    AddPlayer(2, 11);
    EXPECT_EQ(Take(), (Lines{"AvCharSetTableValue(11, 5, 52)", "AvCharSetTableValue(11, 6, 62)"}));
    EXPECT_EQ(CharCliGetPlayerInfo(2)->Flags(), CHARCLI_INFO_PLAYER);
    // Minions join parties in kind 1 only, so the kind has to be set before they are added.
    SetInstanceKind(1);
    AddTeam(7, 5);
    // Teams 7 and 8 share owner 5, so one minion of that owner is entered in both of them.
    AddTeam(8, 5);
    CharCliOnMinionAdd(11, 5, CHARCLI_IDENTITY_NPC + 1);
    // The repeated add must not make a second entry: the context keeps 1 minion, and the parties
    // count 2 in total, one for each team.
    CharCliOnMinionAdd(11, 5, CHARCLI_IDENTITY_NPC + 1);
    EXPECT_EQ(CharCliGetContext()->minions.size(), 1u);
    CharCliContext * context = CharCliGetContext();
    // The extras are indexed by agent id, so 12 entries are needed before entry 11 can be written.
    context->agentExtras.resize(12);
    context->agentExtras[11].customName = L"pet name";
    context->henchmen = {3, 11};
    // Drops the party calls made so far, so that the comparison after the removal sees the removal
    // alone.
    CliTestTakeCalls();
    EXPECT_EQ(PyCliPartyGetMinionCount(7) + PyCliPartyGetMinionCount(8), 2u);
    Take();

    // The removal is given player number 2 and has to find agent 11 through it. The minion, party,
    // custom name and henchman entries of that agent must all go with it.
    CharCliOnPlayerRemove(2);
    EXPECT_EQ(CliTestTakeCalls(), (std::vector<std::string>{"CharCliOnPlayerRemove(2)"}));
    EXPECT_EQ(PyCliPartyGetMinionCount(7) + PyCliPartyGetMinionCount(8), 0u);
    // The party mark is updated twice because the minion leaves two teams. The view data is reset
    // next, and the notification comes last.
    EXPECT_EQ(Take(), (Lines{"AvCharUpdatePartyMark(11)", "AvCharUpdatePartyMark(11)", "AvCharResetData(11)",
                             "AGENT_DATA_REMOVED [11]"}));
    EXPECT_FALSE(CharCliIsMinionAgent(11));
    EXPECT_TRUE(context->agentExtras[11].customName.empty());
    // Only the removed agent is taken out of the list; henchman 3 stays.
    EXPECT_EQ(context->henchmen, std::vector<AgentId>{3});
    EXPECT_EQ(W(CharCliGetPlayerName(2)), L"player2");
    EXPECT_TRUE(CharTestSameText(CharCliGetPlayerNameText(2),
                         TextEncodeIdParams(CHARCLI_TEXT_PLAYER_NAME, TEXT_PARAM_STR1, L"player2", TEXT_PARAM_END)));
    EXPECT_EQ(CharCliGetPlayerAgent(2), 0u);
    // The flags were CHARCLI_INFO_PLAYER before the removal. The entry itself remains, as the name
    // checks above show.
    EXPECT_EQ(CharCliGetPlayerInfo(2)->Flags(), 0u);
}

TEST_F(CharCliIdentity, TheOverrideChangesTheInfoButNotTheBaseInfoOrTheAllegiance) {
    DefineNpc(3, CHARCLI_INFO_5);
    DefineNpc(4, CHARCLI_INFO_6);
    Create(30, CHARCLI_IDENTITY_NPC + 3);
    // An identity is its kind's base plus a number: 536870915 is 0x20000000 + 3, so NPC 3.
    EXPECT_EQ(Take(), (Lines{"AvCreateCharView(30, 536870915)"}));
    // The switch takes the bare NPC number 4, and the view is given the full identity 536870916.
    // Number 0 ends the override.
    CharCliOnAppearanceSwitch(30, 4);
    EXPECT_EQ(Take(), (Lines{"AvCharSetAppearance(30, 536870916)"}));
    EXPECT_EQ(CharCliCharacterGetInfo(30)->Flags(), CHARCLI_INFO_6);
    EXPECT_EQ(CharCliCharacterGetInfoFull(30)->Flags(), CHARCLI_INFO_5);
    // An NPC with CHARCLI_INFO_6 would answer 6. The answer stays 5 because allegiance reads the
    // base info of NPC 3.
    EXPECT_EQ(CharCliGetAgentAllegiance(30), 5u);
    EXPECT_TRUE(CharTestSameText(CharCliCharacterGetName(30), CharTestText(L"npc3")));
    CharCliOnAppearanceSwitch(30, 0);
    EXPECT_EQ(Take(), (Lines{"AvCharRestoreAppearance(30)"}));
    EXPECT_EQ(CharCliCharacterGetInfo(30)->Flags(), CHARCLI_INFO_5);
    // Not a character: logged, nothing changes.
    CharCliOnAppearanceSwitch(31, 4);
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(CharCliIdentity, FindingAPlayerByNameNeverAnswersEntryZero) {
    CharCliOnPlayerName(0, L"zero");
    CharCliOnPlayerName(3, L"Ann");
    CharCliOnPlayerName(5, L"Ann");
    // Entry 0 does hold this name, but 0 is also the answer for "not found", so the search must
    // not return it as a match.
    EXPECT_EQ(CharCliFindPlayerByName(L"zero"), 0u);
    // Players 3 and 5 share the name, and the lower number wins. The next line shows that case
    // matters.
    EXPECT_EQ(CharCliFindPlayerByName(L"Ann"), 3u);
    EXPECT_EQ(CharCliFindPlayerByName(L"ann"), 0u);
    EXPECT_EQ(CharCliFindPlayerByName(nullptr), 0u);
    // The highest player named is 5, so 9 lies beyond the filled table. The getters answer null or
    // 0 instead of reading past its end.
    EXPECT_EQ(CharCliGetPlayerName(9), nullptr);
    EXPECT_EQ(CharCliGetPlayerNameText(9), nullptr);
    EXPECT_EQ(CharCliGetPlayerWord12(9), 0u);
}

TEST_F(CharCliIdentity, ObserverLinksPostOnlyOnChange) {
    // The first number is the watcher and the second the watched player: player 2 now watches
    // player 5.
    CharCliOnPlayerObserve(2, 5);
    EXPECT_EQ(Take(), (Lines{"OBSERVE_CHANGED 2"}));
    CharCliOnPlayerObserve(2, 5);
    EXPECT_EQ(Take(), Lines{});
    CharCliOnPlayerObserve(3, 5);
    // A watcher has one watched player at a time. Moving player 2 to player 6 takes it off the
    // list of player 5, where only 3 is left.
    CharCliOnPlayerObserve(2, 6);
    EXPECT_EQ(Take(), (Lines{"OBSERVE_CHANGED 3", "OBSERVE_CHANGED 2"}));
    EXPECT_EQ(CharCliGetContext()->players[5].watchers, std::vector<uint32_t>{3});
    // 177 tells each watcher of the player.
    CharCliOnPlayerObserverTimer(5, 9);
    // The line names watcher 3, not player 5 whose timer changed. Player 2 gets none, as it has
    // moved on to player 6.
    EXPECT_EQ(Take(), (Lines{"OBSERVE_CHANGED 3"}));
    EXPECT_EQ(CharCliGetContext()->players[5].observerB, 9u);
    CharCliOnPlayerTitle(4, 77);
    EXPECT_EQ(Take(), (Lines{"TITLE [4 77]"}));
    EXPECT_EQ(CharCliGetPlayerWord12(4), 77u);
}

TEST_F(CharCliIdentity, TheOwnNameOverrideNamesTheOwnAgentButNotThePlainName) {
    MakeOwn(1, 10);
    Take();
    EXPECT_EQ(CharCliGetPlayerAgentId(), 10u);
    EXPECT_EQ(W(CharCliCharacterGetName(10)), W(CharCliGetPlayerNameText(1)));
    const uint16_t * alias = CharTestText(L"alias");
    CharCliOnOwnNameOverride(reinterpret_cast<const wchar_t *>(alias));
    EXPECT_TRUE(CharTestSameText(CharCliCharacterGetName(10), alias));
    EXPECT_TRUE(CharTestSameText(CharCliGetPlayerNameText(1), alias));
    // The override replaces the displayed text only; the stored plain name still reads as the
    // server sent it.
    EXPECT_EQ(W(CharCliGetPlayerName(1)), L"player1");
    // Not an encoded text: refused; an empty one is stored.
    CharCliOnOwnNameOverride(L"plain");
    EXPECT_TRUE(CharTestSameText(CharCliGetOwnNameOverride(), alias));
    CharCliOnOwnNameOverride(L"");
    EXPECT_EQ(W(CharCliGetOwnNameOverride()), L"");
    // A custom name, then an agent that does not exist.
    CharCliGetContext()->agentExtras.resize(41);
    // No character is created for agent 40 in this test, so the custom name alone is enough to
    // name it.
    CharCliGetContext()->agentExtras[40].customName = L"custom";
    EXPECT_EQ(W(CharCliCharacterGetName(40)), L"custom");
    // Agent 39 has an extras entry too, because the table was resized to 41, but its custom name
    // is empty. The lookup moves on and ends at the text for a missing agent.
    EXPECT_TRUE(CharTestSameText(CharCliCharacterGetName(39), TextEncodeId(CHARCLI_TEXT_NO_AGENT)));
    // An active hero goes by its hero's name, after the custom name.
    const uint32_t none[5] = {};
    CharCliOnHeroDataAdd(9, 1, 1, 0, 900, 901, 0, 0, 0, none, none, nullptr);
    DefineNpc(6);
    Create(38, CHARCLI_IDENTITY_NPC + 6);
    CharCliOnHeroActivate(9, 38, 0, 0);
    CharCliOnHeroActivate(9, 40, 0, 0);
    // Agent 38 was created as NPC 6, yet it shows the name from the constant table of heroes.
    EXPECT_TRUE(CharTestSameText(CharCliCharacterGetName(38), TextEncodeId(ConstGetHero(9)->name)));
    EXPECT_EQ(W(CharCliCharacterGetName(40)), L"custom");
}

TEST_F(CharCliIdentity, IndexesBeyondTheTablesLimitAreIgnored) {
    const uint32_t info[8] = {};
    // The limit itself is the first index refused. The tables grow to fit the index they are
    // given, so without the check a number from the server could set their size.
    CharCliOnNpcDefine(CHARCLI_TABLE_LIMIT, info, L"far");
    CharCliOnPlayerName(CHARCLI_TABLE_LIMIT + 5, L"far");
    // Watcher 1 is in range but the watched player is not. The message must be dropped before
    // either entry is made, or the player table would not stay empty.
    CharCliOnPlayerObserve(1, CHARCLI_TABLE_LIMIT);
    // The largest 32-bit value guards against a check that adds 1 first: it would wrap to 0 and
    // pass.
    CharCliOnPlayerTitle(0xFFFFFFFF, 1);
    EXPECT_TRUE(CharCliGetContext()->npcs.empty());
    EXPECT_TRUE(CharCliGetContext()->players.empty());
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(CharCliIdentity, MinionsJoinTheOwnersTeamsInTeamBattlesOnly) {
    AddTeam(7, 5);
    // Added before kind 1 is set, agent 40 is recorded by the call but joins no team and gets no
    // party mark. Agent 41 below gets both.
    CharCliOnMinionAdd(40, 5, CHARCLI_IDENTITY_NPC + 2);
    SetInstanceKind(1);
    CharCliOnMinionAdd(41, 5, CHARCLI_IDENTITY_NPC + 2);
    EXPECT_EQ(CliTestTakeCalls(), (std::vector<std::string>{"CharCliOnMinionAdd(40, 5, 536870914)",
                                                            "CharCliOnMinionAdd(41, 5, 536870914)"}));
    EXPECT_EQ(Take(), Lines{"AvCharUpdatePartyMark(41)"});
    ASSERT_EQ(PyCliPartyGetMinionCount(7), 1u);
    EXPECT_EQ(*PyCliPartyGetMinion(7, 0), 41u);
    // NPC 2 is defined after its minion was added, so the minion keeps the identity and its info
    // is looked up when asked for.
    DefineNpc(2, CHARCLI_INFO_5);
    EXPECT_EQ(CharCliMinionGetInfo(41)->Flags(), CHARCLI_INFO_5);
    // A minion's character record is marked in team battles.
    Create(41, CHARCLI_IDENTITY_NPC + 2);
    // Agent 41 was entered as a minion before its character existed; the mark is set as the
    // character is created.
    EXPECT_TRUE(CharCliFindCharacter(41)->flags & CHARCLI_CHAR_MINION);
}

// The agents of the allegiance and target tables.
class CharCliTargets : public CharCliTest {
protected:
    // Builds one agent for each case of the two tables below. The own character comes first, and
    // the dead flags can be set only after Create, since they live in the character record.
    CharCliTargets() {
        MakeOwn(1, OWN);
        AddPlayer(2, FRIEND);
        Create(FRIEND, CHARCLI_IDENTITY_PLAYER + 2);
        AddPlayer(3, ENEMY);
        Create(ENEMY, CHARCLI_IDENTITY_PLAYER + 3, 200, 200, CHAR_TEST_OTHER_TEAM);
        AddPlayer(5, DEAD_MATE);
        Create(DEAD_MATE, CHARCLI_IDENTITY_PLAYER + 5);
        CharCliFindCharacter(DEAD_MATE)->SetControlFlags(CHARCLI_CONTROL_DEAD);
        // Player 5 is in the own party (party 1).
        const uint32_t records[][4] = {{471, 1}, {464, 1, 5, 0}, {472, 1}, {439, 1, 1}};
        // Each record begins with its message number, followed by party 1; 464 brings in player 5.
        // Message 439 makes the party the own one after its member is in.
        PyCliOnMsg471(records[0], nullptr);
        PyCliOnMsg464(records[1], nullptr);
        PyCliOnMsg472(records[2], nullptr);
        PyCliOnOwnPartySet(records[3], nullptr);
        DefineNpc(1, CHARCLI_INFO_6);
        Create(NPC_200, CHARCLI_IDENTITY_NPC + 1);
        DefineNpc(2, CHARCLI_INFO_5);
        Create(NPC_100, CHARCLI_IDENTITY_NPC + 2);
        DefineNpc(3, CHARCLI_INFO_4000);
        Create(NPC_4000, CHARCLI_IDENTITY_NPC + 3);
        DefineNpc(4, CHARCLI_INFO_PLAYER);
        Create(DEAD_NPC, CHARCLI_IDENTITY_NPC + 4, 300, 300, CHAR_TEST_OTHER_TEAM);
        CharCliFindCharacter(DEAD_NPC)->SetControlFlags(CHARCLI_CONTROL_DEAD);
        DefineNpc(5, 0x20);
        // This agent and the next two share NPC 5 and differ in team, so their allegiances 1, 2
        // and 6 come from the team alone.
        Create(NPC_20, CHARCLI_IDENTITY_NPC + 5);
        Create(ANIMAL, CHARCLI_IDENTITY_NPC + 5, 400, 400, CHARCLI_TEAM_ANIMAL);
        Create(NONCOMBATANT, CHARCLI_IDENTITY_NPC + 5, 500, 500, 0x6E6F6E63);
        // The dead NPC is the own character's pet, the dead mate the friend's.
        CharCliOnPetAdd(DEAD_NPC, OWN, L"pet", 0, 0, 0);
        CharCliOnPetAdd(DEAD_MATE, FRIEND, L"pet", 0, 0, 0);
        Take();
    }

    static constexpr AgentId OWN = 10, FRIEND = 11, ENEMY = 12, DEAD_MATE = 13, NPC_200 = 14, NPC_100 = 15,
                             NPC_4000 = 16, DEAD_NPC = 17, NPC_20 = 18, ANIMAL = 19, NONCOMBATANT = 20;
};

TEST_F(CharCliTargets, AllegianceClasses) {
    // The info flags go before the team: the NPCs with CHARCLI_INFO_6, CHARCLI_INFO_5 and
    // CHARCLI_INFO_4000 answer 6, 5 and 4, while NPC_20, created with the same default team,
    // answers 1. Being dead changes nothing, as DEAD_MATE still answers 1 and DEAD_NPC 3.
    const std::pair<AgentId, uint32_t> cases[] = {
        {OWN, 1},     {FRIEND, 1},   {ENEMY, 3}, {DEAD_MATE, 1}, {NPC_200, 6},      {NPC_100, 5},
        {NPC_4000, 4}, {DEAD_NPC, 3}, {NPC_20, 1}, {ANIMAL, 2},   {NONCOMBATANT, 6},
    };
    for (const auto & [agent, allegiance] : cases)
        EXPECT_EQ(CharCliGetAgentAllegiance(agent), allegiance) << "agent " << agent;
    EXPECT_FALSE(CharCliIsAllegianceFriendly(3));
    EXPECT_TRUE(CharCliIsAllegianceFriendly(6));
}

TEST_F(CharCliTargets, TargetClasses) {
    // The order here fixes the columns of the rows below. Row 11, "00010001", has its ones at
    // positions 3 and 7, so that class takes DEAD_MATE and DEAD_NPC. A new agent needs a new
    // column in every row.
    const AgentId agents[] = {OWN, FRIEND, ENEMY, DEAD_MATE, NPC_200, NPC_100, NPC_4000, DEAD_NPC};
    // One row per class: the answer for each agent above in order.
    const char * rows[20] = {
        "10000000", "11101110", "01101110", "11001110", "01001110", "00100000", "00010000", "00000001",
        "00000000", "00001000", "00000000", "00010001", "11100000", "01100000", "00000100", "00010000",
        "00100000", nullptr,    "00000010", "00000010",
    };
    for (uint32_t targetClass = 0; targetClass < 20; ++targetClass) {
        // Class 17 has a null row and is skipped, so this test expects nothing of it.
        if (!rows[targetClass])
            continue;
        std::string got;
        for (AgentId agent : agents)
            got += CharCliIsValidTarget(targetClass, agent) ? '1' : '0';
        EXPECT_EQ(got, rows[targetClass]) << "class " << targetClass;
    }
    // Class 1 takes each living agent of the list, so the refusal here is due to agent 99 having
    // no character.
    EXPECT_FALSE(CharCliIsValidTarget(1, 99));
    // Class 11 never takes a living target.
    CharCliFindCharacter(DEAD_MATE)->SetControlFlags(0);
    // Row 11 has just accepted this same agent; only its dead flag was cleared in between.
    EXPECT_FALSE(CharCliIsValidTarget(11, DEAD_MATE));
}

} // namespace
