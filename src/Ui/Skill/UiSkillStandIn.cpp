// Stands in for the skill, status and character windows until they are built: the skill list's
// mapping tables and the skills' descriptions without their numbers.
#include "Ui/Skill/UiSkill.h"
#include "Const/ConstSkill.h"
#include "Text/Text.h"

namespace IUiSkill {

const uint32_t FILTER_RARITY[] = {2, 2, 0, 0, 1, 1};
const uint32_t SORT_METHOD[] = {0, 0, 1, 1, 2, 2, 3, 7, 4, 3, 5, 4, 6, 5, 7, 6};
const uint32_t VIEW_MODE[] = {2, 2, 0, 0, 1, 1};

} // namespace IUiSkill

void UiQueryTableType16to18(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count) {
    switch (valueIndex) {
    case 16:
        *pairs = IUiSkill::FILTER_RARITY;
        *count = 3;
        return;
    case 17:
        *pairs = IUiSkill::SORT_METHOD;
        *count = 8;
        return;
    case 18:
        *pairs = IUiSkill::VIEW_MODE;
        *count = 3;
        return;
    }
    *pairs = nullptr;
    *count = 0;
}

const uint16_t * GmSkGetDescription(uint32_t skill, uint32_t concise) {
    return TextEncodeId(ConstGetSkill(skill)->descriptions[concise ? 1 : 0]);
}
