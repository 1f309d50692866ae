// The local group as profile text with one section "Prefs", in archive file 3.
#ifdef OV_DEV
#include "App/MainDev.h"
#endif
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "App/PrData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"

namespace IPrData {

// PrefFileBuild and PrefFileApply must share this section, or saved values would not be found
// again.
const wchar_t SECTION[] = L"Prefs";

void FileName(wchar_t name[FILE_NAME_CHARS]) {
    FileIdToName(PREF_FILE_ID, name);
}

} // namespace IPrData

// Each PrConstNext call takes the first id to consider, so passing id + 1 moves on, and a result
// at or above the count ends the loop.
void PrefFileBuild(HProfile profile) {
    using IPrData::SECTION;
    // A number without a name has no key to be stored under, so it is left out here and in
    // PrefFileApply.
    for (uint32_t id = PrConstNextNumber(PREF_GROUP_LOCAL, 0); id < PREF_NUMBER_COUNT;
         id = PrConstNextNumber(PREF_GROUP_LOCAL, id + 1))
        if (const wchar_t * name = PrConstNumber(id).name)
            ProfileSetInt(profile, SECTION, name, PrefGetNumber(id), 0);
    // Enums are stored by position in their value list, so reordering that list changes what a
    // saved file means.
    for (uint32_t id = PrConstNextEnum(PREF_GROUP_LOCAL, 0); id < PREF_ENUM_COUNT;
         id = PrConstNextEnum(PREF_GROUP_LOCAL, id + 1))
        ProfileSetInt(profile, SECTION, PrConstEnum(id).name, PrefGetEnumIndex(id), 0);
    for (uint32_t id = PrConstNextValue(PREF_GROUP_LOCAL, 0); id < PREF_VALUE_COUNT;
         id = PrConstNextValue(PREF_GROUP_LOCAL, id + 1))
        ProfileSetInt(profile, SECTION, PrConstValue(id).name, PrefGetValue(id), 0);
    for (uint32_t id = PrConstNextString(PREF_GROUP_LOCAL, 0); id < PREF_STRING_COUNT;
         id = PrConstNextString(PREF_GROUP_LOCAL, id + 1))
        ProfileSetString(profile, SECTION, PrConstString(id).name, PrefGetString(id), 0);
#ifdef OV_DEV
    // Runs after the loops because they would otherwise write their values into the section again.
    MainDevKeepOverridesOut(profile, SECTION);
#endif
}

// Each current value is passed as the fallback, so a key absent from the profile leaves that
// preference as it was.
void PrefFileApply(HProfile profile) {
    using IPrData::SECTION;
    for (uint32_t id = PrConstNextNumber(PREF_GROUP_LOCAL, 0); id < PREF_NUMBER_COUNT;
         id = PrConstNextNumber(PREF_GROUP_LOCAL, id + 1))
        if (const wchar_t * name = PrConstNumber(id).name)
            PrefStoreNumber(id, ProfileGetUnsigned(profile, SECTION, name, PrefGetNumber(id), 0), false);
    for (uint32_t id = PrConstNextEnum(PREF_GROUP_LOCAL, 0); id < PREF_ENUM_COUNT;
         id = PrConstNextEnum(PREF_GROUP_LOCAL, id + 1)) {
        const PrefEnumDef & def = PrConstEnum(id);
        // The position is unsigned, so one upper-bound test covers the range: with valueCount 3,
        // positions 0 to 2 are stored and 3 is only logged.
        const uint32_t position = ProfileGetUnsigned(profile, SECTION, def.name, PrefGetEnumIndex(id), 0);
        // A position outside the list would make the getter read past it: keep the default.
        if (position < def.valueCount)
            PrefStoreEnumIndex(id, position, false);
        else
            LogPrintA(LOG_LEVEL_INFO, "Pref: stored position %u of %ls is outside its list", position, def.name);
    }
    for (uint32_t id = PrConstNextValue(PREF_GROUP_LOCAL, 0); id < PREF_VALUE_COUNT;
         id = PrConstNextValue(PREF_GROUP_LOCAL, id + 1))
        PrefStoreValueFromStored(id, ProfileGetUnsigned(profile, SECTION, PrConstValue(id).name, PrefGetValue(id), 0),
                                 false);
    for (uint32_t id = PrConstNextString(PREF_GROUP_LOCAL, 0); id < PREF_STRING_COUNT;
         id = PrConstNextString(PREF_GROUP_LOCAL, id + 1))
        PrefStoreString(id, ProfileGetString(profile, SECTION, PrConstString(id).name, PrefGetString(id), 0), false);
}

// A failed save is logged but not reported to the caller; the profile handle is closed either way.
void PrefWriteFile() {
    HProfile profile = ProfileCreate();
    PrefFileBuild(profile);
    wchar_t name[FILE_NAME_CHARS];
    IPrData::FileName(name);
    if (!ProfileSaveFile(profile, name))
        LogPrintA(LOG_LEVEL_ERROR, "Failed to write preferences file to archive.");
    HandleClose(profile);
}

// When the file cannot be loaded nothing is applied, so the preferences keep the values they had
// before the call.
void PrefReadFile() {
    wchar_t name[FILE_NAME_CHARS];
    IPrData::FileName(name);
    HProfile profile = ProfileCreate();
    if (ProfileLoadFile(profile, name))
        PrefFileApply(profile);
    HandleClose(profile);
}
