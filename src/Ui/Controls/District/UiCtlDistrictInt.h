// What the district control and its dialog share: regions and shown languages, group names,
// list entry values, district counts and the world they ask.
#pragma once
#include "Ui/Controls/District/UiCtlDistrict.h"
#include "Text/Text.h"

#include <vector>

namespace IUiCtlDistrict {

constexpr uint32_t REGION_NONE = ~0u;
constexpr uint32_t REGION_INTERNATIONAL = 5;
constexpr uint32_t REGIONS = 6;
constexpr int32_t  LANGUAGE_LAST = 10;
// Territories in the order the international and back entries consider them.
constexpr int32_t  TERRITORY_ORDER[] = {0, 2, 1, 4, 3, 6, 5, UI_DISTRICT_TERRITORY_INTERNATIONAL};
constexpr float    POPUP_HEIGHT = 150;
constexpr uint32_t LIST_STYLE = 0x300;
constexpr TextId   TEXT_ENTRY = 68159, TEXT_GROUP = 68160, TEXT_ANY = 68155, TEXT_NUMBER = 68157;
constexpr TextId   TEXT_DIALOG_ENTRY = 68165;

const UiDistrictWorld & World();

// REGION_NONE (logged) for a territory outside the tables.
uint32_t RegionOf(int32_t territory);
// UI_DISTRICT_TERRITORY_NONE when the pair names none.
int32_t  TerritoryOf(uint32_t region, int32_t language);
TextId   RegionName(uint32_t region);
int32_t  ShownLanguage(int32_t territory, int32_t language);
// Null (logged) when the territory or language is outside the tables.
const uint16_t * GroupName(int32_t territory, int32_t language);
// Districts of the group: 0 unknown counts, or counts not asked for yet; clamped to what an
// entry holds.
uint32_t CountOf(uint32_t mapId, int32_t territory, int32_t language);
// The districts listed: a count of 0 lists one.
uint32_t ListedCount(uint32_t mapId, int32_t territory, int32_t language);
// Number 0 for a language whose count is known to be 0.
DistrictTarget Adjusted(const DistrictTarget & target);
// The territory's district languages within 0-10, others logged and left out.
std::vector<int32_t> LanguagesOf(int32_t territory);
bool Visible(int32_t territory);
uint32_t DistrictLanguage(int32_t territory, int32_t language);
bool IsTerritory(int32_t territory);

// A list entry's value: territory, language, kind, number.
enum : uint32_t { KIND_ANY = 0, KIND_DIALOG = 2, KIND_NUMBERED = 3 };
int32_t  Choice(int32_t territory, int32_t language, uint32_t kind, uint32_t number);
int32_t  ChoiceTerritory(int32_t choice);
int32_t  ChoiceLanguage(int32_t choice);
uint32_t ChoiceKind(int32_t choice);
uint32_t ChoiceNumber(int32_t choice);

FrameId CreateList(FrameId parent, uint32_t childId, bool limitHeight);
void    AddEntry(FrameId list, const uint16_t * text, int32_t value);
uint32_t EntryCount(FrameId list);

} // namespace IUiCtlDistrict
