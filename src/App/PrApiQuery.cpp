// Language and territory checks for other modules.
#include "App/PrApi.h"
#include "Net/Game/Auth/GcPrefs.h"

namespace IPrApi {

constexpr uint32_t LANGUAGE_LAST = 10;
constexpr int32_t TERRITORY_COUNT = 7;
constexpr int32_t TERRITORY_ANY = -2;

} // namespace IPrApi

// A language above 10 is refused without a lookup; otherwise it is valid if the district lookup
// returns the same number.
bool PrefIsLanguageValid(uint32_t language, int32_t territory) {
    return language <= IPrApi::LANGUAGE_LAST && GcGetDistrictLanguage(territory, language) == language;
}

// Accepts 0 to 6 and -2, so -1 is invalid.
bool PrefIsTerritoryValid(int32_t territory) {
    return (territory >= 0 && territory < IPrApi::TERRITORY_COUNT) || territory == IPrApi::TERRITORY_ANY;
}
