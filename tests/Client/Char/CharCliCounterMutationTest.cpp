// Random hero and counter messages in random orders: nothing asserts or crashes.
#include "CharCliTestSupport.h"
#include "AgentView/AvChar.h"
#include "Client/CharCli.h"

#include <cstdio>
#include <random>

namespace {

// A fixed seed gives mt19937 the same sequence on every run, so a failure can be repeated. C++
// does not fix the order in which call arguments are evaluated, so another compiler may hand the
// same numbers to different parameters.
constexpr uint32_t SEED = 0x2b7e1516;
constexpr uint32_t ROUNDS = 20000;

using CharCliCounterMutation = CharCliTest;

TEST_F(CharCliCounterMutation, RandomHeroAndCounterMessages) {
    std::printf("hero and counter mutation seed 0x%08x, %u rounds\n", SEED, ROUNDS);
    std::mt19937 rng(SEED);
    auto below = [&](uint32_t n) { return uint32_t(rng() % n); };
    // Two times in three the value is below 48, so messages often meet the same ids again;
    // otherwise it covers the full 32 bits.
    auto number = [&] { return below(3) ? below(48) : uint32_t(rng()); };
    const auto * text = reinterpret_cast<const wchar_t *>(CharTestText(L"Somebody with a long name"));
    MakeOwn(2, 40);
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        // Sized for the hero data message, which takes one array at the start and another from
        // word 5.
        uint32_t words[15];
        for (uint32_t & word : words)
            word = number();
        const AgPosition point = {{float(number()), float(number()), number(), 0}};
        switch (below(16)) {
        case 0: CharCliOnHeroActivate(number(), number(), number(), number()); break;
        case 1:
            CharCliOnHeroDataAdd(number(), number(), number(), number(), number(), number(), number(), number(),
                                 number(), words, words + 5, below(2) ? text : nullptr);
            break;
        case 2: CharCliOnHeroDeactivate(number()); break;
        case 3: CharCliOnHeroDisable(number()); break;
        case 4: CharCliOnHeroEnable(number()); break;
        case 5: CharCliOnHeroMsg121(number(), number()); break;
        case 6: CharCliOnCommanderMsg98(number(), number()); CharCliOnCommanderMsg99(number(), number()); break;
        case 7: CharCliOnHeroMoveToPoint(number(), &point); break;
        case 8: CharCliOnAgentCharacterRemove(number()); break;
        case 9: CharCliOnPointCounters(words); break;
        case 10: CharCliOnOwnCharacterEffect(number(), number()); break;
        case 11: AvDevPlaySkillEvents(); break;
        case 12: CharCliOnUnlockBits(number(), number()); CharCliOnFactionPoints2(number()); break;
        case 13: CharCliOnTitleAdd(number(), words, below(2) ? text : nullptr, below(2) ? text : nullptr); break;
        case 14: CharCliOnTitleUpdate(number(), number()); CharCliOnTitleTrackAdd(number(), words, text); break;
        default:
            // Reached in one round of 16 and then acting once in 50, so about 25 resets in 20000
            // rounds; more would keep the state from building up.
            if (!below(50))
                CharCliContextReset();
            break;
        }
        // Drops the announced lines each round, so they do not pile up over the run.
        Take();
    }
    // After the random messages, each hero still listed as active must have its entry in the pool.
    uint32_t iterator = 0;
    while (const CharCliHeroEntry * entry = CharCliHeroEnumActive(&iterator))
        EXPECT_NE(CharCliHeroPoolFind(entry->hero), nullptr);
}

} // namespace
