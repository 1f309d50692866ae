// The context in slot 11: destruction and what a reset clears and keeps.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"

#include <cmath>

namespace {

using CharCliContextTest = CharCliTest;

// There is nothing to compare here; the test passes if both calls return. The second context is
// destroyed as created, with none of its tables filled.
TEST_F(CharCliContextTest, DestroyingNullOrAnEmptyContextDoesNothing) {
    CharCliContextDestroy(nullptr);
    CharCliContextDestroy(CharCliContextCreate());
}

TEST_F(CharCliContextTest, ResetClearsItsTablesAndKeepsTheScores) {
    CharCliContext * context = CharCliGetContext();
    DefineNpc(3);
    AddPlayer(2, 0);
    CharCliOnMinionAdd(40, 41, CHARCLI_IDENTITY_NPC + 3);
    const uint32_t words[] = {1, 2, 3};
    // The words collect in the score buffer until message ScoresSet turns them into a sample. The
    // second call comes after that, so the reset finds both a finished sample to keep and pending
    // words to clear.
    CharCliOnMsg192(3, words);
    CharCliOnScoresSet(1, 1);
    CharCliOnMsg192(3, words);
    CharCliGetAgentState(7)->controlFlags = 0x10;
    CharCliMoraleSet(7, 5);
    CharCliProfessionSet(7, 1, 2, 0);
    CharCliOnOwnNameOverride(L"");
    // These fields are written directly, so that the checks below see a change made by the reset
    // and not values that were empty from the start.
    context->ownPlayer = 2;
    context->observer.agent = 9;
    context->agentExtras.resize(8);
    context->henchmen = {5};

    CharCliContextReset();
    EXPECT_TRUE(context->scoreBuffer.empty());
    EXPECT_TRUE(context->agentStates.empty());
    EXPECT_TRUE(context->minions.empty());
    EXPECT_TRUE(context->henchmen.empty());
    EXPECT_EQ(CharCliMoraleGet(7), 0);
    EXPECT_EQ(context->observer.agent, 0u);
    EXPECT_FALSE(context->observer.IsQueued());
    // Infinity stands for no pending click, since zero would be a valid coordinate.
    EXPECT_TRUE(std::isinf(context->pendingClick.x));
    EXPECT_EQ(context->ownPlayer, 0u);
    EXPECT_EQ(context->ownTeam, 0u);
    EXPECT_EQ(CharCliGetOwnNameOverride(), nullptr);
    // A cleared profession reads as the named constant for none, even though agent 7 was given 1
    // and 2 before.
    EXPECT_EQ(CharCliProfessionGetPrimary(7), CHARCLI_PROFESSION_NONE);
    EXPECT_TRUE(context->agentExtras.empty());
    EXPECT_TRUE(context->npcs.empty());
    EXPECT_TRUE(context->players.empty());
    // The scores stay.
    EXPECT_EQ(context->scoreSamples, 1u);
    // ASSERT stops the test here if the list has another size, because the next line indexes its
    // first entry.
    ASSERT_EQ(context->scores[0].size(), 1u);
    EXPECT_EQ(context->scores[0][0].words[2], 3u);
}

// The words a session's messages leave pending do not reach the next session: the view action
// collected by value types 23-27, the bar argument of value type 10 and message 253's values.
TEST_F(CharCliContextTest, ResetDropsThePendingViewActionTheBarArgumentAndTheEffectValues) {
    DefineNpc(3);
    Create(20, CHARCLI_IDENTITY_NPC + 3);
    // Neither value is posted at once: 7 waits as part of a view action and 9 as the bar argument,
    // both until a later message picks them up.
    CharCliOnAgentValueUpdate(25, 20, 0, 7);
    CharCliOnAgentValueUpdate(10, 20, 0, 9);
    CharCliOnEffectValues253(4, 5);
    CharCliContextReset();
    EXPECT_EQ(CharCliGetContext()->barArgument, 0u);
    EXPECT_EQ(CharCliGetEffectValue1(), 0u);
    EXPECT_EQ(CharCliGetEffectValue2(), 0u);
    // The reset has emptied the NPC table, so the definition is made again. Agent 20 itself is not
    // created a second time.
    DefineNpc(3);
    Take();
    CharCliOnAgentValueUpdate(22, 20, 0, 5);
    // The two zeros at the end show that nothing collected before the reset was added to the
    // action; its own value 5 is there.
    EXPECT_EQ(Take(), Lines{"AvCharAction5(20, 5, 0, 0)"});
}

// Message 172 starts the reporting afresh: the next own position is sent whatever the last was.
TEST_F(CharCliContextTest, AgentInitReportingForgetsTheOwnPositionSent) {
    CharCliContext * context = CharCliGetContext();
    // A finite last position is put in by hand. Afterwards it is infinity, which no real position
    // equals, so a comparison with the next one must find a difference.
    context->ownReported = {{5, 6, 0, 0}};
    CharCliOnAgentInitReporting();
    EXPECT_TRUE(std::isinf(context->ownReported.x));
}

// The reset clears the context's pointer to the own character but not the character records. Code
// that runs between the reset and the next own record must therefore expect null there while the
// agent can still be found by number.
TEST_F(CharCliContextTest, AResetWhileTheOwnRecordLivesLeavesTheOwnPointerNullUntilTheRecordSetsItAgain) {
    CCharCliCharacter * own = MakeOwn(4, 20);
    ASSERT_NE(own, nullptr);
    CharCliContextReset();
    EXPECT_EQ(CharCliGetContext()->ownCharacter, nullptr);
    EXPECT_EQ(CharCliFindCharacter(20), own);
    EXPECT_EQ(CharCliGetContext()->characters.size(), 1u);
    // The team and player 4 are given again, since the reset cleared both. After the notification
    // the pointer leads to the same record as before, not to a new one.
    CharCliOnPlayerTeam(CHAR_TEST_TEAM);
    AddPlayer(4, 20);
    Notify(20, 1);
    EXPECT_EQ(CharCliGetContext()->ownCharacter, own);
}

} // namespace
