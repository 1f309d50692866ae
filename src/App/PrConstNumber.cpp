// The numeric preferences: one on/off word each.
#include "App/PrConst.h"
#include "App/PrConstTable.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IPrConst {

constexpr uint32_t A = PREF_GROUP_ACCOUNT;
constexpr uint32_t C = PREF_GROUP_CHARACTER;
constexpr uint32_t L = PREF_GROUP_LOCAL;
constexpr PrefDefaultRule F = PREF_DEFAULT_FIXED;

// A row's position is the preference's id, and the second column is its bit in stored blobs; the
// two are independent. Row 0 has bit 72, which is bit 0 of byte 9 in the bit sets. Giving a row
// another bit would make blobs already stored set a different preference, and a bit used twice
// would be found only at its first row. Rows of the local group carry a key name, while account
// and character rows have null there.
const PrefNumberDef NUMBERS[] = {
    {nullptr, 72, A, 0, F},
    {nullptr, 73, A, 0, F},
    {nullptr, 17, A, 0, F},
    {nullptr, 16, A, 0, F},
    {nullptr, 31, A, 0, F},
    {nullptr, 35, A, 0, F},
    {nullptr, 18, A, 0, F},
    {nullptr, 19, A, 0, F},
    {nullptr, 20, A, 0, F},
    {nullptr, 21, A, 0, F},
    {nullptr, 22, A, 0, F},
    {nullptr, 36, C, 1, F},
    {nullptr, 58, C, 1, F},
    {nullptr, 10, C, 1, F},
    {nullptr, 11, C, 1, F},
    {nullptr, 12, C, 1, F},
    {nullptr, 13, C, 1, F},
    {nullptr, 48, A, 0, F},
    {nullptr, 76, A, 1, F},
    {L"LanguageAudioMatchText", 49, L, 1, F},
    {L"AutoHideUi", 40, L, 0, F},
    {nullptr, 9, A, 1, F},
    {nullptr, 5, A, 0, F},
    {nullptr, 3, A, 1, F},
    {nullptr, 47, A, 1, F},
    {nullptr, 38, A, 0, F},
    {nullptr, 37, A, 0, F},
    {nullptr, 63, A, 0, F},
    {nullptr, 64, A, 0, F},
    {nullptr, 65, A, 0, F},
    {nullptr, 66, A, 0, F},
    {nullptr, 67, A, 0, F},
    {nullptr, 68, A, 0, F},
    {nullptr, 69, A, 0, F},
    {nullptr, 70, A, 0, F},
    {nullptr, 71, A, 0, F},
    {nullptr, 30, A, 0, F},
    {nullptr, 79, A, 0, F},
    {nullptr, 53, A, 0, F},
    {nullptr, 54, A, 0, F},
    {nullptr, 55, A, 0, F},
    {nullptr, 56, A, 0, F},
    {nullptr, 57, A, 0, F},
    {nullptr, 52, A, 0, F},
    {L"PostProcess", 1, L, 0, PREF_DEFAULT_DEVICE},
    {L"EmailAddress", 15, L, 1, F},
    {L"Windowed", 2, L, 1, F},
    {nullptr, 4, A, 1, F},
    {nullptr, 6, C, 1, F},
    {nullptr, 7, C, 0, F},
    {nullptr, 77, A, 1, F},
    {nullptr, 43, A, 0, F},
    {nullptr, 42, A, 0, F},
    {nullptr, 50, A, 0, F},
    {L"SoundEax", 34, L, 0, F},
    {L"SoundGlobalFocus", 39, L, 0, F},
    {L"SoundHardware3d", 33, L, 0, F},
    {nullptr, 60, A, 1, F},
    {nullptr, 75, A, 1, F},
    {nullptr, 14, A, 1, F},
    {nullptr, 78, A, 0, F},
    {nullptr, 25, A, 1, F},
    {nullptr, 26, A, 1, F},
    {nullptr, 27, A, 1, F},
    {nullptr, 28, A, 1, F},
    {L"VerticalSync", 29, L, 1, F},
    {nullptr, 8, A, 0, F},
    {L"WarnOnUrlLaunchGeneric", 61, L, 1, F},
    {L"WarnOnUrlLaunchWiki", 62, L, 1, F},
    {nullptr, 41, A, 0, F},
    {nullptr, 74, A, 1, F},
    {L"MarketplaceDelistWarning", 80, L, 1, F},
    {L"MarketplaceOverdraftWarning", 81, L, 1, F},
    {L"SealedC0", 82, L, 1, F},
    {L"SealedC1", 83, L, 1, F},
    {L"SealedC2", 84, L, 1, F},
    {L"SealedC3", 85, L, 1, F},
    {L"SealedC4", 86, L, 1, F},
    {L"SoundOptimizeStereo", 87, L, 0, F},
    {nullptr, 88, A, 1, F},
    {L"PortalAuth", 89, L, 0, F},
    {L"DisablePortal", 90, L, 0, F},
    {L"PlayerResolution", 91, L, 0, F},
    {L"WindowedFullscreen", 92, L, 0, F},
    {L"NoLod", 93, L, 0, F},
    {nullptr, 94, A, 0, F},
    {nullptr, 95, A, 0, F},
    {nullptr, 96, A, 0, F},
    {nullptr, 97, A, 0, F},
    {nullptr, 98, A, 0, F},
    {nullptr, 99, A, 0, F},
    {nullptr, 100, A, 0, F},
    {nullptr, 101, A, 0, F},
};
// This catches a missing or surplus row, but not two rows in swapped order, which would silently
// exchange their ids.
static_assert(std::size(NUMBERS) == PREF_NUMBER_COUNT);

} // namespace IPrConst

const PrefNumberDef & PrConstNumber(uint32_t id) {
    ASSERT(id < PREF_NUMBER_COUNT);
    // An id out of range falls back to row 0, so the reference refers to a real row even if
    // execution goes on after the assertion.
    return IPrConst::NUMBERS[id < PREF_NUMBER_COUNT ? id : 0];
}

// Gives PREF_NUMBER_COUNT for a bit that no row uses, such as 0, so callers compare the result
// with the count before they pass it to PrConstNumber.
uint32_t PrConstFindNumber(uint32_t storedBit) {
    return PrConstFindStored(IPrConst::NUMBERS, &PrefNumberDef::storedBit, storedBit);
}

// Made for loops that start at 0, continue with the last id plus 1 and stop at PREF_NUMBER_COUNT.
// For the character group, a search from 0 gives 11, and a search from 17 skips the account and
// local rows up to 48.
uint32_t PrConstNextNumber(uint32_t group, uint32_t from) {
    return PrConstNextOfGroup(IPrConst::NUMBERS, group, from);
}
