// Skill-bar conflicts on skills found in the generated table by their flags and kinds.
#include "Const/ConstSkill.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Skills with exactly these flags and exclusive kind, in table order.
std::vector<uint32_t> FindSkills(uint32_t flags, uint32_t exclusiveKind, size_t count) {
    std::vector<uint32_t> found;
    for (uint32_t s = 0; s < CONST_SKILL_NONE && found.size() < count; ++s) {
        const ConstSkill * skill = ConstGetSkill(s);
        // A requested kind of 0 means neither 5 nor 6, so a skill found that way cannot clash
        // through the exclusive kinds.
        const bool plainKind = skill->exclusiveKind != 5 && skill->exclusiveKind != 6;
        // The flags must match as a whole; a skill with a second flag is passed over, and each
        // case tests one rule alone.
        if (skill->flags == flags && (exclusiveKind ? skill->exclusiveKind == exclusiveKind : plainKind))
            found.push_back(s);
    }
    // ASSERT cannot be used in a function that returns a value, hence the nonfatal check.
    EXPECT_EQ(found.size(), count) << "skills with flags " << flags << " and kind " << exclusiveKind;
    return found;
}

class ConstSkillBar : public testing::Test {
protected:
    void SetUp() override {
        // Each table index is found once, so the bar holds eight different skills.
        const std::vector<uint32_t> plain = FindSkills(0, 0, 8);
        for (uint32_t i = 0; i < 8; ++i)
            bar[i] = plain[i];
    }
    uint32_t bar[8];
};

TEST_F(ConstSkillBar, Conflicts) {
    const std::vector<uint32_t> elite = FindSkills(CONST_SKILL_FLAG_ELITE, 0, 2);
    const std::vector<uint32_t> limited = FindSkills(CONST_SKILL_FLAG_LIMITED, 0, 4);
    const std::vector<uint32_t> repeat = FindSkills(CONST_SKILL_FLAG_REPEAT, 0, 1);
    const std::vector<uint32_t> kind5 = FindSkills(0, 5, 1);
    const std::vector<uint32_t> kind6 = FindSkills(0, 6, 1);
    struct Case {
        const char *                                   what;
        std::vector<std::pair<uint32_t, uint32_t>>     placed;   // slot, skill
        uint32_t                                       skill, slot, mask;
    };
    // The mask has one bit for each slot in conflict. The asked slot counts for the same skill and
    // for the exclusive kinds, as the first and last rows show, but not for a second elite, which
    // would simply be replaced. Limited skills conflict from the fourth on: with others in slots
    // 7, 6 and 5 only bit 5, the lowest, is set, and with two others none.
    const Case cases[] = {
        {"a plain bar", {}, bar[0], 0, 1u << 0},
        {"the same skill elsewhere", {{5, elite[0]}}, elite[0], 2, 1u << 5},
        {"another elite elsewhere", {{3, elite[1]}}, elite[0], 2, 1u << 3},
        {"another elite in the slot itself", {{3, elite[1]}}, elite[0], 3, 0},
        {"a repeatable skill twice", {{4, repeat[0]}}, repeat[0], 1, 0},
        {"three other limited skills", {{7, limited[1]}, {6, limited[2]}, {5, limited[3]}}, limited[0], 0, 1u << 5},
        {"two other limited skills", {{7, limited[1]}, {2, limited[2]}}, limited[0], 0, 0},
        {"exclusive kinds 5 and 6", {{6, kind5[0]}}, kind6[0], 1, 1u << 6},
        {"exclusive kinds 6 and 5", {{2, kind6[0]}}, kind5[0], 2, 1u << 2},
    };
    for (const Case & c : cases) {
        // Each case changes its own copy, so placed skills do not leak into the next.
        uint32_t slots[8];
        for (uint32_t i = 0; i < 8; ++i)
            slots[i] = bar[i];
        for (const auto & [slot, skill] : c.placed)
            slots[slot] = skill;
        EXPECT_EQ(ConstSkillBarSlotMask(c.skill, c.slot, slots), c.mask) << c.what;
    }
}

} // namespace
