// Character texts by number: modifiers, factions, quest rewards and professions.
#include "Const/ConstChar.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IConstChar {

// Turns small character-related numbers into text ids, chapters, hero numbers and tag tests. Most
// getters go through one bounds-checked template, which takes the limit from the table itself; the
// rest assert their own range. The data is constant, so calls need no order.
const TextId MODIFIER_A[] = {24968, 24970, 24972, 24974, 24976, 24978, 24980, 24982, 24984};
// Entries 7 and 13 share a text. Each entry of the next table is this one plus 13, so the two must
// keep the same order.
const TextId MODIFIER_B[] = {2001, 2002, 2003, 2004, 2006, 2007, 2008, 2009, 2010, 2012, 2013, 2005, 2011, 2009};
const TextId MODIFIER_C[] = {2014, 2015, 2016, 2017, 2019, 2020, 2021, 2022, 2023, 2025, 2026, 2018, 2024, 2022};
// Runs parallel to the table below, whose ids are each 369 higher.
const TextId MODIFIER_D[] = {2039, 2028, 2038, 2035, 2036, 2033, 2031, 2037, 2029, 2030, 2032, 2034};
const TextId MODIFIER_E[] = {2408, 2397, 2407, 2404, 2405, 2402, 2400, 2406, 2398, 2399, 2401, 2403};
// These arrays take their size from their initialisers, so a row added or dropped without changing
// the header constant stops the build.
static_assert(std::size(MODIFIER_A) == CONST_MODIFIER_TEXTS_A);
static_assert(std::size(MODIFIER_B) == CONST_MODIFIER_TEXTS_BC && std::size(MODIFIER_C) == CONST_MODIFIER_TEXTS_BC);
static_assert(std::size(MODIFIER_D) == CONST_MODIFIER_TEXTS_DE && std::size(MODIFIER_E) == CONST_MODIFIER_TEXTS_DE);
const TextId FACTIONS[] = {27709, 27710, 27711, 95122};
const TextId QUEST_REWARDS[] = {33633, 33635, 33634};   // kinds 1-3
const TextId PROFESSION_NAMES[CONST_PROFESSIONS] = {
    2040, 2041, 2042, 2043, 2044, 2045, 2046, 2047, 2048, 31548, 31549};
const TextId PROFESSION_ABBREVS[CONST_PROFESSIONS] = {
    2049, 2050, 2051, 2052, 2053, 2054, 2055, 2056, 2057, 31553, 31554};
const TextId PROFESSION_DESCS[CONST_PROFESSIONS] = {
    2058, 2059, 2060, 2061, 2062, 2063, 2064, 2065, 2066, 31556, 34524};
// Indexed by profession: 0-6 give chapter 0, 7 and 8 give 2, 9 and 10 give 3.
const uint32_t PROFESSION_CHAPTERS[CONST_PROFESSIONS] = {0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3};

// Four ASCII letters packed with the first in the highest byte.
constexpr uint32_t TAG_NONC = 0x6E6F6E63;
constexpr uint32_t TAG_NONN = 0x6E6F6E6E;
constexpr uint32_t MERCENARY_FIRST = 28;
constexpr uint32_t MERCENARY_SLOTS = 8;

// N is deduced from the array argument, so the check follows the table's real length; a pointer
// would not compile here.
template <size_t N>
TextId At(const TextId (&table)[N], uint32_t index) {
    ASSERT(index < N);
    return table[index];
}

} // namespace IConstChar

using namespace IConstChar;

TextId ConstGetModifierTextA(uint32_t index) { return At(MODIFIER_A, index); }
TextId ConstGetModifierTextB(uint32_t index) { return At(MODIFIER_B, index); }
TextId ConstGetModifierTextC(uint32_t index) { return At(MODIFIER_C, index); }
TextId ConstGetModifierTextD(uint32_t index) { return At(MODIFIER_D, index); }
TextId ConstGetModifierTextE(uint32_t index) { return At(MODIFIER_E, index); }
TextId ConstGetFactionText(uint32_t faction) { return At(FACTIONS, faction); }

TextId ConstGetQuestRewardText(uint32_t kind) {
    // Kinds start at 1; kind 0 would wrap in the subtraction. Kind 2 reads entry 1, text 33635.
    ASSERT(kind >= 1);
    return At(QUEST_REWARDS, kind - 1);
}

TextId ConstGetProfessionText(uint32_t profession)       { return At(PROFESSION_NAMES, profession); }
TextId ConstGetProfessionAbbrevText(uint32_t profession) { return At(PROFESSION_ABBREVS, profession); }
TextId ConstGetProfessionDescText(uint32_t profession)   { return At(PROFESSION_DESCS, profession); }

uint32_t ConstGetProfessionChapter(uint32_t profession) {
    ASSERT(profession < CONST_PROFESSIONS);
    return PROFESSION_CHAPTERS[profession];
}

bool ConstIsNoneTag(uint32_t tag) {
    return tag == TAG_NONC || tag == TAG_NONN;
}

uint32_t ConstGetMercenaryHero(uint32_t slot) {
    // Slots 0-7 answer heroes 28-35.
    ASSERT(slot < MERCENARY_SLOTS);
    return MERCENARY_FIRST + slot;
}
