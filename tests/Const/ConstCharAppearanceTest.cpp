// Appearance options: choices stored and split back, the tables against their counts and the
// stylist's ranges, and the rows of the skin and hair colour lists.
#include "Const/ConstChar.h"
#include "Const/ConstItem.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Field 1 is checked against the hair colour list and field 7 against the skin colour list further
// down. Field 0, the faces, is left out because its values have no map or split helper here.
constexpr uint32_t kColourFields[] = {1, 2, 7};

// Only field 2 depends on sex; the other two ignore it. The default case takes every field other
// than 1 and 2 as 7, so callers must pass a value from kColourFields or the wrong table is tested
// without notice.
uint32_t MapOption(uint32_t field, uint32_t choice, uint32_t race, uint32_t profession, uint32_t sex) {
    switch (field) {
    case 1: return ConstCharMapOptionField1(choice, race, profession);
    case 2: return ConstCharMapOptionField2(choice, race, profession, sex);
    default: return ConstCharMapOptionField7(choice, race, profession);
    }
}

// The inverse of MapOption. Race is not an argument because it is part of the answer: the stored
// value alone has to yield both race and choice.
ConstCharChoice SplitOption(uint32_t field, uint32_t value, uint32_t profession, uint32_t sex) {
    switch (field) {
    case 1: return ConstCharSplitOptionField1(value, profession);
    case 2: return ConstCharSplitOptionField2(value, profession, sex);
    default: return ConstCharSplitOptionField7(value, profession);
    }
}

// The answer is an exclusive bound on stored values, taken over all races of the profession, so it
// is compared with the largest mapped value plus one.
uint32_t StylistCount(uint32_t field, uint32_t profession, uint32_t sex) {
    switch (field) {
    case 1: return ConstCharStylistCountA(profession);
    case 2: return ConstCharStylistCountBySex(profession, sex);
    default: return ConstCharStylistCountB(profession);
    }
}

TEST(ConstCharAppearance, PartCases) {
    // Race 1's choice 2 is stored as 4, yet 4 splits to race 0, choice 4. Races can share a stored
    // value, so a split need not give back the pair that was mapped, only one that looks the same.
    EXPECT_EQ(ConstCharMapOptionField1(2, 1, 2), 4u);
    ConstCharChoice c = ConstCharSplitOptionField1(4, 2);
    EXPECT_EQ(c.race, 0u);
    EXPECT_EQ(c.choice, 4u);
    EXPECT_EQ(ConstCharMapOptionField2(1, 2, 1, 0), 0u);
    c = ConstCharSplitOptionField2(0, 1, 0);
    EXPECT_EQ(c.race, 0u);
    EXPECT_EQ(c.choice, 0u);
    // The same sharing between the higher races: race 2's choice 7 is stored as 6, which splits to
    // race 1, choice 0.
    EXPECT_EQ(ConstCharMapOptionField7(7, 2, 5), 6u);
    c = ConstCharSplitOptionField7(6, 5);
    EXPECT_EQ(c.race, 1u);
    EXPECT_EQ(c.choice, 0u);
    // Values from 32 count as 0; professions 7-10 have one race and keep the value as choice.
    c = ConstCharSplitOptionField2(40, 3, 1);
    EXPECT_EQ(c.race, 0u);
    EXPECT_EQ(c.choice, 0u);
    c = ConstCharSplitOptionField1(5, 8);
    EXPECT_EQ(c.race, 1u);
    EXPECT_EQ(c.choice, 5u);
    c = ConstCharSplitOptionField7(31, 9);
    EXPECT_EQ(c.race, 2u);
    EXPECT_EQ(c.choice, 31u);
    // Past the profession's last value: race 0 with the value as choice.
    c = ConstCharSplitOptionField1(29, 1);
    EXPECT_EQ(c.race, 0u);
    EXPECT_EQ(c.choice, 29u);

    // Professions 7 and 8 have options for race 1 alone, and 9 and 10 for race 2 alone. This
    // agrees with the splits above, where profession 8 answers race 1 and profession 9 answers
    // race 2.
    for (uint32_t field : {0u, 1u, 2u, 7u}) {
        for (uint32_t sex = 0; sex < 2; ++sex) {
            for (uint32_t race : {0u, 2u}) {
                EXPECT_EQ(ConstCharAppearanceOptionCount(field, race, 7, sex), 0u);
                EXPECT_EQ(ConstCharAppearanceOptionCount(field, race, 8, sex), 0u);
            }
            for (uint32_t race : {0u, 1u}) {
                EXPECT_EQ(ConstCharAppearanceOptionCount(field, race, 9, sex), 0u);
                EXPECT_EQ(ConstCharAppearanceOptionCount(field, race, 10, sex), 0u);
            }
        }
    }
    // Field 3 is accepted but has no options, so it counts 0. The calls after it each put one
    // argument just outside its range: field 8, race 3, professions 0 and 11, and sex 2 must
    // assert instead of answering 0.
    EXPECT_EQ(ConstCharAppearanceOptionCount(3, 0, 1, 0), 0u);
    EXPECT_ASSERTS(ConstCharAppearanceOptionCount(8, 0, 1, 0));
    EXPECT_ASSERTS(ConstCharAppearanceOptionCount(0, 3, 1, 0));
    EXPECT_ASSERTS(ConstCharAppearanceOptionCount(0, 0, 0, 0));
    EXPECT_ASSERTS(ConstCharAppearanceOptionCount(0, 0, 11, 0));
    EXPECT_ASSERTS(ConstCharAppearanceOptionCount(0, 0, 1, 2));
}

// Every choice stores a value inside the stylist's range that splits back to the same look,
// the value tables hold exactly the counted choices, and the ranges end at the largest value.
TEST(ConstCharAppearance, EveryChoiceRoundTrips) {
    for (uint32_t field : kColourFields) {
        for (uint32_t profession = 1; profession <= 10; ++profession) {
            for (uint32_t sex = 0; sex < 2; ++sex) {
                // Kept across the three races, because the stylist's range belongs to the
                // profession and sex and not to a single race.
                uint32_t largest = 0;
                for (uint32_t race = 0; race < 3; ++race) {
                    const uint32_t count = ConstCharAppearanceOptionCount(field, race, profession, sex);
                    for (uint32_t choice = 0; choice < count; ++choice) {
                        SCOPED_TRACE(testing::Message() << field << " " << profession << " " << sex << " " << race
                                                        << " " << choice);
                        const uint32_t value = MapOption(field, choice, race, profession, sex);
                        largest = std::max(largest, value);
                        const ConstCharChoice back = SplitOption(field, value, profession, sex);
                        // The values are compared, not the race and choice, since two races may
                        // share a value. Together with the next check, this makes the split answer
                        // the lowest race that holds the value.
                        EXPECT_EQ(MapOption(field, back.choice, back.race, profession, sex), value);
                        EXPECT_LE(back.race, race);
                    }
                    // For races 1 and 2 the first choice past the count must assert, so a value
                    // table longer than its count is noticed. Where a race has no options the
                    // count is 0 and even choice 0 must assert. Race 0 is not held to this.
                    if (race) {
                        EXPECT_ASSERTS(MapOption(field, count, race, profession, sex));
                    }
                }
                EXPECT_EQ(largest + 1, StylistCount(field, profession, sex)) << field << " " << profession;
            }
        }
    }
}

// Faces are flat: race 1 follows race 0's choices and race 2 follows race 1's.
TEST(ConstCharAppearance, FaceValuesFitTheField) {
    for (uint32_t profession = 1; profession <= 10; ++profession) {
        for (uint32_t sex = 0; sex < 2; ++sex) {
            uint32_t total = 0;
            for (uint32_t race = 0; race < 3; ++race)
                total += ConstCharAppearanceOptionCount(0, race, profession, sex);
            EXPECT_GT(total, 0u);
            // A total of 32 puts the last flat value at 31, the highest that the field can hold.
            EXPECT_LE(total, 32u);
        }
    }
}

TEST(ConstCharAppearance, ServerValuesSplit) {
    CTestAssertCatcher catcher;
    for (uint32_t field : kColourFields) {
        for (uint32_t profession = 1; profession <= 10; ++profession) {
            for (uint32_t sex = 0; sex < 2; ++sex) {
                // Running to 63 covers values on both sides of 32, the point from which a value
                // counts as 0, as well as values past a profession's last one.
                for (uint32_t value = 0; value < 64; ++value) {
                    const ConstCharChoice c = SplitOption(field, value, profession, sex);
                    EXPECT_LT(c.race, 3u);
                    EXPECT_LT(c.choice, 32u);
                }
            }
        }
    }
}

struct ColourList {
    // Entries for one sex; the rows of each sex must add up to this number on their own.
    uint32_t total;
    // Entries whose flag bit 0 is set, counted over the whole list.
    uint32_t marked;
    uint32_t field;
    // The arguments are race, sex, profession and the returned count. Sex comes before profession
    // here, while ConstCharAppearanceOptionCount takes them the other way round.
    std::function<const uint8_t *(uint32_t, uint32_t, uint32_t, uint32_t *)> row;
    std::function<uint32_t(uint32_t)> flags;
};

TEST(ConstCharAppearance, ColourRowsAndFlags) {
    const ColourList lists[] = {
        {CONST_SKIN_COLORS, 41, 7, ConstGetSkinColor, ConstGetSkinColorFlags},
        {CONST_HAIR_COLORS, 62, 1, ConstGetHairColor, ConstGetHairColorFlags},
    };
    for (const ColourList & list : lists) {
        SCOPED_TRACE(list.total);
        for (uint32_t sex = 0; sex < 2; ++sex) {
            uint32_t count = 0;
            // Race 0, profession 1 has to be the first row for this sex, because every entry
            // number below is measured from it. A row lying before it would give a negative
            // distance, which wraps to a large number and fails the bound.
            const uint8_t * base = list.row(0, sex, 1, &count);
            uint32_t covered = 0;
            for (uint32_t race = 0; race < CONST_RACES; ++race) {
                for (uint32_t profession = 0; profession < CONST_PROFESSIONS; ++profession) {
                    const uint8_t * first = list.row(race, sex, profession, &count);
                    const uint32_t entry = uint32_t(first - base) / CONST_COLOR_TRANSFORM_BYTES;
                    EXPECT_LE(entry + count, list.total);
                    covered += count;
                    // An empty row is skipped because its pointer may stand at the end of the
                    // list, where the entry equals the total and reading the flags asserts.
                    if (count) {
                        EXPECT_EQ(list.flags(entry) & 1, 1u) << race << " " << profession;
                    }
                    // The row getters are also called with profession 0 and every race below
                    // CONST_RACES, but ConstCharAppearanceOptionCount asserts on profession 0 and
                    // on races from 3, so only the common range is compared.
                    if (race < 3 && profession >= 1) {
                        EXPECT_EQ(count, ConstCharAppearanceOptionCount(list.field, race, profession, sex));
                    }
                }
            }
            // An entry that no row covers, or one that two rows share, moves this sum away from
            // the total.
            EXPECT_EQ(covered, list.total);
        }
        // The flags take no sex, so one set of marks serves the rows of both sexes and is counted
        // once.
        uint32_t marked = 0;
        for (uint32_t entry = 0; entry < list.total; ++entry)
            marked += list.flags(entry) & 1;
        EXPECT_EQ(marked, list.marked);
        EXPECT_ASSERTS(list.flags(list.total));
    }
}

} // namespace
