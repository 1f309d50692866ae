// Sealed decks: the dealing against tools/content/sealed_deck_cases.py (which runs this program
// with its decks in OV_SEALED_DECK_CASES; without it that test skips), the single-skill question
// against the dealt deck, and the map predicates.
#include "Const/ConstSealedDeck.h"
#include "Const/ConstData.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Deals sealed decks through ConstSealedDeckGenerate and checks them against lists read from a
// case file, against known sizes and members, and against ConstSealedDeckContains, which answers
// for a single skill. Deal returns a fresh vector, so two decks compare by value, order included.
// The tests count on the normal picks coming first and the elite picks last, with the last
// argument of Deal cutting off the elite part. A seed of 0 is special: the dealt deck is empty,
// yet the single-skill question is answered with yes.
std::vector<uint32_t> Deal(uint32_t seed, uint32_t code, uint32_t selector, bool noElites) {
    std::vector<uint32_t> deck;
    ConstSealedDeckGenerate(&deck, seed, code, selector, noElites);
    return deck;
}

TEST(SealedDeckModel, SameDecksAsThePythonDealer) {
    const char * path = TestCaseFilePath("OV_SEALED_DECK_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/content/sealed_deck_cases.py";
    const std::vector<TestCase> cases = TestReadCases(path, {"deck"});
    // 72,000 rows are required, so a shortened case file fails before a deck is compared.
    ASSERT_EQ(cases.size(), 1000u * 12 * 3 * 2);
    for (const TestCase & c : cases) {
        const uint32_t seed = uint32_t(std::stoul(c[1]));
        std::vector<uint32_t> want;
        // Columns 1 to 5 hold seed, code, selector, elite switch and deck size; the skills start
        // at column 6.
        for (size_t k = 6; k < c.size(); ++k)
            want.push_back(uint32_t(std::stoul(c[k])));
        // The stored size shows up a cut row as such, before it could pass for a dealing error.
        ASSERT_EQ(want.size(), std::stoul(c[5]));
        ASSERT_EQ(Deal(seed, std::stoul(c[2]), std::stoul(c[3]), c[4] == "1"), want)
            << c[1] << " " << c[2] << " " << c[3] << " " << c[4];
    }
}

TEST(ConstSealedDeck, PartCases) {
    const uint32_t seed = 0x1234567;
    // Code 20 does not follow the n/4 split tested below: that would give 15 and 5, while this
    // deck has 16 normal and 4 elite skills.
    EXPECT_EQ(Deal(seed, 20, 3, true).size(), 16u);
    EXPECT_EQ(Deal(seed, 20, 3, false).size(), 20u);
    EXPECT_EQ(Deal(seed, 20, 3, false), Deal(seed, 20, 3, false));

    const std::vector<uint32_t> deck7 = Deal(seed, 20, 7, false);
    // One fixed skill, one pick from each of the two extra sets, 14 further normal picks and 3
    // elites make 20.
    ASSERT_EQ(deck7.size(), 1u + 2 + 14 + 3);
    EXPECT_EQ(deck7[0], 814u);
    const std::set<uint32_t> extra1 = {779, 1024, 948, 1025, 1637, 1026, 782, 1023, 783};
    const std::set<uint32_t> extra2 = {780, 1988, 1021, 1987, 1022};
    EXPECT_TRUE(extra1.count(deck7[1]));
    EXPECT_TRUE(extra2.count(deck7[2]));
    // The set drops duplicates, so equal sizes mean that no skill was dealt twice.
    EXPECT_EQ(std::set<uint32_t>(deck7.begin(), deck7.end()).size(), deck7.size());

    EXPECT_EQ(Deal(seed, 20, 0, false), (std::vector<uint32_t>{0, 2}));
    EXPECT_TRUE(Deal(0, 20, 11, false).empty());
    const std::vector<uint32_t> all = Deal(seed, 20, 11, false);
    // Selector 11 joins the other decks: ten normal parts, ten elite parts and the two skills of
    // selector 0, 220 in all. The terms for 3 and 7 (16 and 4, 17 and 3) match the sizes above.
    EXPECT_EQ(all.size(), 17u + 19 + 16 + 20 + 20 + 20 + 17 + 16 + 17 + 17 + 3 + 4 + 4 + 5 + 5 + 5 + 3 + 4 + 3 + 3 + 2);
    // Other codes: n - n/4 normal and n/4 elite skills.
    EXPECT_EQ(Deal(seed, 13, 5, false).size(), 10u + 3);
    EXPECT_EQ(Deal(seed, 13, 5, true).size(), 10u);
    EXPECT_ASSERTS(Deal(seed, 20, 12, false));

    for (uint32_t s : {0u, 1u, seed, 0xFFFFFFFFu}) {
        EXPECT_TRUE(ConstSealedDeckContains(2, s, 0, false));
        EXPECT_TRUE(ConstSealedDeckContains(0, s, 0, true));
        EXPECT_EQ(ConstSealedDeckContains(5, s, 0, false), s == 0);
    }
    for (uint32_t skill : {1u, 3421u, CONST_SKILL_NONE, 0xFFFFFFFFu})
        EXPECT_TRUE(ConstSealedDeckContains(skill, 0, 4, true));
    // The fixed skills belong to the normal picks only; profession 3's none value is no skill.
    EXPECT_TRUE(ConstSealedDeckContains(3068, seed, 2, false));
    EXPECT_FALSE(ConstSealedDeckContains(3068, seed, 2, true));
    EXPECT_FALSE(ConstSealedDeckContains(CONST_SKILL_NONE, seed, 3, false));
}

TEST(ConstSealedDeck, ContainsAgreesWithTheDealtDeck) {
    uint32_t seed = 7;
    for (uint32_t n = 0; n < 200; ++n) {
        // Unsigned arithmetic wraps, so the same 200 seeds come up in each run and a failure can
        // be repeated from the printed seed.
        seed = seed * 1664525u + 1013904223u;
        for (uint32_t profession = 1; profession <= 10; ++profession) {
            const std::vector<uint32_t> normal = Deal(seed, 20, profession, true);
            const std::vector<uint32_t> full = Deal(seed, 20, profession, false);
            const std::set<uint32_t> normalSet(normal.begin(), normal.end());
            // The longer deck must begin with the very picks of the shorter one, as the size of
            // the shorter one marks where the elites start.
            const std::set<uint32_t> eliteSet(full.begin() + normal.size(), full.end());
            // Every skill of the profession's pools, the dealt ones (fixed and extra picks among
            // them) and a few of no pool.
            const IConst::SkillList & main = IConst::SEALED_MAIN_POOLS[profession];
            const IConst::SkillList & elite = IConst::SEALED_ELITE_POOLS[profession];
            std::set<uint32_t> asked(main.skills, main.skills + main.count);
            asked.insert(elite.skills, elite.skills + elite.count);
            asked.insert(full.begin(), full.end());
            asked.insert({0, 2, 3421});
            for (uint32_t skill : asked) {
                // The last argument has the reverse sense of Deal's: false asks about the normal
                // picks, true about the elites.
                ASSERT_EQ(ConstSealedDeckContains(skill, seed, profession, false), normalSet.count(skill) == 1)
                    << seed << " " << profession << " " << skill;
                ASSERT_EQ(ConstSealedDeckContains(skill, seed, profession, true), eliteSet.count(skill) == 1)
                    << seed << " " << profession << " " << skill;
            }
        }
    }
}

TEST(ConstSealedDeck, MapPredicates) {
    // The loop goes on past CONST_MAP_NONE, so both predicates must answer false for numbers that
    // are no map.
    for (uint32_t map = 0; map < CONST_MAP_NONE + 5; ++map) {
        EXPECT_EQ(ConstIsSealedDeckMap(map), map == 796 || (map >= 823 && map <= 836)) << map;
        EXPECT_EQ(ConstIsAllSkillsMap(map), map >= 721 && map <= 725) << map;
    }
}

} // namespace
