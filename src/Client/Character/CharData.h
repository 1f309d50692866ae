// Character data shared by the character client: the appearance word, the experience curve,
// rank costs, skill prices and the scheduling of a timer at the earliest of several times.
#pragma once
#include <cstdint>

class CAgTimerObject;

enum : uint32_t {
    CHAR_APPEARANCE_FACE       = 0,
    CHAR_APPEARANCE_HAIR_COLOR = 1,
    CHAR_APPEARANCE_HAIRSTYLE  = 2,
    CHAR_APPEARANCE_PROFESSION = 3,
    CHAR_APPEARANCE_RACE       = 4,
    CHAR_APPEARANCE_HEIGHT     = 5,   // signed 4 bits
    CHAR_APPEARANCE_SEX        = 6,
    CHAR_APPEARANCE_SKIN_COLOR = 7,
    CHAR_APPEARANCE_FIELDS     = 8,
};

constexpr uint32_t CHAR_RANK_MAX = 12;
constexpr uint32_t CHAR_RANK_COST_NONE = 0xFFFFFFFF;

uint32_t CharDataPackAppearanceField(uint32_t field, uint32_t value);
uint32_t CharDataGetAppearanceField(uint32_t field, uint32_t appearance);
// The body scale of a profession and sex at a height field value.
float    CharDataGetHeightScale(uint32_t profession, uint32_t sex, uint32_t heightField);

// Experience is 64-bit: the curve passes 2^32 long before the level does.
uint64_t CharDataXpForLevel(uint32_t level);
uint32_t CharDataLevelFromXp(uint32_t xp);
// The experience at the start of the current level goes to *start; answers that of the next.
uint64_t CharDataGetLevelXpRange(uint32_t xp, uint64_t * start);

uint32_t CharDataGetRankCost(uint32_t rank);
uint32_t CharDataGetRankCostNext(uint32_t rank);
uint32_t CharDataGetSkillPrice(uint32_t step);

// Schedules the object at the earliest of the times whose bit is set in mask (bit i for
// times[i]), comparing them across the clock's wrap; a mask of 0 takes it out of its queue.
void     CharDataScheduleEarliest(CAgTimerObject * object, uint32_t mask, uint32_t count, const uint32_t times[]);
