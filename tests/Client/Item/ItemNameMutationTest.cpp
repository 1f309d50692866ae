// Random modifier lists (fixed seed): ids across the whole field, arguments at their extremes and
// values past every table; the builder never asserts and every output is a well-formed text.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "ItemNameTestSupport.h"
#include "Support/TestAssert.h"
#include "Text/TextParser.h"

#include <cstdio>
#include <random>

namespace {

// The seed is fixed and printed with the run, so a failing round can be produced again. Adding or
// moving a draw from the generator changes every list after it.
constexpr uint32_t SEED = 0x5EED0117;
constexpr int ROUNDS = 20000;

// A quarter of the draws give 0, a quarter the largest value of the field and half a random one;
// for 10 bits the largest is 1023. The width must stay below 32 for the shift to be defined.
uint32_t Argument(std::mt19937 & rng, uint32_t bits) {
    const uint32_t max = (1u << bits) - 1;
    switch (rng() % 4) {
    case 0:
        return 0;
    case 1:
        return max;
    default:
        return rng() & max;
    }
}

uint32_t RandomWord(std::mt19937 & rng) {
    // Ids that describe something come often; the rest cover the whole 10-bit field.
    static const uint32_t INTERESTING[] = {1, 5, 8, 11, 14, 20, 542, 546, 548, 578, 579, 587, 589, 595, 600,
                                           601, 603, 606, 609, 611, 615, 620, 625, 629, 631, 632, 633, 634, 644};
    // Two draws in three pick from the table.
    uint32_t id = rng() % 3 ? INTERESTING[rng() % std::size(INTERESTING)] : rng() % 1024;
    // The id sits from bit 20, the first argument in bits 8 to 17 and the second in bits 0 to 7.
    // Bits 18 and 19 stay clear here and are set by the cases below.
    uint32_t word = id << 20 | Argument(rng, 10) << 8 | Argument(rng, 8);
    switch (rng() % 8) {
    case 0:
        word |= 0x80000;   // group end
        break;
    case 1:
        word |= rng() & 0x70000;
        break;
    case 2:   // dyes and phrase D past their tables
        // Replaces the whole word, including the id drawn above; the first argument runs from 12
        // to 31.
        word = (rng() % 2 ? 589u : 8u) << 20 | (12 + rng() % 20) << 8;
        break;
    case 3:   // attributes above 50
        // The first argument runs from 51 to 1020, which still fits its 10 bits.
        word = (rng() % 2 ? 1u : 633u) << 20 | (51 + rng() % 970) << 8 | (rng() & 0xFF);
        break;
    default:
        break;
    }
    // Bits 30 and 31 lie above the id and mark the end of a list, so about one word in fifty cuts
    // its list short.
    if (rng() % 50 == 0)
        word |= 0xC0000000;
    return word;
}

// Swallows the log lines that values outside the tables cause, which would otherwise flood the
// output over 20000 rounds.
void Quiet(uint32_t, const wchar_t *) {}

// A null text is a valid result, as an item may have no description.
void Valid(const uint16_t * text) {
    if (text)
        TextValidateStrict(text);
}

TEST_F(ItemNameTest, RandomModifierListsNeverAssert) {
    std::printf("item name mutation seed %#x, %d rounds\n", SEED, ROUNDS);
    std::mt19937 rng(SEED);
    // Turns a failed assertion into a TestAssertion exception, which the loop catches to report
    // the inputs of that round.
    CTestAssertCatcher catcher;
    LogAddHandler(Quiet);
    for (int round = 0; round < ROUNDS; ++round) {
        // Lists hold 0 to 11 words, so the empty list is covered too.
        std::vector<uint32_t> modifiers(rng() % 12);
        for (uint32_t & word : modifiers)
            word = RandomWord(rng);
        // Five dyes and the extremes of 589 and 8.
        if (round % 10 == 0)
            modifiers = {Mod(589, 0),    Mod(589, 13), Mod(589, 14), Mod(589, 1023), Mod(589, rng() % 1024),
                         Mod(8, 12),     Mod(8, 1023), Mod(546, 0),  Mod(548, 0)};
        const uint32_t type = rng() % 50;
        const uint32_t itemFlags = rng();
        const uint32_t options = rng() & 0x7FF;
        const uint32_t quantity = rng() % 4;
        const uint32_t extraCount = rng() % 3;
        const uint32_t status = rng() % 2;
        const uint16_t *name, *singular, *description;
        try {
            // The same builder serves all rounds, so state left over from one item would also show
            // up in the next.
            ItemNameBuild(&m_builder, m_base, quantity, type, 0, options, itemFlags, extraCount, status,
                          uint32_t(modifiers.size()), modifiers.data(), &name, &singular, &description);
            Valid(name);
            Valid(singular);
            Valid(description);
        } catch (const TestAssertion & a) {
            std::string words;
            for (uint32_t word : modifiers)
                words += std::to_string(word) + " ";
            ADD_FAILURE() << "round " << round << " asserted at " << a.file << ":" << a.line << " with " << words << "type " << type
                          << " flags " << itemFlags << " options " << options << " quantity " << quantity
                          << " extra " << extraCount << " status " << status;
            // Stops at the first failure, because the exception may have left the builder in the
            // middle of a build.
            break;
        }
        // Frees the texts of this round. The base name survives because it is kept in the
        // fixture's own words.
        TextRecycleBuffers();
    }
    LogRemoveHandler(Quiet);
}

} // namespace
