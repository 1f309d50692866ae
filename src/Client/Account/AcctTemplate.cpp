// The bit layouts of skill and equipment codes and their validity rules.
#include "Client/Account/AcctTemplate.h"

#include "Base/rtl/EdError.h"
#include "Const/ConstAttrib.h"
#include "Const/ConstItem.h"
#include "Const/ConstSkill.h"

#include <algorithm>
#include <bit>

namespace IAcctTemplate {

// Translates skill and equipment templates to and from bit streams whose field widths are
// themselves stored in the stream. The skill writer picks widths from the largest value present,
// the equipment writer uses fixed ones, and the readers follow whatever widths the code names.
// Reading first settles the kind nibble, then fills the template and checks it against the
// constant tables; a false result can leave the template partly or wholly filled. Writers assert
// their main limits instead of reporting them, so templates must be valid before they are written.
constexpr uint32_t kKindBits = 4;
constexpr uint32_t kVersion = 0;
constexpr uint32_t kMaxProfession = 10;
constexpr uint32_t kMaxAttribute = 50;
constexpr uint32_t kMaxRank = 12;
constexpr uint32_t kMaxSlot = 8;
constexpr uint32_t kMaxDye = 13;
constexpr uint32_t kUnusedDye = 1;
constexpr uint32_t kEquipmentWidth = 9;  // bits of the largest PvP item and upgrade numbers

// The index of the highest set bit of a value of at least 1.
uint32_t HighBit(uint32_t value) {
    // Zero is raised to 1, since its bit width of 0 would wrap around after the subtraction. A
    // value of 45 gives 5.
    return uint32_t(std::bit_width(std::max(value, 1u))) - 1;
}

bool ProfessionOf(uint32_t profession, const AcctSkillTemplate & tmpl) {
    return profession == tmpl.primary || profession == tmpl.secondary;
}

bool AttributeValid(uint32_t attribute, uint32_t rank, const AcctSkillTemplate & tmpl) {
    // The limits are tested first, so an attribute out of range never reaches the table lookups
    // below.
    if (attribute > kMaxAttribute || rank > kMaxRank)
        return false;
    const uint32_t profession = ConstGetAttributeProfession(attribute);
    if (profession == CONST_PROFESSION_ANY || !ProfessionOf(profession, tmpl))
        return false;
    // An attribute whose flags are 1 is allowed only when it belongs to the primary profession.
    return ConstGetAttributeFlags(attribute) != 1 || profession == tmpl.primary;
}

// Zero is an empty slot and valid. A skill of profession 0 fits every template; others must belong
// to the primary or secondary profession.
bool SkillValid(uint32_t skill, const AcctSkillTemplate & tmpl) {
    if (!skill)
        return true;
    if (skill >= CONST_SKILL_NONE)
        return false;
    const ConstSkill * record = ConstGetSkill(skill);
    return record->usable == 1 && (record->profession == 0 || ProfessionOf(record->profession, tmpl));
}

// The body after the kind and version (or after an older code's first nibble).
bool ReadSkillBody(AcctSkillTemplate * tmpl, BitReader * reader) {
    *tmpl = {};
    // The two bits choose a width of 4, 6, 8 or 10 bits for both professions.
    const uint32_t professionBits = 2 * BitReaderRead(reader, 2) + 4;
    tmpl->primary = BitReaderRead(reader, professionBits);
    tmpl->secondary = BitReaderRead(reader, professionBits);
    const uint32_t count = BitReaderRead(reader, 4);
    // Clamped so the loop stays inside the arrays. The unclamped count is tested below, so an
    // excessive one still makes the code invalid.
    tmpl->attributeCount = std::min(count, ACCT_TEMPLATE_ATTRIBUTES);
    // Gives 4 to 19 bits per attribute; the skill width below likewise runs from 8 to 23.
    const uint32_t attributeBits = BitReaderRead(reader, 4) + 4;
    for (uint32_t i = 0; i < tmpl->attributeCount; ++i) {
        tmpl->attributes[i] = BitReaderRead(reader, attributeBits);
        tmpl->ranks[i] = BitReaderRead(reader, 4);
    }
    const uint32_t skillBits = BitReaderRead(reader, 4) + 8;
    for (uint32_t & skill : tmpl->skills)
        skill = BitReaderRead(reader, skillBits);

    // The reader's error flag is looked at once, after all reads. A primary profession is
    // required, while a secondary of 0 means none. The professions are checked before the
    // attributes and skills, whose rules depend on them.
    bool valid = !reader->error && tmpl->primary >= 1 && tmpl->primary <= kMaxProfession &&
                 tmpl->secondary <= kMaxProfession && count < ACCT_TEMPLATE_ATTRIBUTES;
    for (uint32_t i = 0; valid && i < tmpl->attributeCount; ++i)
        valid = AttributeValid(tmpl->attributes[i], tmpl->ranks[i], *tmpl);
    for (uint32_t i = 0; valid && i < ACCT_TEMPLATE_SKILLS; ++i)
        valid = SkillValid(tmpl->skills[i], *tmpl);
    return valid;
}

bool ReadEquipmentBody(AcctEquipmentTemplate * tmpl, BitReader * reader) {
    *tmpl = {};
    const uint32_t itemBits = BitReaderRead(reader, 4);
    const uint32_t upgradeBits = BitReaderRead(reader, 4);
    // Three bits allow up to 7 items and the two bits below up to 3 upgrades each. Nothing clamps
    // these counts, so the template's arrays must be at least that large.
    tmpl->count = BitReaderRead(reader, 3);
    bool valid = true;
    // A bad value only clears the flag; reading goes on to the end and the verdict falls there.
    for (uint32_t i = 0; i < tmpl->count; ++i) {
        AcctEquipmentItem & item = tmpl->items[i];
        item.slot = BitReaderRead(reader, 3);
        item.item = BitReaderRead(reader, itemBits);
        item.upgradeCount = BitReaderRead(reader, 2);
        item.dye = BitReaderRead(reader, 4);
        for (uint32_t k = 0; k < item.upgradeCount; ++k) {
            item.upgrades[k] = BitReaderRead(reader, upgradeBits);
            valid = valid && item.upgrades[k] < CONST_PVP_UPGRADES;
        }
        valid = valid && item.slot <= kMaxSlot && item.item < CONST_PVP_ITEMS &&
                item.upgradeCount <= ACCT_TEMPLATE_UPGRADES && item.dye <= kMaxDye && item.dye != kUnusedDye;
    }
    return valid && !reader->error;
}

// The first nibble; a code of the current form also carries the version, which must be 0.
enum class Form { Skill, Equipment, Older, Invalid };

// Consumes one nibble for an older code and two for a current one, leaving the reader at the start
// of the body. The first nibble is passed back because only it can tell the older kinds apart.
Form ReadKind(BitReader * reader, uint32_t * first) {
    *first = BitReaderRead(reader, kKindBits);
    if (*first != ACCT_TEMPLATE_KIND_SKILL && *first != ACCT_TEMPLATE_KIND_EQUIPMENT)
        return Form::Older;
    if (BitReaderRead(reader, kKindBits) != kVersion)
        return Form::Invalid;
    return *first == ACCT_TEMPLATE_KIND_SKILL ? Form::Skill : Form::Equipment;
}

} // namespace IAcctTemplate

void AcctTemplateWriteSkill(BitWriter * writer, const AcctSkillTemplate & tmpl) {
    using namespace IAcctTemplate;
    ASSERT(tmpl.primary <= kMaxProfession && tmpl.secondary <= kMaxProfession);
    // Strictly below the array size, matching the reader, which rejects a count equal to it.
    ASSERT(tmpl.attributeCount < ACCT_TEMPLATE_ATTRIBUTES);
    BitWriterWrite(writer, kKindBits, ACCT_TEMPLATE_KIND_SKILL);
    BitWriterWrite(writer, kKindBits, kVersion);

    const uint32_t professionHigh = HighBit(std::max(tmpl.primary, tmpl.secondary));
    // Up to 15 fits the smallest width, and each further step adds two bits: 16 would have high
    // bit 4, giving p = 1 and 6 bits. Professions end at 10, so p comes out as 0 here.
    const uint32_t p = professionHigh + 1 < 5 ? 0 : (professionHigh - 2) / 2;
    ASSERT(p <= 3);
    BitWriterWrite(writer, 2, p);
    BitWriterWrite(writer, 2 * p + 4, tmpl.primary);
    BitWriterWrite(writer, 2 * p + 4, tmpl.secondary);

    BitWriterWrite(writer, 4, tmpl.attributeCount);
    // Starts at 1 so a template without attributes still yields a valid width.
    uint32_t largest = 1;
    for (uint32_t i = 0; i < tmpl.attributeCount; ++i) {
        ASSERT(tmpl.attributes[i] <= kMaxAttribute && tmpl.ranks[i] <= kMaxRank);
        largest = std::max(largest, tmpl.attributes[i]);
    }
    const uint32_t attributeHigh = HighBit(largest);
    // Values up to 15 take 4 bits. For 45 the high bit is 5, so a is 2 and each attribute takes 6
    // bits.
    const uint32_t a = attributeHigh + 1 < 5 ? 0 : attributeHigh - 3;
    BitWriterWrite(writer, 4, a);
    for (uint32_t i = 0; i < tmpl.attributeCount; ++i) {
        BitWriterWrite(writer, a + 4, tmpl.attributes[i]);
        BitWriterWrite(writer, 4, tmpl.ranks[i]);
    }

    largest = 1;
    for (uint32_t skill : tmpl.skills) {
        ASSERT(skill < CONST_SKILL_NONE);
        largest = std::max(largest, skill);
    }
    const uint32_t skillHigh = HighBit(largest);
    // Skills up to 255 take 8 bits. For 300 the high bit is 8, so s is 1 and every skill, empty
    // slots included, takes 9 bits.
    const uint32_t s = skillHigh + 1 < 9 ? 0 : skillHigh - 7;
    BitWriterWrite(writer, 4, s);
    for (uint32_t skill : tmpl.skills)
        BitWriterWrite(writer, s + 8, skill);
}

// Only the counts are asserted. Slot, item, dye and upgrade numbers must already fit their 3, 9, 4
// and 9 bits.
void AcctTemplateWriteEquipment(BitWriter * writer, const AcctEquipmentTemplate & tmpl) {
    using namespace IAcctTemplate;
    ASSERT(tmpl.count <= ACCT_TEMPLATE_ITEMS);
    BitWriterWrite(writer, kKindBits, ACCT_TEMPLATE_KIND_EQUIPMENT);
    BitWriterWrite(writer, kKindBits, kVersion);
    BitWriterWrite(writer, 4, kEquipmentWidth);
    BitWriterWrite(writer, 4, kEquipmentWidth);
    BitWriterWrite(writer, 3, tmpl.count);
    for (uint32_t i = 0; i < tmpl.count; ++i) {
        const AcctEquipmentItem & item = tmpl.items[i];
        ASSERT(item.upgradeCount <= ACCT_TEMPLATE_UPGRADES);
        BitWriterWrite(writer, 3, item.slot);
        BitWriterWrite(writer, kEquipmentWidth, item.item);
        BitWriterWrite(writer, 2, item.upgradeCount);
        BitWriterWrite(writer, 4, item.dye);
        for (uint32_t k = 0; k < item.upgradeCount; ++k)
            BitWriterWrite(writer, kEquipmentWidth, item.upgrades[k]);
    }
}

// An older code is taken as a skill code whatever its first nibble says; the caller decides the
// type by choosing this function. The equipment reader does the same for its own type.
bool AcctTemplateReadSkill(AcctSkillTemplate * tmpl, BitReader * reader) {
    uint32_t first;
    switch (IAcctTemplate::ReadKind(reader, &first)) {
    case IAcctTemplate::Form::Skill:
    case IAcctTemplate::Form::Older: return IAcctTemplate::ReadSkillBody(tmpl, reader);
    default: return false;
    }
}

bool AcctTemplateReadEquipment(AcctEquipmentTemplate * tmpl, BitReader * reader) {
    uint32_t first;
    switch (IAcctTemplate::ReadKind(reader, &first)) {
    case IAcctTemplate::Form::Equipment:
    case IAcctTemplate::Form::Older: return IAcctTemplate::ReadEquipmentBody(tmpl, reader);
    default: return false;
    }
}

uint32_t AcctTemplateReadAny(AcctSkillTemplate * skill, AcctEquipmentTemplate * equipment, BitReader * reader) {
    using namespace IAcctTemplate;
    uint32_t first;
    Form form = ReadKind(reader, &first);
    // Here the type is not known beforehand, so an older code is sorted by its first nibble: 1 is
    // equipment, anything else is tried as a skill code.
    if (form == Form::Older)
        form = first == 1 ? Form::Equipment : Form::Skill;
    if (form == Form::Skill)
        return ReadSkillBody(skill, reader) ? ACCT_TEMPLATE_READ_SKILL : ACCT_TEMPLATE_READ_INVALID;
    if (form == Form::Equipment)
        return ReadEquipmentBody(equipment, reader) ? ACCT_TEMPLATE_READ_EQUIPMENT : ACCT_TEMPLATE_READ_INVALID;
    return ACCT_TEMPLATE_READ_INVALID;
}

// True if an attribute or skill belongs to the secondary profession. An attribute counts even at
// rank 0. Numbers out of range are skipped, so the template need not have passed the reader.
bool AcctTemplateUsesSecondary(const AcctSkillTemplate & tmpl) {
    if (!tmpl.secondary)
        return false;
    for (uint32_t i = 0; i < std::min(tmpl.attributeCount, ACCT_TEMPLATE_ATTRIBUTES); ++i) {
        if (tmpl.attributes[i] <= IAcctTemplate::kMaxAttribute &&
            ConstGetAttributeProfession(tmpl.attributes[i]) == tmpl.secondary)
            return true;
    }
    for (uint32_t skill : tmpl.skills) {
        if (skill && skill < CONST_SKILL_NONE && ConstGetSkill(skill)->profession == tmpl.secondary)
            return true;
    }
    return false;
}

// Clears a secondary profession that nothing in the template needs. False means the template now
// has none, which includes one that had none before.
bool AcctTemplateFixSecondary(AcctSkillTemplate * tmpl) {
    const bool uses = AcctTemplateUsesSecondary(*tmpl);
    if (!uses)
        tmpl->secondary = 0;
    return uses;
}
