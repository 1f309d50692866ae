// Random hero, counter, slot and presentation messages in random orders: nothing asserts or crashes.
#include "CharCliTestSupport.h"
#include "AgentView/Av.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstView.h"

#include <cstdio>
#include <random>

namespace {

// A fixed seed makes a failing run repeatable. The order in which a call's arguments are evaluated
// is left to the compiler, so the same seed may give other messages in another build.
constexpr uint32_t SEED = 0x2b7e1516;
constexpr uint32_t ROUNDS = 20000;

using CharCliCounterMutation = CharCliTest;

// There are few checks, since the aim is to survive the input: any order of messages, numbers out
// of range, missing texts, unknown agents and resets in between.
TEST_F(CharCliCounterMutation, RandomHeroAndCounterMessages) {
    std::printf("hero and counter mutation seed 0x%08x, %u rounds\n", SEED, ROUNDS);
    std::mt19937 rng(SEED);
    // The result is 0 to n - 1, so n must not be zero. The remainder is taken directly because the
    // standard distributions may give other numbers in another library.
    auto below = [&](uint32_t n) { return uint32_t(rng() % n); };
    // Two draws in three are below 48, so that messages often meet the same entries again. The
    // rest cover the full 32 bits and try the range checks.
    auto number = [&] { return below(3) ? below(48) : uint32_t(rng()); };
    const auto * text = reinterpret_cast<const wchar_t *>(CharTestText(L"Somebody with a long name"));
    // Agent 40 is the own character and 41 an NPC. The helper below also draws 42, which the setup
    // does not create.
    MakeOwn(2, 40);
    DefineNpc(3);
    Create(41, CHARCLI_IDENTITY_NPC + 3);
    // Three draws in four give 40, 41 or 42; the others may be any number.
    auto agent = [&] { return below(4) ? 40 + below(3) : number(); };
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        // Fifteen words are enough for the longest reader here, the point counters. The hero data
        // reads from the start and from word 5 of the same array.
        uint32_t words[15];
        for (uint32_t & word : words)
            word = number();
        const AgPosition point = {{float(number()), float(number()), number(), 0}};
        // The draw is 0 to 23 and 15 has no case of its own, so default runs for 15 alone. With
        // its one in 50 chance that makes about 17 context resets in 20000 rounds.
        switch (below(24)) {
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
        case 11: AvUpdate(0.016f); break;
        case 12: CharCliOnUnlockBits(number(), number()); CharCliOnFactionPoints2(number()); break;
        case 13: CharCliOnTitleAdd(number(), words, below(2) ? text : nullptr, below(2) ? text : nullptr); break;
        case 14: CharCliOnTitleUpdate(number(), number()); CharCliOnTitleTrackAdd(number(), words, text); break;
        case 16:
            // The first argument is 1 to 47, inside the small range of number(), so the slot
            // message that follows has a fair chance of naming it.
            MakeItem(1 + below(47), below(2) ? CHARCLI_WEAPON_CARRIED : below(256),
                     below(2) ? ConstGetCostumePiece(1 + below(CONST_COSTUMES), 0, 0) : below(0x40000000));
            // Three draws in four take a slot from 0 to 8, the rest go through number() and are
            // mostly out of that range.
            CharCliOnEquipmentSlot(agent(), below(4) ? below(9) : number(), number());
            break;
        case 17: below(2) ? CharCliOnEquipmentSet2(agent(), words) : CharCliOnEquipmentSetAll(agent(), words); break;
        case 18:
            // The value type is kept below 70, so that the types are hit often instead of nearly
            // all draws being unknown ones.
            CharCliOnAgentValueUpdate(below(70), agent(), below(3) ? below(6) : number(), number());
            CharCliOnClientFlags(below(4));
            break;
        case 19: CharCliOnAgentStateUpdate(below(70), agent(), number(), words[0]); break;
        case 20:
            CharCliOnCharacterMsg158(agent(), number(), number());
            CharCliOnAgentViewEffect10(&point, number(), number(), number(), number());
            CharCliOnAgentViewAction11(agent(), &point, number(), number(), number(), number());
            break;
        case 21:
            CharCliOnAgentTableValue(agent(), number(), number());
            CharCliOnAgentViewAction12(agent(), number(), number());
            below(2) ? CharCliOnCharacterMsg241(agent(), number()) : CharCliOnCharacterMsg242(agent(), number());
            break;
        case 22:
            CharCliOnAgentAppearanceOverride(agent(), number());
            CharCliOnAgentNameSet(agent(), below(2) ? text : nullptr);
            CharCliOnEffectListSet(agent(), number());
            break;
        case 23:
            CharCliOnFormationValue(number());
            CharCliOnHenchmanAdd(agent());
            CharCliOnMsg120(number(), 0, nullptr);
            break;
        default:
            // Resets are kept rare so that state can build up between them.
            if (!below(50))
                CharCliContextReset();
            break;
        }
        // The posted lines are thrown away each round; otherwise they would pile up over the whole
        // run.
        Take();
    }
    // A removal message may have hit 41 during the run, so the getters are called only if its
    // record is still there. Their results are not compared; they just have to cope with whatever
    // equipment and appearance the messages left.
    if (CharCliFindCharacter(41)) {
        uint32_t composite = 0, id = 0;
        // The enumeration keeps its place in composite and ends by returning false, so the loop
        // needs no body.
        while (CharCliCharacterEnumCompositeData(41, &composite, &id))
            ;
        CharCliCharacterGetAppearance(41);
        CharCliAgentGetInfoWord7(41);
    }
    uint32_t iterator = 0;
    // This is the rule that must hold after any order of messages: a hero in the active list also
    // has its entry in the pool.
    while (const CharCliHeroEntry * entry = CharCliHeroEnumActive(&iterator))
        EXPECT_NE(CharCliHeroPoolFind(entry->hero), nullptr);
}

} // namespace
