// Skills: the skill records, energy classes and the skill-bar rules.
#pragma once
#include "Const/ConstTypes.h"

enum : uint32_t {
    CONST_SKILL_FLAG_UPKEEP  = 0x1,
    CONST_SKILL_FLAG_ELITE   = 0x4,
    CONST_SKILL_FLAG_REPEAT  = 0x10,
    CONST_SKILL_FLAG_LIMITED = 0x80000,
    CONST_SKILL_FLAG_LINKED  = 0x400000,
};

struct ConstSkill {
    uint32_t id;
    uint32_t chapter;
    uint32_t type;
    uint32_t flags;
    uint32_t weaponRequirement;
    uint8_t  profession;
    uint8_t  attribute;
    uint8_t  exclusiveKind;
    uint8_t  storeFlag;  // 1: sold in the store, grouped by the type and recharge words
    uint32_t linkedSkill;
    uint8_t  frameStyle;
    uint8_t  usable;
    uint8_t  upkeep;
    uint8_t  energyClass;
    uint8_t  furtherCost;
    uint8_t  reserved1;
    uint16_t adrenaline;
    float    activation;
    uint32_t recharge;
    uint32_t scaled[2];
    uint32_t effects[6];
    FileId   icon;
    FileId   alternativeIcon;  // 0: none; shown to accounts of territories 5 and 6
    TextId   name;
    TextId   descriptions[2];
};
static_assert(sizeof(ConstSkill) == 96);

constexpr uint32_t CONST_SKILL_ENERGY_CLASSES = 19;

const ConstSkill * ConstGetSkill(uint32_t skill);
uint32_t ConstGetSkillEnergyCost(uint32_t energyClass);
int32_t  ConstSkillValueAtRank(uint32_t rank, int32_t low, int32_t high);
bool     ConstSkillTypeIsListed(uint32_t type);
// The slots of an 8-slot bar that conflict with putting skill into slot.
uint32_t ConstSkillBarSlotMask(uint32_t skill, uint32_t slot, const uint32_t bar[8]);
