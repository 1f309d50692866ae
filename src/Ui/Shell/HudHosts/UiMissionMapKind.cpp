// The kind a map shows as: map 38 by the character's location bits, the others by their mission
// record unless a quest still hides them.
#include "Ui/Shell/Services/UiServices.h"
#include "Base/rtl/BitArray.h"
#include "Client/Character/CharCliMapModel.h"
#include "Client/Character/CharCliQuestModel.h"
#include "Const/ConstMission.h"

#include <vector>

namespace IUiMissionMapKind {
namespace {

constexpr uint32_t MAP_BY_LOCATION = 38;
// Bits 20-22 of word 3 of the location arrays.
constexpr uint32_t LOCATION_BITS[] = {3 * 32 + 20, 3 * 32 + 21, 3 * 32 + 22};
// Arrays of this many words or fewer count as holding none of those bits.
constexpr size_t   SHORT_ARRAY_WORDS = 3;
constexpr uint32_t LOCATION_SET_FIRST = 0, LOCATION_SET_SECOND = 1;
constexpr uint32_t KIND_REACHED = 5;
constexpr uint32_t KIND_HIDDEN = 10;
constexpr uint32_t HIDING_TYPES[] = {4, 5};
constexpr uint32_t FLAG_QUEST_HIDDEN = 0x100;
// A record naming this quest bit is never hidden by it.
constexpr uint32_t QUEST_NEVER_HIDES = 1440;

bool LocationBit(uint32_t set, uint32_t bit) {
    const std::vector<uint32_t> & words = CharCliGetLocationBits(set);
    return words.size() > SHORT_ARRAY_WORDS && BitWordsTest(words.data(), words.size(), bit);
}

bool Reached() {
    for (const uint32_t bit : LOCATION_BITS)
        if (!LocationBit(LOCATION_SET_FIRST, bit) && !LocationBit(LOCATION_SET_SECOND, bit))
            return false;
    return true;
}

bool HiddenByQuest(uint32_t map, const ConstMission & mission) {
    // Words 1, 4 and 14 of the record: its kind of place, flags and quest bit.
    const uint32_t type = mission.region, quest = mission.uiValue2;
    if ((type != HIDING_TYPES[0] && type != HIDING_TYPES[1]) || !(mission.flags & FLAG_QUEST_HIDDEN))
        return false;
    if (CharCliLocationGetState1(map) != 0 || quest == QUEST_NEVER_HIDES)
        return false;
    const std::vector<uint32_t> & done = CharCliGetQuestDoneBits();
    return !BitWordsTest(done.data(), done.size(), quest);
}

} // namespace
} // namespace IUiMissionMapKind

uint32_t UiGetMissionMapKind(uint32_t map) {
    return UiMissionMapKindOf(map, *ConstGetMission(map));
}

uint32_t UiMissionMapKindOf(uint32_t map, const ConstMission & mission) {
    using namespace IUiMissionMapKind;
    if (map == MAP_BY_LOCATION)
        return Reached() ? KIND_REACHED : KIND_HIDDEN;
    return HiddenByQuest(map, mission) ? KIND_HIDDEN : mission.type;
}
