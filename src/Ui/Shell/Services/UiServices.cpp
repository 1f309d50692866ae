// Small services of the UI shell: screen state, interface sounds, skill icons, territory names,
// web addresses, the district of travel and the preferences' value lists.
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Ui.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Const/ConstSkill.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Net/Msg/GcIdentity.h"

#include <cstring>
#include <string>

namespace IUiServices {

constexpr uint32_t SOUND_FLAGS = 0x2042;
// Differs from SOUND_FLAGS in the single bit 0x20.
constexpr uint32_t SOUND_FLAGS_EMPHASISED = 0x2062;
// Travel to this map never picks a district here.
constexpr uint32_t MAP_NO_DISTRICT = 877;
constexpr uint32_t MAP_TYPE_INTERNATIONAL = 19;
// The district last visited, stored under "DistrictLastVisitedLanguage".
constexpr PrefValueId PREF_LAST_DISTRICT_LANGUAGE = 3;
// Kept as an unsigned value and cast back to signed by UiGetDistrict, so a stored 0xFFFFFFFE reads
// as -2.
constexpr PrefValueId PREF_LAST_DISTRICT_TERRITORY = 4;

struct TerritoryName {
    int32_t territory;
    TextId  text;
};
// Territories 5 and 6 share one name. The lookup takes the first match.
constexpr TerritoryName TERRITORY_NAMES[] = {
    {0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579}, {5, 2577}, {6, 2577}, {GC_TERRITORY_ANY_SHARED, 2575},
};

} // namespace IUiServices

// The address of a local word travels as the result, so a frame has to answer during the
// broadcast. The word starts as UI_SCREEN_NONE, which is what remains when nobody writes it.
UiScreenState UiGetScreenState() {
    uint32_t state = UI_SCREEN_NONE;
    FrBroadcastMessage(UI_MSG_GET_SCREEN_STATE, nullptr, reinterpret_cast<uintptr_t>(&state));
    return UiScreenState(state);
}

void UiPlaySound(const wchar_t name[], uint32_t emphasised) {
    using namespace IUiServices;
    // The handle is given up at once, so a caller has no means of stopping the sound afterwards.
    if (HSound sound = SndPlay(name, emphasised ? SOUND_FLAGS_EMPHASISED : SOUND_FLAGS))
        SndRelease(sound);
}

FileId UiGetSkillIcon(uint32_t skill) {
    const ConstSkill * record = ConstGetSkill(skill);
    const int32_t territory = GcGetAccountTerritory();
    // A record without an alternative icon holds 0 there and falls through to the ordinary one, in
    // these territories too.
    if ((territory == 5 || territory == 6) && record->alternativeIcon)
        return record->alternativeIcon;
    return record->icon;
}

TextId UiGetTerritoryNameId(int32_t territory) {
    for (const IUiServices::TerritoryName & name : IUiServices::TERRITORY_NAMES)
        if (name.territory == territory)
            return name.text;
    return CONST_TEXT_NONE;
}

bool UiIsWikiUrl(const char url[]) {
    ASSERT(url);
    return std::strstr(url, "wiki.") != nullptr;
}

void UiOpenUrlById(uint32_t page) {
    ASSERT(page >= 1 && page <= URL_PAGE_COUNT);
    char url[URL_OPEN_BYTES];
    UrlGet(page, sizeof(url), url);
    UiOpenUrl(url);
}

void UiOpenUrl(const char url[]) {
    ASSERT(url && *url);
    // The wide copy serves only the address check; the broadcast carries the caller's own bytes.
    // One wide character per byte plus the terminator is enough, because UTF-8 never decodes to
    // more UTF-16 units than it has bytes.
    std::wstring wide(std::strlen(url) + 1, L'\0');
    StrUtf8ToWide(wide.data(), url, wide.size());
    if (UrlCheckWebAddress(wide.c_str()))
        FrBroadcastMessage(UI_MSG_OPEN_URL, url, 0);
}

void UiOpenUrlW(const wchar_t url[]) {
    ASSERT(url && *url);
    if (!UrlCheckWebAddress(url))
        return;
    std::string utf8(StrUtf8Size(url), '\0');
    StrWideToUtf8(utf8.data(), url, utf8.size());
    // The string dies when this function returns, so a receiver that needs the address later must
    // copy it.
    FrBroadcastMessage(UI_MSG_OPEN_URL, utf8.c_str(), 0);
}

void UiGetDistrict(uint32_t mapId, int32_t * territory, uint32_t * language) {
    using namespace IUiServices;
    ASSERT(mapId != MAP_NO_DISTRICT);
    ASSERT(territory && language);
    *territory = int32_t(PrefGetValue(PREF_LAST_DISTRICT_TERRITORY));
    *language = PrefGetValue(PREF_LAST_DISTRICT_LANGUAGE);
    // The territory is settled before the language, because a language is judged against its
    // territory. The account's territory is the last resort and is taken without a further check.
    if (!PrefIsTerritoryValid(*territory)) {
        *territory = GcGetTerritory();
        if (!PrefIsTerritoryValid(*territory))
            *territory = GcGetAccountTerritory();
    }
    // With a stored territory of 2 and a language that does not fit it, the territory stays 2 and
    // the current district's language is tried. If that does not fit either, GcGetDistrictLanguage
    // chooses one from it.
    if (!PrefIsLanguageValid(*language, *territory)) {
        *language = MsCliGetDistrictRegion();
        if (!PrefIsLanguageValid(*language, *territory))
            *language = GcGetDistrictLanguage(*territory, *language);
    }
    // Runs last because it replaces the territory found above; the language found so far is the
    // starting point for the shared territory's language.
    if (ConstGetMission(mapId)->type == MAP_TYPE_INTERNATIONAL &&
        GcTerritoriesCompatible(uint32_t(GcGetAccountTerritory()), GC_TERRITORY_ANY_SHARED)) {
        *territory = GC_TERRITORY_ANY_SHARED;
        *language = GcGetDistrictLanguage(GC_TERRITORY_ANY_SHARED, *language);
    }
}

void UiGetPrefMappingList(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count) {
    UiQueryTable(valueIndex, pairs, count);
}
