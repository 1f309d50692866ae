#include "Os/OsLocale.h"
#include "Os/OsStr.h"
#include "Base/rtl/Str.h"

#include <windows.h>

uint32_t OsGetAnsiLanguage() {
    return OsLanguageFromCodePage(GetACP());
}

uint32_t OsGetUserLanguage() {
    return OsLanguageFromLcid(GetUserDefaultLCID());
}

int OsGetUserCountry() {
    wchar_t code[8] = {};
    if (!OsIsWin9x()) {
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCOUNTRY, code, 8);
    } else {
        char ansi[8] = {};
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCOUNTRY, ansi, 8))
            OsToWide(code, ansi, 8);
    }
    return OsCountryFromCode(StrToUnsignedW(code));
}
