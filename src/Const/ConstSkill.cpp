// Skills: records, energy costs, values by attribute rank and the skill-bar rules.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

#include <cmath>

namespace IConstSkill {

// Cost equals class up to 10, then jumps: class 11 costs 15, class 17 costs 200. The last class
// holds 0xFFFFFFFF.
const uint32_t ENERGY_COSTS[CONST_SKILL_ENERGY_CLASSES] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 25, 40, 60, 90, 135, 200, 0xFFFFFFFF,
};

constexpr uint32_t EXCLUSIVE_A = 5;
constexpr uint32_t EXCLUSIVE_B = 6;
constexpr uint32_t LIMITED_TOLERATED = 2;

// Works in either order; two skills of the same kind do not exclude each other.
bool Exclusive(const ConstSkill & a, const ConstSkill & b) {
    return (a.exclusiveKind == EXCLUSIVE_A && b.exclusiveKind == EXCLUSIVE_B) ||
           (a.exclusiveKind == EXCLUSIVE_B && b.exclusiveKind == EXCLUSIVE_A);
}

} // namespace IConstSkill

const ConstSkill * ConstGetSkill(uint32_t skill) {
    ASSERT(skill < CONST_SKILL_NONE);
    return &IConst::SKILLS[skill];
}

uint32_t ConstGetSkillEnergyCost(uint32_t energyClass) {
    ASSERT(energyClass < CONST_SKILL_ENERGY_CLASSES);
    return IConstSkill::ENERGY_COSTS[energyClass];
}

// A straight line through low at rank 0 and high at rank 15, continuing beyond 15, rounded to the
// nearest whole and never below 0. Low 10, high 40, rank 12: 10 + 30 * 12 / 15 = 34.
int32_t ConstSkillValueAtRank(uint32_t rank, int32_t low, int32_t high) {
    const float step = 0.06666667f;  // 1/15 as a float: the values were tuned with its rounding
    const int32_t value = low + (int32_t)std::lround((float)(high - low) * (float)rank * step);
    return value < 0 ? 0 : value;
}

bool ConstSkillTypeIsListed(uint32_t type) {
    return type == 3 || type == 15 || type == 16 || type == 20;
}

uint32_t ConstSkillBarSlotMask(uint32_t skill, uint32_t slot, const uint32_t bar[8]) {
    const ConstSkill & placed = *ConstGetSkill(skill);
    uint32_t mask = 0;
    uint32_t limited = 0;
    // Runs from slot 7 down, so the limited skills in the highest slots are the tolerated ones.
    // With limited skills in slots 1, 4 and 6 and another going into slot 0, only slot 1 is
    // flagged: mask 0x2.
    for (uint32_t i = 8; i-- > 0;) {
        const ConstSkill & other = *ConstGetSkill(bar[i]);
        bool conflict;
        if (bar[i] == skill && !(placed.flags & CONST_SKILL_FLAG_REPEAT))
            conflict = true;
        else if ((placed.flags & other.flags & CONST_SKILL_FLAG_ELITE) && i != slot)
            conflict = true;
        else if ((placed.flags & other.flags & CONST_SKILL_FLAG_LIMITED) && i != slot &&
                 ++limited > IConstSkill::LIMITED_TOLERATED)
            conflict = true;
        else
            conflict = IConstSkill::Exclusive(placed, other);
        if (conflict)
            mask |= 1u << i;
    }
    return mask;
}
