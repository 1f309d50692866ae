// The enumerated, string and value preferences.
#include "App/PrConst.h"
#include "App/PrConstTable.h"
#include "Base/rtl/EdError.h"
#include "Ui/Ui.h"

#include <iterator>

namespace IPrConst {

constexpr uint32_t A = PREF_GROUP_ACCOUNT;
constexpr uint32_t L = PREF_GROUP_LOCAL;
constexpr PrefDefaultRule F = PREF_DEFAULT_FIXED;
constexpr PrefDefaultRule DEVICE = PREF_DEFAULT_DEVICE;
// The largest 32-bit number; as an upper bound it leaves only the lower limit with an effect, as
// with 640 for ScreenSizeX.
constexpr uint32_t MAX = 0xFFFFFFFFu;

// The rows of ENUMS keep pointers to these lists, so the lists need static storage and must
// outlive any use of a row.
const int32_t LIST_3[] = {0, 1, 2};
const int32_t LIST_4[] = {0, 1, 2, 3};
const int32_t LIST_5[] = {0, 1, 2, 3, 4};
// Here a position is not its own value, unlike in the other lists: position 0 holds -1 and
// position 3 holds 2.
const int32_t LIST_SCALE[] = {-1, 0, 1, 2};

// The second column has to equal the length of the list beside it, and the assertion below checks
// only the number of rows. A list that grows needs its count changed in the rows that use it:
// LIST_5 serves three of them.
const PrefEnumDef ENUMS[] = {
    {L"CharSortOrder", 3, LIST_3, 7, L, 0, F},
    {L"MultiSample", 5, LIST_5, 3, L, 0, F},
    {L"Reflections", 4, LIST_4, 0, L, 0, DEVICE},
    {L"ShaderQuality", 4, LIST_4, 6, L, 3, F},
    {L"ShadowQuality", 5, LIST_5, 2, L, 0, DEVICE},
    {L"TerrainQuality", 5, LIST_5, 1, L, 0, DEVICE},
    {L"UiScale", 4, LIST_SCALE, 5, L, 0, F},
    {L"FpsLimit", 4, LIST_4, 8, L, 0, F},
};
static_assert(std::size(ENUMS) == PREF_ENUM_COUNT);

// Row order is part of the blob format for account and character strings, because their records
// hold no ids: writer and reader both walk the group's rows in this order. A new account row
// before SlotOrder would receive the text stored for SlotOrder. As the table stands, SlotOrder is
// the one string in a blob, and a character blob's string record has an empty payload.
const PrefStringDef STRINGS[] = {
    {L"Email", 0, nullptr, 0, L},
    {L"SlotOrder", PREF_STRING_EXACT, nullptr, 1, A},
    {L"SecurityCharacterName", PREF_STRING_EXACT, nullptr, 2, L},
};
static_assert(std::size(STRINGS) == PREF_STRING_COUNT);

constexpr uint32_t CHECKED = PREF_VALUE_CHECKED;
constexpr PrefClampProc RANGE = PrConstClampRange;
constexpr PrefMappingProc MAPPED = UiGetPrefMappingList;

// The row position is the id used in code, and the third column is the number under which blobs
// store the value. Those numbers must stay unique and unchanged, or stored blobs would fill the
// wrong preference. The name is no unique key: DistrictLastVisitedLanguage appears under stored
// numbers 29 and 30 with the defaults 18 and 7. Rows without a clamp function leave both bounds at
// 0, and the rows with a mapping take PREF_DEFAULT_FIRST_PAIR instead of a fixed default.
const PrefValueDef VALUES[] = {
    {L"AutoTournPartySort", 0, 27, A, nullptr, 0, 0, MAPPED, 0, PREF_DEFAULT_FIRST_PAIR},
    {L"ChatState", 0, 16, L, nullptr, 0, 0, nullptr, 0, F},
    {L"ChatTab", 0, 14, L, nullptr, 0, 0, nullptr, 0, F},
    {L"DistrictLastVisitedLanguage", 0, 29, A, nullptr, 0, 0, nullptr, 18, F},
    {L"DistrictLastVisitedLanguage", 0, 30, A, nullptr, 0, 0, nullptr, 7, F},
    {L"DistrictLastVisitedNonInternationalLanguage", 0, 31, A, nullptr, 0, 0, nullptr, 18, F},
    {L"DistrictLastVisitedNonInternationalLanguage", 0, 32, A, nullptr, 0, 0, nullptr, 7, F},
    {L"FloaterScale", CHECKED, 21, L, RANGE, 0, 100, nullptr, 50, F},
    {L"FullscreenGamma", 0, 15, L, RANGE, 0, 229376, nullptr, 0, F},
    {L"InventoryBag", CHECKED, 12, L, RANGE, 0, 5, nullptr, 1, F},
    {L"Language", CHECKED, 0, L, PrConstClampLanguage, 0, 0, nullptr, 0, PREF_DEFAULT_USER_LANGUAGE},
    {L"LanguageAudio", CHECKED, 20, L, PrConstClampAudioLanguage, 0, 0, nullptr, 0, PREF_DEFAULT_USER_LANGUAGE},
    {L"LastDevice", CHECKED, 13, L, RANGE, 0, 65535, nullptr, 0, F},
    {L"Refresh", 0, 1, L, nullptr, 0, 0, nullptr, 0, F},
    {L"ScreenSizeX", 0, 2, L, RANGE, 640, MAX, nullptr, 1024, F},
    {L"ScreenSizeY", 0, 3, L, RANGE, 480, MAX, nullptr, 768, F},
    {L"SkillListFilterRarity", 0, 24, A, nullptr, 0, 0, MAPPED, 0, PREF_DEFAULT_FIRST_PAIR},
    {L"SkillListSortMethod", 0, 25, A, nullptr, 0, 0, MAPPED, 0, PREF_DEFAULT_FIRST_PAIR},
    {L"SkillListViewMode", 0, 26, A, nullptr, 0, 0, MAPPED, 0, PREF_DEFAULT_FIRST_PAIR},
    {L"SoundQuality", CHECKED, 17, L, RANGE, 0, 4, nullptr, 2, F},
    {L"StorageBagPage", 0, 23, L, RANGE, 0, 7, nullptr, 0, F},
    {L"Territory", 0, 22, L, RANGE, 0, 6, nullptr, 0, F},
    {L"TextureLod", 0, 4, L, RANGE, 0, 2, nullptr, 0, DEVICE},
    {L"TexFilterMode", 0, 28, L, nullptr, 0, 0, nullptr, 0, F},
    {L"VolBackground", CHECKED, 9, L, RANGE, 0, 100, nullptr, 75, F},
    {L"VolDialog", CHECKED, 18, L, RANGE, 0, 100, nullptr, 75, F},
    {L"VolEffect", CHECKED, 10, L, RANGE, 0, 100, nullptr, 75, F},
    {L"VolMusic", CHECKED, 11, L, RANGE, 0, 100, nullptr, 75, F},
    {L"VolUi", CHECKED, 19, L, RANGE, 0, 100, nullptr, 75, F},
    {L"Vote", 0, 33, A, nullptr, 0, 0, nullptr, 0, F},
    {L"WindowPosX", 0, 5, L, RANGE, 0, 2147483647, nullptr, 0, F},
    {L"WindowPosY", 0, 6, L, RANGE, 0, 2147483647, nullptr, 0, F},
    {L"WindowSizeX", 0, 7, L, RANGE, 20, MAX, nullptr, 1024, F},
    {L"WindowSizeY", 0, 8, L, RANGE, 20, MAX, nullptr, 768, F},
    {L"SealedSeed", 0, 34, L, nullptr, 0, 0, nullptr, 0, F},
    {L"SealedCount", 0, 35, L, nullptr, 0, 0, nullptr, 0, F},
    {L"CameraFov", 0, 36, L, RANGE, 50, 100, nullptr, 75, F},
    {L"CameraRotationSpeed", 0, 37, L, RANGE, 25, 175, nullptr, 100, F},
    {L"ScreenBorderless", 0, 38, L, nullptr, 0, 0, nullptr, 2, F},
    {L"VolMaster", CHECKED, 39, L, nullptr, 0, 0, nullptr, 100, F},
    {L"ClockMode", CHECKED, 40, A, RANGE, 0, 2, nullptr, 0, F},
};
// Only the row count is checked; a row inserted in the middle also shifts the ids of those after
// it.
static_assert(std::size(VALUES) == PREF_VALUE_COUNT);

} // namespace IPrConst

// As with the other tables, an id out of range asserts and then yields row 0.
const PrefEnumDef & PrConstEnum(uint32_t id) {
    ASSERT(id < PREF_ENUM_COUNT);
    return IPrConst::ENUMS[id < PREF_ENUM_COUNT ? id : 0];
}

const PrefStringDef & PrConstString(uint32_t id) {
    ASSERT(id < PREF_STRING_COUNT);
    return IPrConst::STRINGS[id < PREF_STRING_COUNT ? id : 0];
}

const PrefValueDef & PrConstValue(uint32_t id) {
    ASSERT(id < PREF_VALUE_COUNT);
    return IPrConst::VALUES[id < PREF_VALUE_COUNT ? id : 0];
}

// Searches by stored number, not by id: stored number 0 gives id 10, the row of Language. A number
// without a row, such as 41, gives PREF_VALUE_COUNT.
uint32_t PrConstFindValue(uint32_t storedId) {
    return PrConstFindStored(IPrConst::VALUES, &PrefValueDef::storedId, storedId);
}

// All enumerated rows are local, so a search for the account or character group returns
// PREF_ENUM_COUNT at once.
uint32_t PrConstNextEnum(uint32_t group, uint32_t from) {
    return PrConstNextOfGroup(IPrConst::ENUMS, group, from);
}

// For the account group a search from 0 gives 1, and one from 2 gives PREF_STRING_COUNT, which
// ends the loop.
uint32_t PrConstNextString(uint32_t group, uint32_t from) {
    return PrConstNextOfGroup(IPrConst::STRINGS, group, from);
}

// For the account group a search from 0 gives 0, and one from 1 passes the two local chat rows and
// gives 3. No row belongs to the character group, so its loops end before the first step.
uint32_t PrConstNextValue(uint32_t group, uint32_t from) {
    return PrConstNextOfGroup(IPrConst::VALUES, group, from);
}
