// Development runs: a preference change from the command line, as the options window would make it.
#include "App/MainDev.h"
#ifdef OV_DEV
#include "App/PrConst.h"
#include "Base/rtl/Str.h"

#include <cwchar>
#include <string>

namespace IMainDevPrefs {

bool Named(const wchar_t * name, const std::wstring & wanted) {
    return name && StrCmpIW(name, wanted.c_str()) == 0;
}

} // namespace IMainDevPrefs

bool MainDevSetPrefValue(const wchar_t text[]) {
    using IMainDevPrefs::Named;
    const wchar_t * equals = std::wcschr(text, L'=');
    if (!equals)
        return false;
    const std::wstring name(text, equals);
    const uint32_t value = uint32_t(std::wcstoul(equals + 1, nullptr, 0));
    for (uint32_t id = PrConstNextValue(PREF_GROUP_LOCAL, 0); id < PREF_VALUE_COUNT;
         id = PrConstNextValue(PREF_GROUP_LOCAL, id + 1)) {
        if (Named(PrConstValue(id).name, name)) {
            PrefSetValue(id, value);
            return true;
        }
    }
    for (uint32_t id = PrConstNextNumber(PREF_GROUP_LOCAL, 0); id < PREF_NUMBER_COUNT;
         id = PrConstNextNumber(PREF_GROUP_LOCAL, id + 1)) {
        if (Named(PrConstNumber(id).name, name)) {
            PrefSetNumber(id, value);
            return true;
        }
    }
    for (uint32_t id = PrConstNextEnum(PREF_GROUP_LOCAL, 0); id < PREF_ENUM_COUNT;
         id = PrConstNextEnum(PREF_GROUP_LOCAL, id + 1)) {
        if (Named(PrConstEnum(id).name, name)) {
            PrefSetEnum(id, int32_t(value));
            return true;
        }
    }
    return false;
}
#endif
