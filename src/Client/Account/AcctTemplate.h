// Template codes: skill builds and PvP equipment sets as short text codes players paste and save.
// A code is a bit stream spelled with the base64 alphabet, 6 bits a character, least
// significant bit first.
#pragma once
#include "Base/rtl/BitIo.h"

#include <cstdint>

constexpr uint32_t ACCT_TEMPLATE_ATTRIBUTES = 12;
constexpr uint32_t ACCT_TEMPLATE_SKILLS     = 8;
constexpr uint32_t ACCT_TEMPLATE_ITEMS      = 7;
constexpr uint32_t ACCT_TEMPLATE_UPGRADES   = 3;
constexpr uint32_t ACCT_TEMPLATE_KIND_SKILL = 14;
constexpr uint32_t ACCT_TEMPLATE_KIND_EQUIPMENT = 15;

struct AcctSkillTemplate {
    uint32_t primary;                             // 1..10
    uint32_t secondary;                           // 0..10, 0 none
    uint32_t attributeCount;                      // 0..11
    uint32_t attributes[ACCT_TEMPLATE_ATTRIBUTES];
    uint32_t ranks[ACCT_TEMPLATE_ATTRIBUTES];
    uint32_t skills[ACCT_TEMPLATE_SKILLS];        // 0 for an empty slot
};
static_assert(sizeof(AcctSkillTemplate) == 35 * 4);

struct AcctEquipmentItem {
    uint32_t slot;                                // 0..8
    uint32_t item;                                // PvP item 0..339
    uint32_t upgradeCount;                        // 0..3
    uint32_t upgrades[ACCT_TEMPLATE_UPGRADES];    // PvP upgrades 0..389
    uint32_t dye;                                 // 0..13, never 1
};

struct AcctEquipmentTemplate {
    uint32_t          count;                      // 0..7
    AcctEquipmentItem items[ACCT_TEMPLATE_ITEMS];
};
static_assert(sizeof(AcctEquipmentTemplate) == 50 * 4);

// What AcctTemplateReadAny found.
enum : uint32_t {
    ACCT_TEMPLATE_READ_SKILL     = 0,
    ACCT_TEMPLATE_READ_EQUIPMENT = 1,
    ACCT_TEMPLATE_READ_INVALID   = 2,
};

// The status of the decoders: unchanged on success, 0 for an invalid code.
constexpr uint32_t ACCT_TEMPLATE_STATUS_OK      = 3;
constexpr uint32_t ACCT_TEMPLATE_STATUS_INVALID = 0;

// Text to bits up to the first character outside the alphabet; the writer is flushed.
void AcctTemplateBase64ToBits(TArray<uint8_t> * bits, const char code[]);
// Bits to text, terminated by 0.
void AcctTemplateBitsToBase64(TArray<char> * code, const TArray<uint8_t> & bits);

// Values out of their ranges are programming errors.
void AcctTemplateWriteSkill(BitWriter * writer, const AcctSkillTemplate & tmpl);
void AcctTemplateWriteEquipment(BitWriter * writer, const AcctEquipmentTemplate & tmpl);
// Any bits: false for a code that is not a valid template of the kind.
bool     AcctTemplateReadSkill(AcctSkillTemplate * tmpl, BitReader * reader);
bool     AcctTemplateReadEquipment(AcctEquipmentTemplate * tmpl, BitReader * reader);
uint32_t AcctTemplateReadAny(AcctSkillTemplate * skill, AcctEquipmentTemplate * equipment, BitReader * reader);

// The code text into `code` (codeChars with the terminator).
void AcctTemplateEncodeSkill(const AcctSkillTemplate & tmpl, wchar_t code[], uint32_t codeChars);
void AcctTemplateEncodeEquipment(const AcctEquipmentTemplate & tmpl, wchar_t code[], uint32_t codeChars);
// True for a valid code; *status becomes 0 otherwise (the template may then hold partial values).
bool AcctTemplateDecodeSkill(const wchar_t code[], AcctSkillTemplate * tmpl, uint32_t * status);
bool AcctTemplateDecodeEquipment(const wchar_t code[], AcctEquipmentTemplate * tmpl, uint32_t * status);

// Whether an attribute or skill of the template belongs to its secondary profession.
bool AcctTemplateUsesSecondary(const AcctSkillTemplate & tmpl);
// As AcctTemplateUsesSecondary; when false the secondary profession is cleared.
bool AcctTemplateFixSecondary(AcctSkillTemplate * tmpl);
