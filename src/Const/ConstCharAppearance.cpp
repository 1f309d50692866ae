// Appearance options: the choices per race, the stored values of the choices and their inverse,
// and the stylist's value ranges.
#include "Const/ConstChar.h"
#include "Base/rtl/EdError.h"

namespace IConstCharAppearance {

// Converts between a choice as one race offers it and the value stored for it, and reports how
// many choices and values there are. Mapping goes from race and choice through a value row;
// splitting searches the rows the other way. Race 0 has no value rows because its choices are
// their own values, so both directions treat it apart. The count table, the value rows and the
// stylist limits describe the same options and must be changed together.
constexpr uint32_t SEXES = 2;
// Smaller than CONST_RACES: race 3 has colour rows for creation but no options here, and is
// refused.
constexpr uint32_t OPTION_RACES = 3;
constexpr uint32_t OPTION_FIELDS = 8;
// The highest value in the tables is 31, so every listed value stays below this limit.
constexpr uint32_t VALUE_LIMIT = 32;   // larger stored values count as 0

// The choice is the index and the entry is the stored value. Entries past count are zero filler,
// not choices. Each count must equal the matching entry in COUNTS, and an empty row means the race
// lacks that profession.
struct ValueRow {
    uint8_t count;
    uint8_t values[16];
};

// By field 0, 1, 2, 7; race; sex; profession 0-10.
const uint8_t COUNTS[4][OPTION_RACES][SEXES][CONST_PROFESSIONS] = {
    {
        {{0, 9, 11, 10, 11, 12, 11, 0, 0, 0, 0}, {0, 16, 13, 11, 15, 13, 12, 0, 0, 0, 0}},
        {{0, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0}, {0, 7, 7, 7, 7, 7, 8, 7, 7, 0, 0}},
        {{0, 8, 8, 8, 8, 8, 8, 0, 0, 10, 8}, {0, 8, 8, 8, 8, 8, 8, 0, 0, 9, 9}},
    },
    {
        {{0, 8, 7, 5, 11, 8, 10, 0, 0, 0, 0}, {0, 8, 7, 5, 11, 8, 10, 0, 0, 0, 0}},
        {{0, 8, 8, 5, 11, 8, 10, 7, 7, 0, 0}, {0, 8, 8, 5, 11, 8, 10, 7, 7, 0, 0}},
        {{0, 16, 16, 16, 16, 16, 16, 0, 0, 16, 16}, {0, 16, 16, 16, 16, 16, 16, 0, 0, 16, 16}},
    },
    {
        {{0, 9, 10, 12, 9, 8, 9, 0, 0, 0, 0}, {0, 10, 10, 10, 11, 10, 9, 0, 0, 0, 0}},
        {{0, 9, 8, 8, 8, 8, 9, 8, 9, 0, 0}, {0, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0}},
        {{0, 9, 9, 10, 10, 9, 9, 0, 0, 11, 12}, {0, 9, 9, 8, 11, 9, 9, 0, 0, 13, 11}},
    },
    {
        {{0, 8, 7, 7, 7, 6, 9, 0, 0, 0, 0}, {0, 8, 7, 7, 7, 6, 9, 0, 0, 0, 0}},
        {{0, 7, 7, 6, 6, 6, 6, 6, 7, 0, 0}, {0, 7, 7, 6, 6, 6, 6, 6, 7, 0, 0}},
        {{0, 8, 8, 8, 8, 8, 8, 0, 0, 8, 8}, {0, 8, 8, 8, 8, 8, 8, 0, 0, 8, 8}},
    },
};
// Index into COUNTS by field; -1 for fields without choices.
const int8_t COUNT_ROWS[OPTION_FIELDS] = {0, 1, 2, -1, -1, -1, -1, 3};

// Races 1 and 2; race 0's choice i is value i.
const ValueRow HAIR_COLOR_VALUES[2][CONST_PROFESSIONS] = {
    {
        {},
        {8, {5, 2, 0, 6, 3, 1, 4, 7}},
        {8, {7, 8, 4, 0, 2, 3, 9, 10}},
        {5, {5, 6, 3, 7, 1}},
        {11, {3, 2, 4, 8, 6, 1, 7, 0, 11, 10, 9}},
        {8, {8, 7, 9, 10, 5, 11, 12, 13}},
        {10, {10, 0, 4, 2, 11, 12, 1, 13, 6, 5}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
        {},
        {},
    },
    {
        {},
        {16, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {16, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {16, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {16, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}},
        {16, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {16, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {},
        {},
        {16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    },
};
// The order of a row is the order of the choices, so moving an entry changes what a choice stores.
// Value 0 turns up in later races too, as for race 2, profession 1, choice 1; splitting it answers
// race 0.
const ValueRow HAIRSTYLE_VALUES_SEX0[2][CONST_PROFESSIONS] = {
    {
        {},
        {9, {9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {8, {10, 11, 12, 13, 14, 15, 16, 17}},
        {8, {0, 12, 13, 14, 15, 16, 17, 18}},
        {8, {9, 10, 11, 12, 13, 14, 15, 16}},
        {8, {8, 9, 10, 11, 12, 13, 14, 15}},
        {9, {9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {},
        {},
    },
    {
        {},
        {9, {18, 0, 19, 20, 21, 22, 23, 24, 25}},
        {9, {18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {10, {0, 19, 20, 21, 22, 23, 24, 25, 26, 27}},
        {10, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {9, {16, 17, 18, 19, 20, 21, 22, 23, 24}},
        {9, {18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {},
        {},
        {11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    },
};
// Kept apart from the other sex because lengths and values differ. Profession 4 of race 2 reaches
// 31, the last value below the limit.
const ValueRow HAIRSTYLE_VALUES_SEX1[2][CONST_PROFESSIONS] = {
    {
        {},
        {10, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {10, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {10, {10, 11, 12, 13, 14, 15, 4, 16, 17, 18}},
        {10, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {10, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {10, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {},
        {},
    },
    {
        {},
        {9, {20, 21, 22, 23, 24, 25, 26, 27, 28}},
        {9, {20, 21, 22, 23, 24, 25, 26, 27, 28}},
        {8, {19, 20, 21, 4, 22, 23, 24, 25}},
        {11, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {9, {20, 21, 22, 23, 24, 25, 26, 27, 28}},
        {9, {19, 20, 21, 22, 23, 24, 25, 26, 27}},
        {},
        {},
        {13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    },
};
// One table serves both sexes. The 0 near the end of several race 1 rows is shared with race 0,
// and the closing 6 of race 2, profession 5 with race 1.
const ValueRow SKIN_COLOR_VALUES[2][CONST_PROFESSIONS] = {
    {
        {},
        {7, {8, 9, 10, 11, 12, 0, 13}},
        {7, {7, 8, 9, 10, 11, 0, 12}},
        {6, {7, 8, 9, 10, 11, 0}},
        {6, {7, 8, 9, 10, 11, 0}},
        {6, {6, 7, 8, 9, 10, 0}},
        {6, {9, 10, 11, 12, 13, 0}},
        {6, {0, 1, 2, 3, 4, 5}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
        {},
        {},
    },
    {
        {},
        {8, {14, 15, 16, 17, 18, 19, 20, 21}},
        {8, {13, 14, 15, 16, 17, 18, 19, 20}},
        {8, {12, 13, 14, 15, 16, 17, 18, 19}},
        {8, {12, 13, 14, 15, 16, 17, 18, 19}},
        {8, {11, 12, 13, 14, 15, 16, 17, 6}},
        {8, {14, 15, 16, 17, 18, 19, 20, 21}},
        {},
        {},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
    },
};

// Each entry is one more than the highest value any race stores for that profession. For
// profession 1 the highest hair colour is 23, so the entry is 24.
const uint8_t STYLIST_A[CONST_PROFESSIONS] = {0, 24, 27, 24, 28, 30, 30, 7, 7, 16, 16};
// Built the same way from the skin colours: profession 5 goes up to 17, giving 18.
const uint8_t STYLIST_B[CONST_PROFESSIONS] = {0, 22, 21, 20, 20, 18, 22, 6, 7, 8, 8};
// The hairstyle limits, by sex first: profession 4 goes up to 26 for sex 0 and 31 for sex 1,
// giving 27 and 32.
const uint8_t STYLIST_BY_SEX[SEXES][CONST_PROFESSIONS] = {
    {0, 26, 27, 28, 27, 25, 27, 8, 9, 11, 12},
    {0, 29, 29, 26, 32, 29, 28, 10, 10, 13, 11},
};

// Column 0 exists in the tables only so that professions can index them directly; it holds no
// options and is refused.
void CheckProfession(uint32_t profession) {
    ASSERT(profession >= 1 && profession < CONST_PROFESSIONS);
}

// A race without the profession is valid input and counts 0, such as race 0 with profession 7. All
// arguments are asserted even for fields that have no choices.
uint32_t Count(uint32_t field, uint32_t race, uint32_t profession, uint32_t sex) {
    ASSERT(field < OPTION_FIELDS);
    ASSERT(race < OPTION_RACES);
    CheckProfession(profession);
    ASSERT(sex < SEXES);
    // Must stay signed: -1 marks a field without choices and has to be caught before it is used as
    // an index. Field 7 uses row 3.
    const int row = COUNT_ROWS[field];
    return row < 0 ? 0 : COUNTS[row][race][sex][profession];
}

// Hair colour choice 3 of race 1, profession 1 reads the fourth entry of its row and gives 6.
uint32_t Map(const ValueRow (&rows)[2][CONST_PROFESSIONS], uint32_t choice, uint32_t race, uint32_t profession) {
    ASSERT(race < OPTION_RACES);
    CheckProfession(profession);
    // Must come before the row lookup, since race - 1 would wrap for race 0.
    if (race == 0)
        return choice;
    const ValueRow & row = rows[race - 1][profession];
    // Past count the array holds zeros, which would pass for the real value 0. It also refuses
    // every choice when the race lacks the profession.
    ASSERT(choice < row.count);
    return row.values[choice];
}

// The earliest race holding the value; a value no race holds is race 0's, as it is.
ConstCharChoice Split(const ValueRow (&rows)[2][CONST_PROFESSIONS], uint32_t field, uint32_t value,
                      uint32_t profession, uint32_t sex) {
    CheckProfession(profession);
    // Done before any race is tried, so no returned choice reaches 32; a value of 40 is treated as
    // 0.
    if (value >= VALUE_LIMIT)
        value = 0;
    // Only race 1 has options for these professions, and its rows count up from 0, so the value is
    // already the choice.
    if (profession == 7 || profession == 8)
        return {1, value};
    // The same holds for race 2 here. A new row for these professions that does not count up from
    // 0 would need the search below instead.
    if (profession == 9 || profession == 10)
        return {2, value};
    // Race 0 holds exactly the values below its count. Testing it first settles shared values:
    // race 1, profession 1 stores hair colour choice 0 as 5, but 5 splits to race 0, choice 5.
    // Mapping and splitting can therefore change the race while the stored value stays the same.
    if (value < Count(field, 0, profession, sex))
        return {0, value};
    // Hairstyle 20 for profession 1, sex 0 is past race 0's 9 choices and missing from race 1's
    // 9-17; race 2 holds it as its fourth entry, so the answer is race 2, choice 3.
    for (uint32_t race = 1; race < OPTION_RACES; ++race) {
        const ValueRow & row = rows[race - 1][profession];
        for (uint32_t choice = 0; choice < row.count; ++choice) {
            if (row.values[choice] == value)
                return {race, choice};
        }
    }
    // The choice may lie past race 0's count, but mapping it back yields the same value: hair
    // colour 30 for profession 1 gives race 0, choice 30, and maps to 30.
    return {0, value};
}

// Returns a reference to the whole array rather than a pointer, because Map and Split take the
// table with its dimensions.
const ValueRow (&HairstyleRows(uint32_t sex))[2][CONST_PROFESSIONS] {
    ASSERT(sex < SEXES);
    return sex ? HAIRSTYLE_VALUES_SEX1 : HAIRSTYLE_VALUES_SEX0;
}

} // namespace IConstCharAppearance

using namespace IConstCharAppearance;

uint32_t ConstCharAppearanceOptionCount(uint32_t field, uint32_t race, uint32_t profession, uint32_t sex) {
    return Count(field, race, profession, sex);
}

uint32_t ConstCharMapOptionField1(uint32_t choice, uint32_t race, uint32_t profession) {
    return Map(HAIR_COLOR_VALUES, choice, race, profession);
}

uint32_t ConstCharMapOptionField2(uint32_t choice, uint32_t race, uint32_t profession, uint32_t sex) {
    return Map(HairstyleRows(sex), choice, race, profession);
}

uint32_t ConstCharMapOptionField7(uint32_t choice, uint32_t race, uint32_t profession) {
    return Map(SKIN_COLOR_VALUES, choice, race, profession);
}

ConstCharChoice ConstCharSplitOptionField1(uint32_t value, uint32_t profession) {
    // Sex 0 stands for both: the hair colour counts in COUNTS are equal for the two sexes. If they
    // ever differ, this function needs a sex argument.
    return Split(HAIR_COLOR_VALUES, 1, value, profession, 0);
}

ConstCharChoice ConstCharSplitOptionField2(uint32_t value, uint32_t profession, uint32_t sex) {
    // Sex is needed twice, to choose the value rows and to pick race 0's count, which differs
    // between the sexes.
    return Split(HairstyleRows(sex), 2, value, profession, sex);
}

ConstCharChoice ConstCharSplitOptionField7(uint32_t value, uint32_t profession) {
    // As with hair colour, the counts are the same for both sexes, so 0 serves for either.
    return Split(SKIN_COLOR_VALUES, 7, value, profession, 0);
}

// An exclusive upper bound over the stored values of all races, not the number of choices one race
// offers.
uint32_t ConstCharStylistCountA(uint32_t profession) {
    CheckProfession(profession);
    return STYLIST_A[profession];
}

uint32_t ConstCharStylistCountB(uint32_t profession) {
    CheckProfession(profession);
    return STYLIST_B[profession];
}

// Sex matters only for this range, as hairstyles are the one stylist option whose values depend on
// it.
uint32_t ConstCharStylistCountBySex(uint32_t profession, uint32_t sex) {
    CheckProfession(profession);
    ASSERT(sex < SEXES);
    return STYLIST_BY_SEX[sex][profession];
}
