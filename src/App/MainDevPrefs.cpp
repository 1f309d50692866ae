// Development runs: a preference change from the command line, as the options window would make it.
#include "App/MainDev.h"
#ifdef OV_DEV
#include "App/PrConst.h"
#include "Base/rtl/Str.h"

#include <cwchar>
#include <string>

bool MainDevSetPrefValue(const wchar_t text[]) {
    const wchar_t * equals = std::wcschr(text, L'=');
    if (!equals)
        return false;
    const std::wstring name(text, equals);
    for (uint32_t id = PrConstNextValue(PREF_GROUP_LOCAL, 0); id < PREF_VALUE_COUNT;
         id = PrConstNextValue(PREF_GROUP_LOCAL, id + 1)) {
        if (StrCmpIW(PrConstValue(id).name, name.c_str()) == 0) {
            PrefSetValue(id, uint32_t(std::wcstoul(equals + 1, nullptr, 0)));
            return true;
        }
    }
    return false;
}
#endif
