/*
 * Answers territory questions from fixed tables: whether two territories share a district group,
 * which languages a territory offers, and which language to use for a requested one.
 */
#include "Base/rtl/EdError.h"
#include "Net/Msg/GcIdentity.h"

#include <iterator>

namespace IGcTerritory {

// Indexed by territory: 0 to 4 share group 0, while 5 and 6 each have a group to themselves.
const uint32_t DISTRICT_GROUP[GC_TERRITORY_COUNT] = {0, 0, 0, 0, 0, 6, 7};
const uint32_t SHARED_GROUP = 0;
const uint32_t TERRITORY_2_LANGUAGES[] = {0, 2, 3, 4, 5, 9, 10};
const uint32_t ONLY_LANGUAGE_0[] = {0};
constexpr uint32_t LANGUAGE_TERRITORY = 2;

} // namespace IGcTerritory

bool GcTerritoriesCompatible(uint32_t territory, int32_t other) {
    using namespace IGcTerritory;
    if (territory >= GC_TERRITORY_COUNT)
        return false;
    if (other == GC_TERRITORY_ANY_SHARED)
        return DISTRICT_GROUP[territory] == SHARED_GROUP;
    // The sign test comes before the cast and the lookup, so -1 is refused. Territories 1 and 4
    // match; 5 and 6 do not.
    return other >= 0 && uint32_t(other) < GC_TERRITORY_COUNT && DISTRICT_GROUP[territory] == DISTRICT_GROUP[other];
}

const uint32_t * GcGetTerritoryLanguages(uint32_t territory, uint32_t * count) {
    using namespace IGcTerritory;
    ASSERT(count);
    if (territory == LANGUAGE_TERRITORY) {
        *count = uint32_t(std::size(TERRITORY_2_LANGUAGES));
        return TERRITORY_2_LANGUAGES;
    }
    *count = 1;
    return ONLY_LANGUAGE_0;
}

uint32_t GcGetDistrictLanguage(uint32_t territory, uint32_t language) {
    using namespace IGcTerritory;
    if (territory != LANGUAGE_TERRITORY)
        return 0;
    for (uint32_t known : TERRITORY_2_LANGUAGES) {
        if (known == language)
            return language;
    }
    // An unlisted language falls back to 0: in territory 2, 9 stays 9 but 1 becomes 0.
    return 0;
}
