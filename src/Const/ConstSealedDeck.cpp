// Sealed decks: every draw and its order must match the server's dealing.
#include "Const/ConstSealedDeck.h"
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"

#include <algorithm>
#include <span>

namespace IConstSealedDeck {

// Used both for handing out seeds and for the sequence of a full deck. Swapping two entries would
// change the seeds of those professions as well as the order of the output.
constexpr uint32_t DEAL_ORDER[] = {7, 5, 4, 6, 3, 1, 2, 10, 8, 9};
constexpr uint32_t DEALT_PROFESSIONS = std::size(DEAL_ORDER);
constexpr uint32_t COMMON_SKILLS[] = {0, 2};
constexpr uint32_t STANDARD_NORMAL[CONST_PROFESSIONS] = {0, 17, 19, 16, 20, 20, 20, 17, 16, 17, 17};
constexpr uint32_t STANDARD_ELITE[CONST_PROFESSIONS] = {0, 3, 4, 4, 5, 5, 5, 3, 4, 3, 3};

// Indexed by profession. CONST_SKILL_NONE marks a profession without a fixed skill; AppendFixed
// skips it, so it does not count against the deck size.
const std::vector<uint32_t> FIXED[CONST_PROFESSIONS] = {
    {}, {1}, {446, 3068}, {CONST_SKILL_NONE}, {115}, {40}, {180}, {814}, {CONST_SKILL_NONE}, {1584}, {1506},
};
const std::vector<uint32_t> EXTRA_4[] = {{84, 83, 85, 1351, 805}};
// Each inner list is a pool of its own with one guaranteed pick, so profession 7 gets two such
// picks. List order matters, because the picks are made by position.
const std::vector<uint32_t> EXTRA_7[] = {
    {779, 1024, 948, 1025, 1637, 1026, 782, 1023, 783},
    {780, 1988, 1021, 1987, 1022},
};
const std::vector<uint32_t> EXTRA_8[] = {
    {2205, 1745, 1253, 920, 923, 1249, 921, 1252, 1747, 1251, 1247, 1748, 981, 2204, 963, 871, 982, 1266, 911},
};

constexpr uint32_t SEALED_MAP_SINGLE = 796;
constexpr uint32_t SEALED_MAPS_FIRST = 823;
constexpr uint32_t SEALED_MAPS_LAST = 836;
constexpr uint32_t ALL_SKILLS_MAPS_FIRST = 721;
constexpr uint32_t ALL_SKILLS_MAPS_LAST = 725;

std::span<const std::vector<uint32_t>> Extras(uint32_t profession) {
    switch (profession) {
    case 4: return EXTRA_4;
    case 7: return EXTRA_7;
    case 8: return EXTRA_8;
    default: return {};
    }
}

std::span<const uint32_t> Pool(const IConst::SkillList & list) {
    return {list.skills, list.count};
}

// The normal and elite seeds of each profession: the deck seed's first 20 numbers.
struct Seeds {
    uint32_t normal[CONST_PROFESSIONS];
    uint32_t elite[CONST_PROFESSIONS];
};

// Draws all twenty numbers even when one profession is wanted, since each value depends on the
// draws before it. Profession 7 gets draws 1 and 11, profession 9 draws 10 and 20; entry 0 stays
// zero.
Seeds DeriveSeeds(uint32_t seed) {
    RandMinStd gen;
    RandMinStdSeed(&gen, seed);
    Seeds seeds{};
    for (uint32_t profession : DEAL_ORDER)
        seeds.normal[profession] = RandMinStdUnsigned(&gen);
    for (uint32_t profession : DEAL_ORDER)
        seeds.elite[profession] = RandMinStdUnsigned(&gen);
    return seeds;
}

struct Sizes {
    uint32_t normal;
    uint32_t elite;
};

// For codes other than the standard one, the code is the number of skills per profession, a
// quarter of it elite, rounded down: 25 gives 19 normal and 6 elite.
Sizes DeckSizes(uint32_t deckCode, uint32_t profession) {
    if (deckCode == CONST_SEALED_DECK_STANDARD)
        return {STANDARD_NORMAL[profession], STANDARD_ELITE[profession]};
    return {deckCode - deckCode / 4, deckCode / 4};
}

// One pick from each extra pool, then `picks` more from the rest of the extra pools and the pool.
void Pick(std::vector<uint32_t> * out, std::span<const uint32_t> pool, std::span<const std::vector<uint32_t>> extras,
          uint32_t seed, int64_t picks) {
    // Each call starts its own generator, so a profession's normal and elite picks do not
    // influence each other. ConstSealedDeckContains relies on this to deal only the part it needs.
    RandMinStd gen;
    RandMinStdSeed(&gen, seed);
    std::vector<uint32_t> candidates;
    for (const std::vector<uint32_t> & extra : extras) {
        // An extra pool must not be empty, or the modulo would divide by zero.
        const uint32_t r = RandMinStdUnsigned(&gen) % extra.size();
        out->push_back(extra[r]);
        // Guaranteed picks use up the quota and are made even when it is already spent, so picks
        // may go negative; it is signed for that reason.
        --picks;
        for (uint32_t k = 0; k < extra.size(); ++k) {
            // The entries not chosen stay available, in list order and ahead of the main pool. The
            // later draws index this list, so its order decides the result.
            if (k != r)
                candidates.push_back(extra[k]);
        }
    }
    candidates.insert(candidates.end(), pool.begin(), pool.end());
    // Ends early when the candidates run out, leaving a smaller deck.
    for (; picks > 0 && !candidates.empty(); --picks) {
        const uint32_t r = RandMinStdUnsigned(&gen) % candidates.size();
        out->push_back(candidates[r]);
        // Removing the pick prevents dealing it twice. The rest must keep its order: filling the
        // gap with the last entry would change the following picks.
        candidates.erase(candidates.begin() + r);
    }
}

// Appends the fixed skills and answers how many there were.
uint32_t AppendFixed(std::vector<uint32_t> * out, uint32_t profession) {
    uint32_t appended = 0;
    for (uint32_t skill : FIXED[profession]) {
        if (skill != CONST_SKILL_NONE) {
            out->push_back(skill);
            ++appended;
        }
    }
    return appended;
}

void DealNormal(std::vector<uint32_t> * out, const Seeds & seeds, uint32_t profession, uint32_t deckCode) {
    // Signed, because a small deck code can ask for fewer skills than are fixed. Standard
    // profession 7: 17 normal less 1 fixed leaves 16 picks, 2 from the extra pools and 14 from the
    // mixed candidates.
    const int64_t fixed = AppendFixed(out, profession);
    Pick(out, Pool(IConst::SEALED_MAIN_POOLS[profession]), Extras(profession), seeds.normal[profession],
         int64_t(DeckSizes(deckCode, profession).normal) - fixed);
}

void DealElite(std::vector<uint32_t> * out, const Seeds & seeds, uint32_t profession, uint32_t deckCode) {
    Pick(out, Pool(IConst::SEALED_ELITE_POOLS[profession]), {}, seeds.elite[profession],
         DeckSizes(deckCode, profession).elite);
}

void DealProfession(std::vector<uint32_t> * out, const Seeds & seeds, uint32_t profession, uint32_t deckCode,
                    bool noElites) {
    DealNormal(out, seeds, profession, deckCode);
    // Leaving the elites out does not alter the other skills, as they have a seed of their own.
    if (!noElites)
        DealElite(out, seeds, profession, deckCode);
}

bool Holds(std::span<const uint32_t> skills, uint32_t skill) {
    return std::find(skills.begin(), skills.end(), skill) != skills.end();
}

// Whether the skill can be dealt at all among the normal or the elite picks.
bool IsCandidate(uint32_t skill, uint32_t profession, bool elite) {
    if (elite)
        return Holds(Pool(IConst::SEALED_ELITE_POOLS[profession]), skill);
    if (Holds(Pool(IConst::SEALED_MAIN_POOLS[profession]), skill))
        return true;
    // Extra skills count as normal candidates whether they win the guaranteed pick or are drawn
    // later.
    for (const std::vector<uint32_t> & extra : Extras(profession)) {
        if (Holds(extra, skill))
            return true;
    }
    return false;
}

} // namespace IConstSealedDeck

using namespace IConstSealedDeck;

void ConstSealedDeckGenerate(std::vector<uint32_t> * out, uint32_t seed, uint32_t deckCode, uint32_t selector,
                             bool noElites) {
    ASSERT(out);
    ASSERT(selector <= CONST_SEALED_DECK_ALL);
    // Leaves out untouched, without even the common skills.
    if (!seed)
        return;
    const Seeds seeds = DeriveSeeds(seed);
    if (selector == CONST_SEALED_DECK_ALL) {
        for (uint32_t profession : DEAL_ORDER)
            DealProfession(out, seeds, profession, deckCode, noElites);
    } else if (selector != 0) {
        // A single profession is dealt without the common skills; a caller wanting both also asks
        // for selector 0.
        DealProfession(out, seeds, selector, deckCode, noElites);
    }
    if (selector == CONST_SEALED_DECK_ALL || selector == 0)
        out->insert(out->end(), std::begin(COMMON_SKILLS), std::end(COMMON_SKILLS));
}

bool ConstSealedDeckContains(uint32_t skill, uint32_t seed, uint32_t profession, bool elite) {
    ASSERT(profession < CONST_PROFESSIONS);
    if (!seed)
        return true;
    if (profession == 0)
        return Holds(COMMON_SKILLS, skill);
    // The placeholder in FIXED must not pass for a skill the deck holds.
    if (!elite && Holds(FIXED[profession], skill) && skill != CONST_SKILL_NONE)
        return true;
    // Spares deriving seeds and dealing for a skill that no seed could produce.
    if (!IsCandidate(skill, profession, elite))
        return false;
    const Seeds seeds = DeriveSeeds(seed);
    std::vector<uint32_t> dealt;
    if (elite)
        DealElite(&dealt, seeds, profession, CONST_SEALED_DECK_STANDARD);
    else
        DealNormal(&dealt, seeds, profession, CONST_SEALED_DECK_STANDARD);
    return Holds(dealt, skill);
}

bool ConstIsSealedDeckMap(uint32_t map) {
    return map == SEALED_MAP_SINGLE || (map >= SEALED_MAPS_FIRST && map <= SEALED_MAPS_LAST);
}

bool ConstIsAllSkillsMap(uint32_t map) {
    return map >= ALL_SKILLS_MAPS_FIRST && map <= ALL_SKILLS_MAPS_LAST;
}
