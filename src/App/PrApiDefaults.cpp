// Defaults of every preference, and the graphics defaults from the adapter or device.
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "Base/rtl/EdError.h"
#include "Const/Const.h"
#include "Engine/Gr/GrDevice.h"
#include "Os/OsLocale.h"

namespace IPrApi {

// Device options of the graphics defaults.
constexpr uint32_t OPTION_CAPS = 19;
constexpr uint32_t OPTION_LEVEL_S = 20;
constexpr uint32_t OPTION_LEVEL_T = 21;
constexpr uint32_t OPTION_VIDEO_MEMORY = 25;

// The same masks are applied to capability words from the adapter and from a device, so both
// sources must share one bit layout.
constexpr uint32_t CAP_A = 0x100;
constexpr uint32_t CAP_B = 0x8000;
constexpr uint32_t CAP_C = 0x800000;

// Turns a choice value into the index that the enum store keeps. With choices {2, 4, 8}, 4 gives
// 1, while 5 is not listed and gives 0. The result is a valid index as long as the list is not
// empty.
uint32_t EnumPosition(const PrefEnumDef & def, int32_t value) {
    ASSERT(def.valueCount);
    for (uint32_t i = 0; i < def.valueCount; ++i)
        if (def.values[i] == value)
            return i;
    return 0;
}

// Whether a definition of `group` takes part in this reset.
bool Resets(uint32_t group, bool local) {
    return local || group != PREF_GROUP_LOCAL;
}

} // namespace IPrApi

// Nothing is marked for saving here, but a window that differs from its default is still announced
// through PrefStoreWindow.
void PrefResetWindows() {
    for (PrefWindowId id = 0; id < PREF_WINDOW_COUNT; ++id) {
        PrefWindowPlacement placement;
        PrefDefaultWindow(id, &placement);
        PrefStoreWindow(id, placement, false);
    }
}

// Restores defaults without marking any group. Numbers and enums whose rule is not
// PREF_DEFAULT_FIXED keep what they hold, and strings have no rule, so their group alone decides.
void PrefResetValues(bool local) {
    for (PrefNumberId id = 0; id < PREF_NUMBER_COUNT; ++id) {
        const PrefNumberDef & def = PrConstNumber(id);
        if (def.rule == PREF_DEFAULT_FIXED && IPrApi::Resets(def.group, local))
            PrefStoreNumber(id, def.defaultValue, false);
    }
    for (PrefEnumId id = 0; local && id < PREF_ENUM_COUNT; ++id) {
        const PrefEnumDef & def = PrConstEnum(id);
        if (def.rule == PREF_DEFAULT_FIXED)
            PrefStoreEnumIndex(id, IPrApi::EnumPosition(def, def.defaultValue), false);
    }
    for (PrefStringId id = 0; id < PREF_STRING_COUNT; ++id)
        if (IPrApi::Resets(PrConstString(id).group, local))
            PrefStoreString(id, L"", false);
    for (PrefValueId id = 0; id < PREF_VALUE_COUNT; ++id) {
        const PrefValueDef & def = PrConstValue(id);
        if (!IPrApi::Resets(def.group, local))
            continue;
        switch (def.rule) {
        case PREF_DEFAULT_FIXED:
            PrefStoreValue(id, def.defaultValue, false);
            break;
        case PREF_DEFAULT_USER_LANGUAGE:
            // The store applies the definition's clamp, so the value kept can differ from the
            // language the system reports.
            PrefStoreValue(id, OsGetUserLanguage(), false);
            break;
        case PREF_DEFAULT_FIRST_PAIR: {
            const uint32_t * pairs = nullptr;
            uint32_t count = 0;
            // A definition with this rule must supply a mapping. pairs[0] is the first pair's
            // value and pairs[1] its stored code; an empty list leaves the preference as it was.
            def.mapping(id, &pairs, &count);
            ASSERT(count);
            if (count)
                PrefStoreValue(id, pairs[0], false);
            break;
        }
        case PREF_DEFAULT_DEVICE:
            break;
        }
    }
    // The key map belongs to the account group.
    PrefStoreKeyMap(ConstGetDefaultKeyMap(), false);
}

// These numbers return to their table defaults whatever their rule or group, including ones that
// PrefResetValues skips.
void PrefResetGroupDefaults() {
    for (PrefNumberId id : {11u, 12u, 13u, 14u, 15u, 16u, 48u, 49u})
        PrefStoreNumber(id, PrConstNumber(id).defaultValue, false);
}

// Works from the adapter rather than a device. The enum results are choice values, not positions,
// so each goes through EnumPosition first; a level missing from the choices selects position 0.
void PrefApplyGraphicsDefaults() {
    PrefGraphicsDefaults defaults;
    PrefComputeGraphicsDefaults(false, &defaults);
    PrefStoreEnumIndex(PREF_ENUM_REFLECTIONS,
                       IPrApi::EnumPosition(PrConstEnum(PREF_ENUM_REFLECTIONS), int32_t(defaults.reflections)), false);
    PrefStoreEnumIndex(PREF_ENUM_TERRAIN_QUALITY,
                       IPrApi::EnumPosition(PrConstEnum(PREF_ENUM_TERRAIN_QUALITY), int32_t(defaults.terrain)), false);
    PrefStoreEnumIndex(PREF_ENUM_SHADOW_QUALITY,
                       IPrApi::EnumPosition(PrConstEnum(PREF_ENUM_SHADOW_QUALITY), int32_t(defaults.shadows)), false);
    PrefStoreNumber(PREF_NUMBER_POST_PROCESS, defaults.postProcess, false);
    PrefStoreValue(PREF_VALUE_TEXTURE_LOD, defaults.textureDetail, false);
}

void PrefComputeGraphicsDefaults(bool fromDevice, PrefGraphicsDefaults * out) {
    ASSERT(out);
    uint32_t caps = 0;
    uint32_t memory = 0;
    // The adapter path keeps both levels at 1, so it can't reach reflections 3, which needs t
    // above 1.
    int32_t s = 1;
    int32_t t = 1;
    if (fromDevice) {
        caps = GrDeviceGetOption(nullptr, IPrApi::OPTION_CAPS);
        memory = GrDeviceGetOption(nullptr, IPrApi::OPTION_VIDEO_MEMORY);
        s = int32_t(GrDeviceGetOption(nullptr, IPrApi::OPTION_LEVEL_S));
        t = int32_t(GrDeviceGetOption(nullptr, IPrApi::OPTION_LEVEL_T));
    } else {
        GrDeviceEnumAdapter(0, 0, 0, nullptr, &caps, &memory);
    }
    PrefGraphicsDefaultsFrom(caps, memory, s, t, out);
}

void PrefGraphicsDefaultsFrom(uint32_t caps, uint64_t videoMemory, int32_t s, int32_t t, PrefGraphicsDefaults * out) {
    using namespace IPrApi;
    // Rounds to the nearest MiB: 31.5 MiB counts as 32. The 64-bit sum keeps a size near 4 GiB
    // from wrapping to 0.
    const uint64_t m = (videoMemory + 0x80000) >> 20;
    const bool a = caps & CAP_A;
    const bool b = caps & CAP_B;
    const bool c = caps & CAP_C;
    // With m = 64, all three capability bits and s = t = 1, the results are reflections 2, terrain
    // 3, shadows 2, postProcess 1, word0 0 and textureDetail 0. With m = 32 instead, terrain drops
    // to 2, shadows to 1 and postProcess to 0.
    out->reflections = !(a && m >= 32) ? 0 : t <= 0 ? 1 : t > 1 ? 3 : 2;
    out->terrain = !(m > 15 && a && (s != 0 || t != 0)) ? 1 : (m <= 32 || !b) ? 2 : 3;
    out->shadows = m > 32 && t > 0 ? 2 : 1;
    out->postProcess = b && m >= 64 && c && s > 0 ? 1 : 0;
    out->word0 = b && c && s > 1 ? 1 : 0;
    // This scale runs the other way: less memory gives a larger number.
    out->textureDetail = m <= 8 ? 2 : m <= 16 ? 1 : 0;
}
