// The hero pool, active heroes and their commands.
#include "CharCliTestSupport.h"
#include "Client/CharCli.h"
#include "Client/CharCliInternal.h"

#include <cmath>

namespace {

using CharCliHero = CharCliTest;

// Plays the server's hero messages into the client by calling its handlers directly, then compares
// the notifications that Take() drains with the pool entries and active records behind them. A
// hero has to be in the pool before it can be activated, and commands reach it through the agent
// it was given then, so the steps inside a test build on each other. The second test looks at what
// the pool keeps of looks and names.
const uint32_t NO_LOOK[5] = {};

void AddHero(uint32_t hero, uint32_t disabled = 0) {
    // The second argument comes back as the last number of HERO_ADDED: hero 7 gives 17, hero 3
    // gives 13.
    CharCliOnHeroDataAdd(hero, 10 + hero, 1, 2, 900, 901, 1, disabled, 0, NO_LOOK, NO_LOOK, nullptr);
}

TEST_F(CharCliHero, PoolActivationAndCommands) {
    AddHero(7);
    AddHero(3, 1);
    // A hero already in the pool is not added twice, so only one HERO_ADDED for 7 is expected.
    AddHero(7);
    // Not in the pool, outside the hero table, or already active: ignored.
    CharCliOnHeroActivate(5, 40, 1, 0);
    CharCliOnHeroActivate(70, 40, 1, 0);
    CharCliOnHeroActivate(7, 40, 8, 2);
    // Hero 3 is in the pool, but it was added disabled and agent 40 already belongs to hero 7.
    CharCliOnHeroActivate(3, 40, 8, 2);
    EXPECT_EQ(Take(), (Lines{"HERO_ADDED [7 0 17]", "HERO_ADDED [3 0 13]", "HERO_ACTIVATED [7 40 8 2]"}));
    const CharCliHeroEntry * active = CharCliHeroFindByAgent(40);
    ASSERT_NE(active, nullptr);
    // Infinity marks that no move point has been ordered yet.
    EXPECT_TRUE(std::isinf(active->pointX) && std::isinf(active->pointY));
    EXPECT_EQ(CharCliHeroPoolFind(7)->agent, 40u);
    EXPECT_EQ(CharCliHeroIsDisabled(3), 1u);
    EXPECT_EQ(CharCliHeroIsDisabled(7), 0u);
    // A hero missing from the pool reads as not disabled.
    EXPECT_EQ(CharCliHeroIsDisabled(9), 0u);
    uint32_t iterator = 0;
    // The pool is listed by ascending hero number, not in the order of adding: 7 was added first.
    EXPECT_EQ(CharCliHeroEnumPool(&iterator)->hero, 3u);
    EXPECT_EQ(CharCliHeroEnumPool(&iterator)->hero, 7u);
    EXPECT_EQ(CharCliHeroEnumPool(&iterator), nullptr);
    // 98 reaches a hero that is also a pet, and both tables.
    CharCliOnPetAdd(40, 2, L"Fang", 100, 0, 1);
    Take();
    CharCliOnCommanderMsg98(40, 5);
    // HERO99 repeats the mode 5 that 98 stored, while the new target 41 is only read back from the
    // record below.
    CharCliOnCommanderMsg99(40, 41);
    // Agent 41 is neither hero nor pet, so this posts nothing, and neither does its move below.
    CharCliOnCommanderMsg98(41, 5);
    const AgPosition point = {{1.5f, 2.5f, 77, 0}};
    CharCliOnHeroMoveToPoint(40, &point);
    CharCliOnHeroMoveToPoint(41, &point);
    CharCliOnHeroDisable(7);
    CharCliOnHeroEnable(3);
    CharCliOnHeroEnable(4);
    // The notification carries 17 from the pool entry; the 55 only lands in modelWord.
    CharCliOnHeroMsg121(7, 55);
    EXPECT_EQ(Take(), (Lines{"HERO98 [7 40 8 5]", "PET98 [40 5]", "HERO99 [7 40 8 5]", "PET99 [40 41]",
                             "HERO_MOVE [40 " + CharTestFloat(1.5f) + ' ' + CharTestFloat(2.5f) + " 77 0]",
                             "HERO_DISABLED [7 40 17]", "HERO_ENABLED [3 0 13]", "HERO121 [7 40 17]"}));
    EXPECT_EQ(CharCliHeroFindByAgent(40)->target, 41u);
    EXPECT_EQ(CharCliHeroPoolFind(7)->modelWord, 55u);
    // The level is set by agent but stored in the pool entry of the hero behind it.
    CharCliHeroSetLevel(40, 20);
    EXPECT_EQ(CharCliHeroPoolFind(7)->level, 20u);
    // The removal of the agent's character data deactivates quietly; 117 logs when none.
    CharCliOnAgentCharacterRemove(40);
    CharCliOnHeroDeactivate(40);
    // Both calls together give one line, whose last number is the 5 from 98 and no longer the 2 of
    // the activation.
    EXPECT_EQ(Take(), (Lines{"HERO_DEACTIVATED [7 40 8 5]"}));
    EXPECT_EQ(CharCliHeroPoolFind(7)->agent, 0u);
    EXPECT_EQ(CharCliHeroGetActiveCount(), 0u);
    CharCliContextReset();
    EXPECT_EQ(CharCliHeroGetPoolCount(), 0u);
}

TEST_F(CharCliHero, StoredLooksAndNames) {
    const uint32_t parts[5] = {1, 2, 3, 4, 5};
    const uint32_t colours[5] = {6, 7, 8, 9, 10};
    // With look 0 the name is dropped, while parts and colours are still stored.
    CharCliOnHeroDataAdd(4, 1, 1, 0, 900, 901, 0, 0, 0, parts, colours, L"Ignored");
    CharCliOnHeroDataAdd(5, 1, 1, 0, 900, 901, 0, 1, 33, parts, colours, L"Abcdefghijklmnopqrstuvwxyz");
    const CharCliHeroPoolEntry * plain = CharCliHeroPoolFind(4);
    EXPECT_EQ(plain->parts[4], 5u);
    EXPECT_EQ(plain->colours[0], 6u);
    EXPECT_EQ(std::wstring(plain->name), L"");
    const CharCliHeroPoolEntry * looked = CharCliHeroPoolFind(5);
    // The 26 letters are cut to the first 19.
    EXPECT_EQ(std::wstring(looked->name), L"Abcdefghijklmnopqrs");
    // Look 0 clears the parts only.
    EXPECT_TRUE(CharCliHeroStoreLook(5, 0));
    EXPECT_FALSE(CharCliHeroStoreLook(6, 0));
    EXPECT_EQ(looked->look, 0u);
    EXPECT_EQ(looked->parts[0], 0u);
    // The colours are zeroed as well, the last from 10 to 0; flags and name stay.
    EXPECT_EQ(looked->colours[4], 0u);
    EXPECT_EQ(looked->flags, 1u);
    EXPECT_EQ(std::wstring(looked->name), L"Abcdefghijklmnopqrs");
}

} // namespace
