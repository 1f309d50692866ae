// The local player's keyboard and click moves, turns, position reports and skill use.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/AgAgent.h"

namespace {

using CharCliOwnMove = CharCliTest;

// These are skill ids, not type numbers: they go onto the skill bar below and come back in the
// sent messages.
constexpr uint32_t SKILL_TYPE1 = 26;
constexpr uint32_t SKILL_TYPE14 = 42;
constexpr uint32_t SKILL_TYPE17 = 34;

std::string F(float value) {
    return CharTestFloat(value);
}

TEST_F(CharCliOwnMove, KeyboardMovesCarryTheirDirectionCode) {
    SetInstanceKind(1);
    MakeOwn(2, 40, 100.0f, 100.0f);
    // Drops what creating the character sent, so that each check sees its own message only.
    Sent();
    struct Case {
        float    f, s;
        uint32_t code;
    };
    // Forward and sideways signs with the expected code. Standing still, 0 and 0, gives the same
    // code 1 as straight ahead.
    const Case cases[] = {{1, -1, 2}, {1, 0, 1}, {1, 1, 3}, {0, -1, 7}, {0, 0, 1},
                          {0, 1, 8},  {-1, -1, 5}, {-1, 0, 4}, {-1, 1, 6}};
    for (const Case & c : cases) {
        // Read before the move, because the message carries the position where it starts.
        const AgPosition p = AgGetAgentPosition(40);
        // The direction is sent scaled by the speed, {1, 0} * 2 = {2, 0}, and is not turned for
        // sideways moves; only the code tells those apart.
        CharCliMoveOwnCharacter({1.0f, 0.0f}, c.f, 2.0f, c.s, true);
        EXPECT_EQ(Sent(), Lines{"67 " + F(p.x) + ' ' + F(p.y) + " 0 " + F(2.0f) + ' ' + F(0.0f) + ' ' +
                                std::to_string(c.code)})
            << c.f << ' ' << c.s;
    }
    // No send flag, or a dead own character: nothing.
    CharCliMoveOwnCharacter({1.0f, 0.0f}, 1, 2.0f, 0, false);
    CharCliGetContext()->ownCharacter->controlFlags |= CHARCLI_CONTROL_DEAD;
    CharCliMoveOwnCharacter({1.0f, 0.0f}, 1, 2.0f, 0, true);
    EXPECT_EQ(Sent(), Lines{});
}

TEST_F(CharCliOwnMove, ClicksInsideTheMapOnly) {
    MakeOwn(2, 40, 100.0f, 100.0f);
    Sent();
    // One point is too far along x and one along y, so each bound is tested by itself.
    const AgPosition right = {{10000.0f, 50.0f, 0, 0}};
    const AgPosition bottom = {{50.0f, 10000.0f, 0, 0}};
    const AgPosition inside = {{300.0f, 100.0f, 0, 0}};
    CharCliMoveOwnCharacterToPoint(&right);
    CharCliMoveOwnCharacterToPoint(&bottom);
    CharCliMoveOwnCharacterToPoint(&inside);
    EXPECT_EQ(Sent(), Lines{"68 " + F(300.0f) + ' ' + F(100.0f) + " 0"});
}

TEST_F(CharCliOwnMove, PositionReportsOnlyWhenMoved) {
    // Without an own character the request returns 0, whereas a dead one gives a nonzero result at
    // the end.
    EXPECT_EQ(CharCliOwnCharacterRequest77(), 0u);
    MakeOwn(2, 40, 100.0f, 100.0f);
    Sent();
    CharCliOwnCharacterRequest77();
    CharCliOwnCharacterRequest77();
    const std::string first = "77 " + F(100.0f) + ' ' + F(100.0f) + " 0";
    EXPECT_EQ(Sent(), Lines{first});
    AgPosition p = AgGetAgentPosition(40);
    // Half a unit is too small a move to report.
    p.x += 0.5f;
    AgTableAgent(AG_CLOCK_DISPLAY, 40)->Place(p);
    CharCliOwnCharacterRequest77();
    EXPECT_EQ(Sent(), Lines{});
    // A changed plane is reported at once, and the message then also carries the half unit held
    // back before, 100.5.
    p.plane = 1;
    AgTableAgent(AG_CLOCK_DISPLAY, 40)->Place(p);
    CharCliOwnCharacterRequest77();
    EXPECT_EQ(Sent(), Lines{"77 " + F(100.5f) + ' ' + F(100.0f) + " 1"});
    CharCliGetContext()->ownCharacter->controlFlags |= CHARCLI_CONTROL_DEAD;
    EXPECT_NE(CharCliOwnCharacterRequest77(), 0u);
}

TEST_F(CharCliOwnMove, SkillUseByTypeAndInstance) {
    MakeOwn(2, 40);
    const uint32_t skills[3] = {SKILL_TYPE17, SKILL_TYPE14, SKILL_TYPE1};
    const uint32_t copies[3] = {1, 2, 3};
    CharCliOnSkillBarSet(40, 3, skills, copies, 1);
    Take();
    // The same slot that is sent further down sends nothing in an instance of kind 0.
    SetInstanceKind(0);
    Sent();
    EXPECT_EQ(CharCliUseSkill(40, 1, 7, 0), 0u);
    EXPECT_EQ(Sent(), Lines{});
    SetInstanceKind(1);
    // Slot 0 holds a skill that is not sent this way, and slot 5 lies past the three that were
    // set.
    EXPECT_EQ(CharCliUseSkill(40, 0, 7, 0), 0u);
    EXPECT_EQ(CharCliUseSkill(40, 5, 7, 0), 0u);
    EXPECT_EQ(Sent(), Lines{});
    // The skill decides the message, 45 or 76. Its copy number, 2 or 3, comes from the bar and not
    // from the caller.
    CharCliUseSkill(40, 1, 7, 9);
    CharCliUseSkill(40, 2, 7, 9);
    EXPECT_EQ(Sent(), (Lines{"45 " + std::to_string(SKILL_TYPE14) + " 2 7 9", "76 " + std::to_string(SKILL_TYPE1) + " 3 7 9"}));
    EXPECT_TRUE(CharCliSkillBarIsSlotPending(40, 1));
}

} // namespace
