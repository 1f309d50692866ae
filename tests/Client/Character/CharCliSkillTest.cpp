// Skill bars (slots, adrenaline, recharges, pending uses, requests) and learnable skills.
#include "CharCliTestSupport.h"
#include "AgentView/Av.h"
#include "Support/TestAssert.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstSkill.h"
#include "Const/ConstView.h"

#include <bit>
#include <cmath>

namespace {

constexpr AgentId HERO = 7;

// The first skill of the table whose adrenaline cost is the given one.
uint32_t SkillWithAdrenaline(uint32_t cost) {
    for (uint32_t skill = 1; skill < CONST_SKILL_NONE; ++skill)
        if (ConstGetSkill(skill)->adrenaline == cost)
            return skill;
    return 0;
}

// A skill with at least one effect whose model file is set, and those files.
uint32_t SkillWithEffectModels(Lines * preloads) {
    for (uint32_t skill = 1; skill < CONST_SKILL_NONE; ++skill) {
        preloads->clear();
        for (uint32_t effect : ConstGetSkill(skill)->effects)
            if (effect < CONST_EFFECT_NONE && ConstGetEffect(effect)->model)
                preloads->push_back("ModelPreload(" + std::to_string(ConstGetEffect(effect)->model) + ")");
        if (!preloads->empty())
            return skill;
    }
    return 0;
}

std::string F(float value) {
    return CharTestFloat(value);
}

class CharCliSkill : public CharCliTest {
protected:
    // A bar of up to eight (skill, copy) pairs set by message 219 with reset.
    void SetBar(AgentId agent, std::initializer_list<uint32_t> skills, std::initializer_list<uint32_t> copies,
                uint32_t reset = 1) {
        CharCliOnSkillBarSet(agent, uint32_t(skills.size()), skills.begin(), copies.begin(), reset);
        Take();
    }
    const CharCliSkillSlot & Slot(AgentId agent, uint32_t slot) {
        return CharCliFindAgent(CharCliGetContext()->skills.skillBars, agent)->slots[slot];
    }
    std::string Adrenaline(AgentId agent) {
        std::string text;
        for (uint32_t i = 0; i < 4; ++i)
            text += std::to_string(Slot(agent, i).adrenaline) + '/' + std::to_string(Slot(agent, i).shownAdrenaline) +
                    ' ';
        return text;
    }
};

TEST_F(CharCliSkill, LoadingCountsCopiesAndSwappingNamesTheEmptySlot) {
    SetInstanceKind(0);
    SetBar(HERO, {}, {});
    CharCliSkillBarLoad(HERO, 4, std::initializer_list<uint32_t>{5, 9, 5, 5}.begin());
    for (uint32_t i = 0; i < 8; ++i) {
        uint32_t copy = 99;
        const uint32_t skill = CharCliSkillBarGetSkill(HERO, i, &copy);
        const uint32_t want[][2] = {{5, 0}, {9, 0}, {5, 1}, {5, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
        EXPECT_EQ(skill, want[i][0]) << i;
        EXPECT_EQ(copy, want[i][1]) << i;
    }
    // Only the second slot holds a skill: it moves to the first.
    CharCliOnSkillMsg100(HERO, 4, 1);
    CharCliSkillBarRequest100(HERO, 5, 3);
    CharCliSkillBarRequest100(HERO, 0, 1);
    CharCliSkillBarRequest100(HERO, 6, 7);
    EXPECT_EQ(Sent(), (Lines{"99 7 4 5 9 5 5 0 0 0 0", "101 7 5 2 5", "100 7 5 0 9 0"}));
    EXPECT_EQ(Take(), (Lines{"SKILLBAR_CHANGED [7]", "DISABLED [7 4 1]", "SKILLBAR_CHANGED [7]",
                             "SKILLBAR_CHANGED [7]", "SKILLBAR_CHANGED [7]"}));
    EXPECT_EQ(Slot(HERO, 5).skill, 5u);
    EXPECT_EQ(CharCliSkillBarIsSlotDisabled(HERO, 4), 1u);

    // Inside an instance bar changes need the client flag; skill requests need the instance.
    CharCliSkillRequest32(HERO, 0, 3);
    SetInstanceKind(1);
    CharCliSkillBarRequest98(HERO, 4, 8, 0);
    CharCliSkillBarLoad(HERO, 1, std::initializer_list<uint32_t>{8}.begin());
    EXPECT_EQ(Sent(), Lines{});
    CharCliOnClientFlags(2);
    CharCliSkillBarRequest98(HERO, 4, 8, 0);
    CharCliSkillRequest32(HERO, 0, 3);
    CharCliSkillRequest33(HERO, 1);
    EXPECT_EQ(Sent(), (Lines{"98 7 4 8 0", "32 7 9 0 3", "33 7 5 0"}));
    EXPECT_EQ(CharCliSkillBarIsSlotDisabled(HERO, 4), 0u);
    // Without a bar nothing is sent and the queries answer 0.
    CharCliSkillBarRequest98(HERO + 1, 0, 8, 0);
    CharCliSkillRequest33(HERO + 1, 0);
    EXPECT_EQ(Sent(), Lines{});
    uint32_t copy = 5;
    EXPECT_EQ(CharCliSkillBarGetSkill(HERO + 1, 0, &copy), 0u);
    EXPECT_EQ(copy, 0u);
    EXPECT_ASSERTS(CharCliSkillBarGetRecharge(HERO, 8));
    // Agent 0 only while the client flags allow it.
    EXPECT_FALSE(CharCliSkillBarIsActiveSlot(0, 0));
    CharCliOnClientFlags(0);
    EXPECT_ASSERTS(CharCliSkillBarIsActiveSlot(0, 0));
}

TEST_F(CharCliSkill, RechargesOnTheClockNearItsWrap) {
    TimeUseThreadClocks();
    TimeAdvanceThreadClock(0xFFFFF000u - CHAR_TEST_CLOCK);
    SetBar(HERO, {11, 12, 13, 14}, {0, 0, 0, 0});
    CharCliOnSkillMsg230(HERO, 11, 0, 0);
    EXPECT_EQ(Slot(HERO, 0).rechargeDue, 0u);
    EXPECT_EQ(CharCliSkillBarGetRecharge(HERO, 0), 0u);
    // 4,096 ms from 0xFFFFF000 fall on 0: the due time becomes 1.
    CharCliOnSkillMsg233(HERO, 12, 0, 5, std::bit_cast<uint32_t>(4.096f));
    EXPECT_EQ(Slot(HERO, 1).rechargeDue, 1u);
    EXPECT_EQ(CharCliSkillBarGetRecharge(HERO, 1), 4097u);
    CharCliOnSkillMsg233(HERO, 13, 0, 5, std::bit_cast<uint32_t>(4.095f));
    EXPECT_EQ(Slot(HERO, 2).rechargeDue, 1u);  // would be 0xFFFFFFFF
    CharCliOnSkillMsg232(HERO, 14, 0);
    EXPECT_EQ(CharCliSkillBarGetRecharge(HERO, 3), 0x7FFFFFFFu);
    TimeAdvanceThreadClock(5000);
    EXPECT_EQ(CharCliSkillBarGetRecharge(HERO, 1), 1u);  // past due, until 231
    CharCliOnSkillMsg231(HERO, 12, 0);
    EXPECT_EQ(CharCliSkillBarGetRecharge(HERO, 1), 0u);
    const std::string inf = F(INFINITY);
    EXPECT_EQ(Take(), (Lines{"RECHARGE [7 11 0 0 0]", "RECHARGE [7 12 0 " + F(4.096f) + ' ' + F(5) + ']',
                             "RECHARGE [7 13 0 " + F(4.095f) + ' ' + F(5) + ']',
                             "RECHARGE [7 14 0 " + inf + ' ' + inf + ']'}));
    TimeUseRealClock();
}

TEST_F(CharCliSkill, AdrenalineShowsInTheViewsTurnAndSpendingTakesFromTheOthers) {
    const uint32_t skill = SkillWithAdrenaline(25);
    const uint32_t other = SkillWithAdrenaline(50);
    ASSERT_NE(skill, 0u);
    ASSERT_NE(other, 0u);
    SetBar(HERO, {skill, skill, other, 0}, {0, 1, 0, 0});
    CharCliOnSkillMsg230(HERO, skill, 1, 10);
    Take();
    // Capped at the cost; the recharging slot gains nothing. While the view is stopped the gain
    // shows at once and nothing waits.
    CharCliOnSkillMsg208(HERO, 100);
    EXPECT_EQ(Adrenaline(HERO), "25/25 0/0 50/50 0/0 ");
    EXPECT_EQ(Take(), (Lines{"ADRENALINE_GAINED [7 " + F(25.0f) + "]", "AvCharQueueCallback(0)",
                             "ADRENALINE_SHOWN [7]"}));
    EXPECT_TRUE(CharCliGetContext()->skills.skillViewQueue.empty());
    // A running view with no actions waiting plays the gain in its turn, which is now.
    AvInitialize();
    CharCliOnSkillMsg209(HERO);
    CharCliOnSkillMsg208(HERO, 5);
    EXPECT_EQ(Slot(HERO, 0).shownAdrenaline, 5u);
    EXPECT_TRUE(CharCliGetContext()->skills.skillViewQueue.empty());
    EXPECT_EQ(Take(), (Lines{"ADRENALINE_SHOWN [7]", "ADRENALINE_GAINED [7 " + F(25.0f) + "]",
                             "AvCharQueueCallback(1)", "ADRENALINE_SHOWN [7]"}));
    // 211 on the first slot: the others at 30, 25, 10 keep 5, 0, 0.
    CharCliOnSkillMsg210(HERO, skill, 1, 30);
    CharCliOnSkillMsg210(HERO, other, 0, 25);
    SetBar(HERO, {skill, skill, other, 3}, {0, 1, 0, 0}, 0);
    CharCliOnSkillMsg210(HERO, 3, 0, 10);
    CharCliOnSkillMsg211(HERO, skill, 0);
    EXPECT_EQ(Adrenaline(HERO), "0/0 5/5 0/0 0/0 ");
    // Skill 0 is refused.
    CharCliOnSkillMsg210(HERO, 0, 0, 10);
    CharCliOnSkillMsg211(HERO, 0, 0);
    Take();
    AvShutdown();
}

// Gains show through the frames' updates: the queues do not grow.
TEST_F(CharCliSkill, AdrenalineGainsShowWithTheFrameUpdate) {
    const uint32_t skill = SkillWithAdrenaline(50);
    ASSERT_NE(skill, 0u);
    SetBar(HERO, {skill}, {0});
    for (uint32_t gain = 1; gain <= 20; ++gain) {
        CharCliOnSkillMsg208(HERO, 1);
        AvUpdate(0.016f);
        EXPECT_EQ(Slot(HERO, 0).shownAdrenaline, gain);
    }
    EXPECT_TRUE(CharCliGetContext()->skills.skillViewQueue.empty());
}

TEST_F(CharCliSkill, SlotStatesFollowTheirSkillsAndPendingUsesCount) {
    SetBar(HERO, {21, 22, 23}, {0, 0, 0});
    CharCliOnSkillMsg230(HERO, 22, 0, 30);
    CharCliOnSkillMsg210(HERO, 23, 0, 7);
    const uint32_t due = Slot(HERO, 1).rechargeDue;
    CharCliOnSkillMsg104(HERO, 22, 0);
    CharCliOnSkillMsg100(HERO, 1, 1);
    Take();
    SetBar(HERO, {23, 21, 22}, {0, 0, 0}, 0);
    EXPECT_EQ(Slot(HERO, 2).rechargeDue, due);
    EXPECT_EQ(Slot(HERO, 0).adrenaline, 7u);
    EXPECT_FALSE(CharCliSkillBarIsActiveSlot(HERO, 2));
    EXPECT_EQ(CharCliSkillBarIsSlotDisabled(HERO, 1), 0u);
    SetBar(HERO, {23, 21, 22}, {0, 0, 0}, 1);
    EXPECT_EQ(Slot(HERO, 2).rechargeDue, 0u);
    EXPECT_EQ(Slot(HERO, 0).adrenaline, 0u);

    CharCliOnSkillMsg104(HERO, 21, 0);
    CharCliOnSkillMsg104(HERO, 22, 0);
    CharCliOnSkillMsg105(HERO);
    CharCliOnSkillMsg101(HERO, 0x05);
    CharCliOnSkillMsg101(HERO, 0x04);
    EXPECT_EQ(Take(), (Lines{"ACTIVE [7 21 0 1]", "ACTIVE [7 21 0 0]", "ACTIVE [7 22 0 1]", "ACTIVE [7 22 0 0]",
                             "DISABLED [7 0 1]", "DISABLED [7 2 1]", "DISABLED [7 0 0]"}));

    // Two adds need two removes; the own agent's 229 is ignored; a slot above 7 from the server.
    CharCliOnSkillMsg229(HERO, 21, 0);
    CharCliOnSkillMsg229(HERO, 21, 0);
    EXPECT_TRUE(CharCliSkillBarIsSlotPending(HERO, 1));
    CharCliOnSkillMsg227(HERO, 21, 0);
    CharCliOnSkillMsg227(HERO, 21, 0);
    CharCliOnSkillMsg227(HERO, 21, 0);
    EXPECT_FALSE(CharCliSkillBarIsSlotPending(HERO, 1));
    EXPECT_EQ(Take(), (Lines{"PENDING [7 21 0 1]", "PENDING [7 21 0 0]"}));
    MakeOwn(1, 30);
    SetBar(30, {21}, {0});
    CharCliOnSkillMsg229(30, 21, 0);
    CharCliOnSkillMsg218(HERO, 8, 5, 0);
    CharCliOnSkillMsg100(HERO, 9, 1);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_FALSE(CharCliSkillBarIsSlotPending(30, 0));
}

TEST_F(CharCliSkill, EffectModelsPreloadInsideInstancesOnly) {
    Lines preloads;
    const uint32_t skill = SkillWithEffectModels(&preloads);
    ASSERT_NE(skill, 0u);
    SetBar(HERO, {}, {});
    CharCliOnSkillMsg218(HERO, 2, skill, 0);
    EXPECT_EQ(Take(), Lines{"SKILLBAR_CHANGED [7]"});
    SetInstanceKind(1);
    CharCliOnSkillMsg218(HERO, 2, skill, 0);
    Lines want = preloads;
    want.push_back("SKILLBAR_CHANGED [7]");
    EXPECT_EQ(Take(), want);
    // Skills outside the table cost nothing and preload nothing.
    CharCliOnSkillMsg218(HERO, 2, CONST_SKILL_NONE, 0);
    CharCliOnSkillMsg208(HERO, 10);
    EXPECT_EQ(Take(), Lines{"SKILLBAR_CHANGED [7]"});
}

TEST_F(CharCliSkill, LearnableSkillsAndTheirCopies) {
    const uint32_t bits[] = {0x00000007};  // skill 0 is never listed
    CharCliOnSkillMsg220(1, bits);
    uint32_t iterator = 0, skill = 0, count = 0;
    Lines listed;
    while (CharCliSkillLearnableEnum(&iterator, &skill, &count))
        listed.push_back(std::to_string(skill) + 'x' + std::to_string(count));
    EXPECT_EQ(listed, (Lines{"1x1", "2x1"}));
    EXPECT_EQ(skill, 0u);
    CharCliOnSkillMsg222(40, 3);
    EXPECT_EQ(CharCliSkillIsLearnable(40), 3u);
    CharCliOnSkillMsg222(40, 1);
    EXPECT_EQ(CharCliSkillIsLearnable(40), 1u);
    EXPECT_TRUE(CharCliGetContext()->skills.learnable.counts.empty());
    CharCliOnSkillMsg221(70, 3);
    CharCliOnSkillMsg223(70);
    // Clearing the highest skill shrinks the list; a lower one leaves its length.
    EXPECT_EQ(CharCliGetContext()->skills.learnable.knownBits.size(), 2u);
    CharCliOnSkillMsg222(1, 0);
    EXPECT_EQ(CharCliGetContext()->skills.learnable.knownBits.size(), 2u);
    CharCliOnSkillMsg222(40, 0);
    EXPECT_EQ(CharCliGetContext()->skills.learnable.knownBits.size(), 1u);
    CharCliOnSkillMsg221(70, 0);
    CharCliOnSkillMsg221(70, 70000);
    EXPECT_EQ(Take(), (Lines{"LEARNABLE_ADDED", "LEARNED [70 2 4294967295]", "LEARNABLE_LOST [70 2]",
                             "LEARNABLE_LOST [70 1]", "LEARNABLE_LOST [70 0]"}));

    // Copy 0 of three on the own bar turns into skill 50; copies 1 and 2 move down.
    MakeOwn(1, 30);
    SetBar(30, {60, 60, 60}, {0, 1, 2});
    CharCliOnSkillMsg221(60, 3);
    Take();
    CharCliOnSkillMsg215(50, 60, 0);
    EXPECT_EQ(Slot(30, 0).skill, 50u);
    EXPECT_EQ(Slot(30, 1).copy, 0u);
    EXPECT_EQ(Slot(30, 2).copy, 1u);
    EXPECT_EQ(CharCliSkillIsLearnable(60), 2u);
    EXPECT_EQ(CharCliSkillIsLearnable(50), 1u);
    Lines lines;
    for (std::string & line : Take())
        if (line.rfind("ModelPreload", 0) != 0)
            lines.push_back(line);
    EXPECT_EQ(lines, (Lines{"LEARNED [50 0 4294967295]", "LEARNABLE_LOST [60 0]", "SKILLBAR_CHANGED [30]",
                            "NOTICE215 [50]"}));
    // Broken replacements change nothing.
    CharCliOnSkillMsg215(50, 50, 0);
    CharCliOnSkillMsg215(51, 60, 2);
    CharCliOnSkillMsg215(60, 50, 0);
    EXPECT_EQ(Take(), Lines{});
}

} // namespace
