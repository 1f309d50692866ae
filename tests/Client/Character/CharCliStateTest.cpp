// Agent state pools, morale, professions, the observer and the score table.
#include "CharCliTestSupport.h"
#include "AgentView/Av.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/AgAgent.h"

namespace {

using CharCliState = CharCliTest;

TEST_F(CharCliState, RaisingTheMaximumRaisesTheValueOfTheLivingOnly) {
    for (const uint32_t flags : {0u, uint32_t(CHARCLI_CONTROL_DEAD)}) {
        CharCliAgentState state;
        CharCliAgentStateApplyValue(&state, 41, 100);
        CharCliAgentStateApplyState(&state, 33, 0.8f);
        state.controlFlags = flags;
        CharCliAgentStateApplyValue(&state, 41, 150);
        EXPECT_FLOAT_EQ(CharPoolValueAt(&state.pools[0], AgGetTime()), flags ? 80.0f : 130.0f);
        EXPECT_FLOAT_EQ(state.pools[1].maximum, 150.0f);
    }
}

TEST_F(CharCliState, DeathEmptiesAndStopsEveryPool) {
    CharCliAgentState * state = CharCliGetAgentState(7);
    CharCliAgentStateApplyValue(state, 42, 50);
    CharCliAgentStateApplyState(state, 44, 0.1f);
    EXPECT_FLOAT_EQ(state->pools[2].rate, 5.0f);
    CharCliAgentStateApply158(state, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(state->pools[1].value, 0.5f);
    CharCliAgentStateSetFlags(state, CHARCLI_CONTROL_DEAD);
    for (const CharPool & pool : state->pools) {
        EXPECT_EQ(pool.value, 0.0f);
        EXPECT_EQ(pool.rate, 0.0f);
    }
    // Fractions beyond the pool and a maximum of 0 from the server are refused.
    CharCliAgentStateApplyState(state, 33, 2.0f);
    CharCliAgentStateApplyValue(state, 41, 0);
    EXPECT_EQ(state->pools[0].value, 0.0f);
    EXPECT_FLOAT_EQ(state->pools[0].maximum, 1.0f);
}

TEST_F(CharCliState, MoraleAndProfessions) {
    EXPECT_EQ(CharCliMoraleGet(3), 0);
    CharCliOnMorale(3, uint32_t(-10));
    CharCliOnMorale(3, 5);
    EXPECT_EQ(CharCliMoraleGet(3), 5);
    EXPECT_EQ(CharCliGetContext()->morale.size(), 1u);
    CharCliOnProfessionSecondaryBits(4, 6);
    CharCliOnProfessionSet(4, 1, 2, 1);
    CharCliOnProfessionSet(2, 3, 11, 0);
    CharCliOnProfessionSecondaryBits(4, 6);
    EXPECT_EQ(Take(), (Lines{"MORALE [3 4294967286]", "MORALE [3 5]", "PROFESSION [4 1 2]", "PROFESSION [2 3 11]",
                             "SECONDARY_BITS [4 6]"}));
    EXPECT_EQ(CharCliGetProfessionBits(4), 6u);
    EXPECT_TRUE(CharCliProfessionHas(4, 2));
    EXPECT_FALSE(CharCliProfessionHas(2, 2));
    EXPECT_EQ(CharCliProfessionGetFlag(4), 1u);
    CharCliProfessionRemove(4);
    EXPECT_EQ(CharCliGetPrimaryProfession(4), CHARCLI_PROFESSION_NONE);
    EXPECT_EQ(CharCliGetSecondaryProfession(4), CHARCLI_PROFESSION_NONE);
}

TEST_F(CharCliState, AnObserverWithNothingToObservePostsNothingAndStops) {
    CharCliObserverGetState();
    EXPECT_EQ(Take(), Lines{});
    EXPECT_FALSE(CharCliGetContext()->observer.IsQueued());
}

TEST_F(CharCliState, TheObserverRanksTeamsByDistanceFromTheObservedAgent) {
    constexpr uint32_t A = 0x61, B = 0x62, C = 0x63;
    // The characters' views: the selection names only agents with one.
    AvInitialize();
    AddPlayer(1, 10);
    Create(10, CHARCLI_IDENTITY_PLAYER + 1, 1000, 1000, A);
    // Team B: one at 1250 and one just beyond 2000 (1.25); team C: two just beyond 1250 (1.0).
    AddPlayer(2, 11);
    Create(11, CHARCLI_IDENTITY_PLAYER + 2, 2250, 1000, B);
    AddPlayer(3, 12);
    Create(12, CHARCLI_IDENTITY_PLAYER + 3, 1000, 3001, B);
    AddPlayer(4, 13);
    Create(13, CHARCLI_IDENTITY_PLAYER + 4, 2251, 1000, C);
    AddPlayer(5, 14);
    Create(14, CHARCLI_IDENTITY_PLAYER + 5, 1000, 2251, C);
    // An NPC without the counted flags is left out.
    DefineNpc(1);
    Create(15, CHARCLI_IDENTITY_NPC + 1, 1000, 1000, C);
    Take();

    CharCliOnObserveAgent(10, 1);
    EXPECT_EQ(Take(), (Lines{"AvSetPlayerAgent(10)", "PLAYER_AGENT 10", "OBSERVED_PARTIES [97 98 99]", "AvSelectAgent(10)"}));
    EXPECT_EQ(CharCliGetContext()->observer.parties[1].score, 1.25f);
    EXPECT_EQ(CharCliGetContext()->observer.parties[2].score, 1.0f);
    // The view's selected target counts 100 for its team; the update comes again after 5 s.
    AvSelectAgent(14);
    ASSERT_EQ(AvGetTargetAgent(), 14u);
    Take();
    AgTimerRun(AG_CLOCK_AUTH, 4999);
    EXPECT_EQ(Take(), Lines{});
    AgTimerRun(AG_CLOCK_AUTH, 1);
    EXPECT_EQ(Take(), (Lines{"OBSERVED_PARTIES [99 97 98]"}));
    uint32_t index = 0;
    EXPECT_TRUE(CharCliObserverFindParty(B, &index));
    EXPECT_EQ(index, 1u);
    // A marker that does not exist leaves nothing to observe: no post, no further tick.
    CharCliOnObserverMsg174(3, 0);
    EXPECT_EQ(Take(), (Lines{"AvSetObservedAgent(3)", "AvSelectAgent(0)"}));
    AgTimerRun(AG_CLOCK_AUTH, 5000);
    EXPECT_EQ(Take(), Lines{});
    AvShutdown();
}

TEST_F(CharCliState, ScoresAreSetAndAppendedFromTheBufferedWords) {
    const uint32_t words[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CharCliOnMsg192(6, words);
    CharCliOnMsg192(6, words + 6);
    CharCliOnScoresSet(2, 0x5);  // rows 0 and 2, two samples each
    std::vector<uint32_t> column;
    CharCliScoreGetColumn(2, 1, &column);
    EXPECT_EQ(column, (std::vector<uint32_t>{8, 11}));
    CharCliOnScoresAppend(2, 0);  // mask 0 only advances the count
    CharCliOnMsg192(3, words);
    CharCliOnScoresAppend(3, 0x10);
    EXPECT_EQ(Take(), (Lines{"SCORES_SET", "SCORES_APPENDED [3]", "SCORES_APPENDED [4]"}));
    EXPECT_EQ(CharCliGetContext()->scores[4].size(), 4u);
    EXPECT_EQ(CharCliGetContext()->scores[4][0].words[0], 0u);
    EXPECT_EQ(CharCliGetContext()->scores[4][3].words[2], 3u);
    // Rows that exist without entries are skipped.
    CharCliGetContext()->scores[1].clear();
    std::vector<uint32_t> rows;
    uint32_t iterator = 0, row = 0;
    while (CharCliScoreEnumRows(&iterator, &row))
        rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<uint32_t>{0, 2, 4}));
    // A wrong index or word count drops the message and the buffer.
    CharCliOnMsg192(3, words);
    CharCliOnScoresAppend(9, 0x1);
    CharCliOnMsg192(2, words);
    CharCliOnScoresSet(1, 0x1);
    // So does a sample count that would make the rows too long.
    CharCliOnScoresSet(CHARCLI_SCORE_SAMPLE_LIMIT, 0);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_TRUE(CharCliGetContext()->scoreBuffer.empty());
    EXPECT_EQ(CharCliGetContext()->scoreSamples, 4u);
}

} // namespace
