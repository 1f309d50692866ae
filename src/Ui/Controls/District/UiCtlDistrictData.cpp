// The district selector's tables: regions of territories, the languages shown for them, group
// names, list entry values and district counts. Territories, languages and counts come from the
// servers: values outside the tables are logged and left out, never asserted.
#include "Ui/Controls/District/UiCtlDistrictInt.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Net/Msg/GcIdentity.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"
#include "Ui/Shell/Services/UiLanguage.h"

#include <algorithm>

namespace IUiCtlDistrict {
namespace {

// Translates between the servers' territory and language ids and the regions, names and packed
// values that the selector's lists show. The control and the dialog both build their entries from
// these functions, so they agree on what is listed and how it is encoded. Account, connection,
// counts and preferences are reached through one table of function pointers, which World()
// returns. Ids are checked before they index a name or enter a value, and a failed check yields
// null, a "none" id or a skipped item that the callers leave out.
constexpr TextId REGION_NAMES[REGIONS] = {68161, 68162, 68162, 68162, 68163, 68164};

bool Compatible(int32_t account, int32_t territory) {
    // A negative account territory is compatible with nothing; the test also keeps it from
    // becoming a huge unsigned number in the cast.
    return account >= 0 && GcTerritoriesCompatible(uint32_t(account), territory);
}

const uint32_t * Languages(int32_t territory, uint32_t * count) {
    return GcGetTerritoryLanguages(uint32_t(territory), count);
}

uint32_t MapType(uint32_t mapId) {
    // Ids from CONST_MAP_NONE up have no mission record to read and get type 0.
    return mapId < CONST_MAP_NONE ? ConstGetMission(mapId)->type : 0;
}

int32_t TextLanguage() {
    return UiGetLanguage(UI_LANGUAGE_TEXT);
}

// The order must follow the fields of UiDistrictWorld. Several entries have the same signature,
// such as the account's and the current territory, so the compiler would accept them swapped.
const UiDistrictWorld PROGRAM_WORLD{
    GcGetAccountTerritory, GcGetTerritory, Compatible, Languages,
    GcGetDistrictLanguage, UiDistrictCountsQuery, UiDistrictCountsGetCount, UiDistrictCountsRequest,
    MsCliGetMapId, MsCliGetDistrict, MsCliGetDistrictRegion, MapType, TextLanguage, PrefGetValue,
};

const UiDistrictWorld * s_world = &PROGRAM_WORLD;

// Fields of a list entry's value.
constexpr uint32_t TERRITORY_SHIFT = 24, LANGUAGE_SHIFT = 16, KIND_SHIFT = 12;
constexpr uint32_t KIND_MASK = 0xF;

} // namespace

const UiDistrictWorld & World() {
    return *s_world;
}

// Accepts 0 to 6 and -2. The "none" value 7 and -1 are refused.
bool IsTerritory(int32_t territory) {
    return (territory >= 0 && territory <= 6) || territory == UI_DISTRICT_TERRITORY_INTERNATIONAL;
}

// Territories 1, 3 and 4 share region 3, so a region alone does not always name a territory. An
// unknown territory is logged on each call, which callers avoid by asking IsTerritory first.
uint32_t RegionOf(int32_t territory) {
    switch (territory) {
    case 0: return 0;
    case 6: return 1;
    case 5: return 2;
    case 1:
    case 3:
    case 4: return 3;
    case 2: return 4;
    case UI_DISTRICT_TERRITORY_INTERNATIONAL: return REGION_INTERNATIONAL;
    default:
        LogPrintA(LOG_LEVEL_INFO, "District selector: territory %d left out", territory);
        return REGION_NONE;
    }
}

// Reverses RegionOf. For region 3 the shown language decides: territory 3 is shown with language
// 6, and region 3 with language 6 gives 3 again. Other languages there give no territory.
int32_t TerritoryOf(uint32_t region, int32_t language) {
    switch (region) {
    case 0: return 0;
    case 1: return 6;
    case 2: return 5;
    case 3:
        if (language == 1)
            return 1;
        if (language == 6)
            return 3;
        return language == 8 ? 4 : UI_DISTRICT_TERRITORY_NONE;
    case 4: return 2;
    case REGION_INTERNATIONAL: return UI_DISTRICT_TERRITORY_INTERNATIONAL;
    default: return UI_DISTRICT_TERRITORY_NONE;
    }
}

TextId RegionName(uint32_t region) {
    // REGION_NONE has no name, so callers must rule it out first.
    ASSERT(region < REGIONS);
    return REGION_NAMES[region];
}

// Territories 1 and 3 to 6 are shown with one fixed language whatever the district's language is;
// the others show their own. The fixed values for 1, 3 and 4 must stay in step with TerritoryOf.
int32_t ShownLanguage(int32_t territory, int32_t language) {
    switch (territory) {
    case 1: return 1;
    case 3: return 6;
    case 4: return 8;
    case 5:
    case 6: return 7;
    default: return language;
    }
}

const uint16_t * GroupName(int32_t territory, int32_t language) {
    const uint32_t region = RegionOf(territory);
    if (region == REGION_NONE)
        return nullptr;
    // The international group is named by its region alone, so its language is not checked.
    if (region == REGION_INTERNATIONAL)
        return TextEncodeId(RegionName(region));
    if (language < 0 || language > LANGUAGE_LAST) {
        LogPrintA(LOG_LEVEL_INFO, "District selector: language %d of territory %d left out", language, territory);
        return nullptr;
    }
    const uint16_t * regionName = TextEncodeId(RegionName(region));
    const uint16_t * languageName = TextEncodeId(LangGetNameText(uint32_t(ShownLanguage(territory, language))));
    return TextEncodeIdParams(TEXT_GROUP, TEXT_PARAM_TEXT1, regionName, TEXT_PARAM_TEXT1 + 1, languageName,
                              TEXT_PARAM_END);
}

// Gives 0 both when no counts are held and when the count is zero; Adjusted asks countsQuery
// itself to tell these apart. Counts above 4095 are cut to what an entry can hold.
uint32_t CountOf(uint32_t mapId, int32_t territory, int32_t language) {
    if (language < 0 || language > LANGUAGE_LAST || World().countsQuery(mapId, territory) == UI_DISTRICT_COUNTS_NONE)
        return 0;
    const uint32_t count = World().countsGet(mapId, territory, uint32_t(language));
    if (count > UI_DISTRICT_NUMBER_MAX) {
        LogPrintA(LOG_LEVEL_INFO, "District selector: %u districts of map %u, territory %d, language %d held to %u",
                  count, mapId, territory, language, UI_DISTRICT_NUMBER_MAX);
        return UI_DISTRICT_NUMBER_MAX;
    }
    return count;
}

uint32_t ListedCount(uint32_t mapId, int32_t territory, int32_t language) {
    return std::max(CountOf(mapId, territory, language), 1u);
}

// Drops the number only when counts are held and show no district for the language. Number 1,
// listed although the count is 0, is then sent as 0, any district. With no counts held the number
// stays.
DistrictTarget Adjusted(const DistrictTarget & target) {
    DistrictTarget sent = target;
    if (target.language >= 0 && target.language <= LANGUAGE_LAST &&
        World().countsQuery(target.mapId, target.territory) != UI_DISTRICT_COUNTS_NONE &&
        World().countsGet(target.mapId, target.territory, uint32_t(target.language)) == 0)
        sent.number = 0;
    return sent;
}

std::vector<int32_t> LanguagesOf(int32_t territory) {
    uint32_t count = 0;
    const uint32_t * languages = World().languages(territory, &count);
    std::vector<int32_t> out;
    // A null table gives an empty result. Ids are compared unsigned, so none can turn negative in
    // the cast below.
    for (uint32_t i = 0; languages && i < count; ++i) {
        if (languages[i] > uint32_t(LANGUAGE_LAST)) {
            LogPrintA(LOG_LEVEL_INFO, "District selector: language %u of territory %d left out", languages[i],
                      territory);
            continue;
        }
        out.push_back(int32_t(languages[i]));
    }
    return out;
}

bool Visible(int32_t territory) {
    return World().compatible(World().accountTerritory(), territory);
}

uint32_t DistrictLanguage(int32_t territory, int32_t language) {
    // A negative language, such as a missing selection, becomes 0 instead of a huge unsigned id.
    return language < 0 ? 0 : World().districtLanguage(territory, uint32_t(language));
}

// Packs territory in bits 24 to 31, language in 16 to 23, kind in 12 to 15 and number in 0 to 11.
// Territory -2, language 0, kind 3 and number 5 give 0xFE003005.
int32_t Choice(int32_t territory, int32_t language, uint32_t kind, uint32_t number) {
    ASSERT(number <= UI_DISTRICT_NUMBER_MAX);
    const uint32_t word = (uint32_t(territory) & 0xFF) << TERRITORY_SHIFT | (uint32_t(language) & 0xFF) << LANGUAGE_SHIFT |
                          (kind & KIND_MASK) << KIND_SHIFT | number;
    return int32_t(word);
}

int32_t ChoiceTerritory(int32_t choice) {
    // The cast to int8_t restores the sign: 0xFE in the top byte becomes -2 again, not 254.
    return int32_t(int8_t(uint32_t(choice) >> TERRITORY_SHIFT));
}

int32_t ChoiceLanguage(int32_t choice) {
    return int32_t(int8_t(uint32_t(choice) >> LANGUAGE_SHIFT));
}

uint32_t ChoiceKind(int32_t choice) {
    return uint32_t(choice) >> KIND_SHIFT & KIND_MASK;
}

uint32_t ChoiceNumber(int32_t choice) {
    // The largest number, 0xFFF, also serves as the mask of the low 12 bits.
    return uint32_t(choice) & UI_DISTRICT_NUMBER_MAX;
}

FrameId CreateList(FrameId parent, uint32_t childId, bool limitHeight) {
    const FrameId list = FrCreate(parent, LIST_STYLE, childId, UiCtlDropListProc, 0, nullptr);
    // Asked for by the lists that hold district numbers, which can run to thousands of entries.
    if (limitHeight)
        CtlDropListSetListHeight(list, POPUP_HEIGHT);
    return list;
}

void AddEntry(FrameId list, const uint16_t * text, int32_t value) {
    CtlDropListAddItem(list, reinterpret_cast<const wchar_t *>(text), value);
}

uint32_t EntryCount(FrameId list) {
    // The list writes the count through the result pointer; it starts at 0 in case nothing is
    // written.
    uint32_t count = 0;
    FrSendMessage(list, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
    return count;
}

} // namespace IUiCtlDistrict

#ifdef OV_DEV
void UiDistrictSetWorld(const UiDistrictWorld * world) {
    // Null puts the program's table back, so s_world is not left null and World() needs no check.
    IUiCtlDistrict::s_world = world ? world : &IUiCtlDistrict::PROGRAM_WORLD;
}
#endif
