// Appearance values of character creation: a picker's choice as the value the appearance word
// stores (option sets after the first continue the first set's faces, the other fields take the
// set's value tables), the reverse for the pickers, and the random look of a combination.
#include "Ui/Pregame/Creation/CrContext.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"
#include "Const/ConstData.h"

#include <algorithm>
#include <vector>

namespace ICrContextAppearance {
namespace {

// Choice lists of the composite data by sex 0, 1.
constexpr uint32_t LIST_FACES[CR_SEXES] = {11, 10};
constexpr uint32_t LIST_HAIR_STYLES[CR_SEXES] = {13, 12};

uint32_t FaceCount(uint32_t set, uint32_t sex, uint32_t profession) {
    return ConstCharAppearanceOptionCount(CR_FIELD_FACE, set, profession, sex);
}

uint32_t MapSet(uint32_t field, uint32_t choice, uint32_t set, uint32_t sex, uint32_t profession) {
    switch (field) {
    case CR_FIELD_HAIR_COLOR: return ConstCharMapOptionField1(choice, set, profession);
    case CR_FIELD_HAIR_STYLE: return ConstCharMapOptionField2(choice, set, profession, sex);
    default: return ConstCharMapOptionField7(choice, set, profession);
    }
}

// The choices of a composite list, at most as many as the option set offers: the value tables
// of the later sets hold no more.
uint32_t ListCount(uint32_t list, uint32_t set, uint32_t sex, uint32_t profession, uint32_t field) {
    uint32_t count = 0;
    CpsDataGetChoiceList(list, set, profession, &count);
    return std::min(count, ConstCharAppearanceOptionCount(field, set, profession, sex));
}

// The colours of a row offered for a random look: their indexes within the row.
std::vector<uint32_t> RandomColors(const uint8_t * row, uint32_t count, const uint8_t (*table)[CONST_COLOR_TRANSFORM_BYTES],
                                   uint32_t (*flags)(uint32_t)) {
    std::vector<uint32_t> offered;
    const uint32_t first = uint32_t((row - table[0]) / CONST_COLOR_TRANSFORM_BYTES);
    for (uint32_t n = 0; n < count; ++n)
        if (flags(first + n) & 1)
            offered.push_back(n);
    return offered;
}

uint32_t Field(uint32_t field, uint32_t value) {
    return CharCliAppearanceMakeField(field, value);
}

} // namespace
} // namespace ICrContextAppearance

using namespace ICrContextAppearance;

uint32_t CrAppearanceChoiceToValue(uint32_t field, uint32_t choice, uint32_t set, uint32_t sex, uint32_t profession) {
    // Profession 0 has no option tables: its choices are stored as they are.
    if (set == 0 || profession == 0)
        return choice;
    switch (field) {
    case CR_FIELD_FACE:
        return choice + FaceCount(0, sex, profession) + (set >= 2 ? FaceCount(1, sex, profession) : 0);
    case CR_FIELD_HAIR_COLOR:
    case CR_FIELD_HAIR_STYLE:
    case CR_FIELD_SKIN_COLOR:
        return MapSet(field, choice, set, sex, profession);
    default:
        return choice;
    }
}

uint32_t CrAppearanceValueToChoice(uint32_t field, uint32_t value, uint32_t set, uint32_t sex, uint32_t profession) {
    if (set == 0 || profession == 0)
        return value;
    switch (field) {
    case CR_FIELD_FACE: {
        uint32_t first = 0;
        for (uint32_t s = 0; s < CR_CAMPAIGN_INDEXES; ++s) {
            const uint32_t count = FaceCount(s, sex, profession);
            if (s == set && value >= first && value < first + count)
                return value - first;
            first += count;
        }
        return value;
    }
    case CR_FIELD_HAIR_COLOR:
    case CR_FIELD_HAIR_STYLE:
    case CR_FIELD_SKIN_COLOR: {
        const uint32_t count = ConstCharAppearanceOptionCount(field, set, profession, sex);
        for (uint32_t choice = 0; choice < count; ++choice)
            if (MapSet(field, choice, set, sex, profession) == value)
                return choice;
        return value;
    }
    default:
        return value;
    }
}

uint32_t CrAppearanceChoiceCount(uint32_t field, uint32_t set, uint32_t sex, uint32_t profession) {
    ASSERT(sex < CR_SEXES);
    uint32_t count = 0;
    switch (field) {
    case CR_FIELD_FACE: CpsDataGetChoiceList(LIST_FACES[sex], set, profession, &count); break;
    case CR_FIELD_HAIR_STYLE: CpsDataGetChoiceList(LIST_HAIR_STYLES[sex], set, profession, &count); break;
    case CR_FIELD_HAIR_COLOR: ConstGetHairColor(set, sex, profession, &count); break;
    case CR_FIELD_SKIN_COLOR: ConstGetSkinColor(set, sex, profession, &count); break;
    default: return 0;
    }
    // The later option sets store a choice through their value tables, which may hold fewer.
    if (set == 0 || profession == 0)
        return count;
    return std::min(count, ConstCharAppearanceOptionCount(field, set, profession, sex));
}

uint32_t CrAppearanceRandom(uint32_t set, uint32_t sex, uint32_t profession) {
    if (profession == 0)
        return 0;
    const uint32_t faces = ListCount(LIST_FACES[sex], set, sex, profession, CR_FIELD_FACE);
    const uint32_t styles = ListCount(LIST_HAIR_STYLES[sex], set, sex, profession, CR_FIELD_HAIR_STYLE);
    uint32_t count = 0;
    const uint8_t * row = ConstGetHairColor(set, sex, profession, &count);
    const std::vector<uint32_t> hairColors = RandomColors(row, count, IConst::HAIR_COLORS[sex], ConstGetHairColorFlags);
    row = ConstGetSkinColor(set, sex, profession, &count);
    const std::vector<uint32_t> skinColors = RandomColors(row, count, IConst::SKIN_COLORS[sex], ConstGetSkinColorFlags);
    if (!faces || !styles || hairColors.empty() || skinColors.empty())
        return 0;
    const uint32_t face = RandUnsigned() % faces;
    const uint32_t style = RandUnsigned() % styles;
    const uint32_t hair = hairColors[RandUnsigned() % hairColors.size()];
    const uint32_t skin = skinColors[RandUnsigned() % skinColors.size()];
    const uint32_t scale = (RandUnsigned() & 15) - 8;
    return Field(CR_FIELD_BODY_SCALE, scale) |
           Field(CR_FIELD_SKIN_COLOR, CrAppearanceChoiceToValue(CR_FIELD_SKIN_COLOR, skin, set, sex, profession)) |
           Field(CR_FIELD_HAIR_COLOR, CrAppearanceChoiceToValue(CR_FIELD_HAIR_COLOR, hair, set, sex, profession)) |
           Field(CR_FIELD_HAIR_STYLE, CrAppearanceChoiceToValue(CR_FIELD_HAIR_STYLE, style, set, sex, profession)) |
           Field(CR_FIELD_FACE, CrAppearanceChoiceToValue(CR_FIELD_FACE, face, set, sex, profession)) |
           Field(CR_FIELD_OPTION_SET, set) | Field(CR_FIELD_PROFESSION, profession) | Field(CR_FIELD_SEX, sex);
}
