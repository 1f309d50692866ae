// Appearance fields, the experience curve, rank costs, skill prices and earliest scheduling.
#include "Client/Character/CharData.h"
#include "Engine/Agent/AgTimer.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ICharData {

// Converts between packed and plain character values by arithmetic and constant tables, keeping no
// state between calls. Both appearance functions reach their bits through Field, whose rows give
// each field's shift and width; the eight rows fill the 32-bit word without overlap. The level
// functions all rest on CharDataXpForLevel, which also corrects and checks the inverse in
// CharDataLevelFromXp. CharDataScheduleEarliest stands apart and sets or clears a timer.
struct AppearanceField {
    uint32_t field;
    uint32_t shift;
    uint32_t width;
};

const AppearanceField FIELDS[CHAR_APPEARANCE_FIELDS] = {
    {0, 15, 5}, {1, 10, 5}, {2, 24, 6}, {3, 20, 4}, {4, 30, 2}, {5, 1, 4}, {6, 0, 1}, {7, 5, 5},
};

constexpr uint32_t PROFESSIONS = 11;
const float BASE_SCALES[PROFESSIONS] = {1.0f, 1.05f, 1.0f, 0.95f, 1.03f, 1.05f, 1.05f, 1.0f, 1.03f, 1.0f, 1.0f};
constexpr float kHeightRange = 0.08f;
constexpr float kSexOneShrink = 0.06f;
constexpr float kFifteenth = 0.06666667f;

const uint32_t RANK_COSTS[CHAR_RANK_MAX + 1] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20};
const uint32_t SKILL_PRICES[] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                 300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};

// Where the two pieces of the curve meet.
constexpr uint32_t CURVE_KNEE = 21;
constexpr uint32_t KNEE_XP = 182600;
constexpr uint32_t LINEAR_STEP = 15000;
constexpr uint32_t LINEAR_BASE = 147400;

const AppearanceField & Field(uint32_t field) {
    ASSERT(field < CHAR_APPEARANCE_FIELDS);
    const AppearanceField & row = FIELDS[field];
    // FIELDS is indexed by field number, so its rows must stay in that order.
    ASSERT(row.field == field);
    return row;
}

} // namespace ICharData

using namespace ICharData;

uint32_t CharDataPackAppearanceField(uint32_t field, uint32_t value) {
    const AppearanceField & row = Field(field);
    // Bits beyond the width are cut off, which also stores negative heights: -3 becomes 0xD, and
    // shifted by 1 gives 0x1A.
    return (value & ((1u << row.width) - 1)) << row.shift;
}

uint32_t CharDataGetAppearanceField(uint32_t field, uint32_t appearance) {
    const AppearanceField & row = Field(field);
    return (appearance >> row.shift) & ((1u << row.width) - 1);
}

float CharDataGetHeightScale(uint32_t profession, uint32_t sex, uint32_t heightField) {
    ASSERT(profession < PROFESSIONS);
    // Moves the 4-bit field to the top and back to extend its sign: 7 stays 7, 0xF becomes -1, 8
    // becomes -8.
    const int32_t h = int32_t(heightField << 28) >> 28;
    float low = BASE_SCALES[profession] - kHeightRange;
    float high = BASE_SCALES[profession] + kHeightRange;
    if (sex == 1) {
        low -= kSexOneShrink;
        high -= kSexOneShrink;
    }
    // h + 8 runs from 0 to 15, so -8 gives low and 7 gives high. For profession 0 and a sex other
    // than 1 that is 0.92 to 1.08.
    return low + float(h + 8) * (high - low) * kFifteenth;
}

uint64_t CharDataXpForLevel(uint32_t level) {
    const uint64_t n = level;
    // Both formulas give 182600 at level 22, so the curve has no jump there.
    return n <= CURVE_KNEE ? (300 * n + 1700) * n : LINEAR_STEP * n - LINEAR_BASE;
}

uint32_t CharDataLevelFromXp(uint32_t xp) {
    uint32_t level;
    if (xp >= KNEE_XP) {
        // The sum is 64-bit because adding LINEAR_BASE to a large xp would pass 2^32.
        level = uint32_t((uint64_t(xp) + LINEAR_BASE) / LINEAR_STEP);
    } else {
        // Solves 300n² + 1700n = xp for 600n. Rounding can land one level too high: xp 1999 gives
        // 599.74, rounded to 600 and so level 1, which the test against 2000 takes back to 0.
        const uint32_t b = uint32_t(std::lround(std::sqrt(1200.0 * xp + 2890000.0) - 1700.0));
        level = b / 600;
        if (xp < CharDataXpForLevel(level))
            --level;
        else if (xp >= CharDataXpForLevel(level + 1))
            ++level;
    }
    ASSERT(CharDataXpForLevel(level) <= xp && xp < CharDataXpForLevel(level + 1));
    return level;
}

uint64_t CharDataGetLevelXpRange(uint32_t xp, uint64_t * start) {
    ASSERT(start);
    const uint32_t level = CharDataLevelFromXp(xp);
    *start = CharDataXpForLevel(level);
    return CharDataXpForLevel(level + 1);
}

uint32_t CharDataGetRankCost(uint32_t rank) {
    ASSERT(rank <= CHAR_RANK_MAX);
    return RANK_COSTS[rank];
}

uint32_t CharDataGetRankCostNext(uint32_t rank) {
    ASSERT(rank <= CHAR_RANK_MAX);
    // The last rank has no next cost, and rank + 1 would read past the table.
    return rank < CHAR_RANK_MAX ? RANK_COSTS[rank + 1] : CHAR_RANK_COST_NONE;
}

uint32_t CharDataGetSkillPrice(uint32_t step) {
    // Steps past the end keep the last price, so step 20 and step 50 both cost 1000.
    return SKILL_PRICES[std::min<size_t>(step, std::size(SKILL_PRICES) - 1)];
}

void CharDataScheduleEarliest(CAgTimerObject * object, uint32_t mask, uint32_t count, const uint32_t times[]) {
    ASSERT(object);
    ASSERT(count <= 32);
    bool found = false;
    uint32_t earliest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(mask >> i & 1))
            continue;
        // The signed difference orders times across the wrap: 0xFFFFFFF0 stays earlier than 0x10.
        // It holds while the times lie less than 2^31 apart.
        if (!found || int32_t(times[i] - earliest) < 0)
            earliest = times[i];
        found = true;
    }
    if (found)
        AgTimerSchedule(object, earliest);
    else
        AgTimerUnschedule(object);
}
