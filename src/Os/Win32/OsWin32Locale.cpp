/*
 * Maps the Windows code page and user locale to the program's language and country values. In
 * OV_DEV builds, values set through OsTestSetUserLocale replace the user's language and country
 * while switched on, but not the ANSI language.
 */
#include "Os/OsLocale.h"
#include "Os/OsStr.h"
#include "Base/rtl/Str.h"

#include <windows.h>

uint32_t OsGetAnsiLanguage() {
    return OsLanguageFromCodePage(GetACP());
}

#ifdef OV_DEV
namespace {
struct CTestLocale {
    bool     on;
    int      country;
    uint32_t language;
};
CTestLocale s_test;
} // namespace

void OsTestSetUserLocale(bool on, int country, uint32_t language) {
    s_test = {on, country, language};
}
#endif

uint32_t OsGetUserLanguage() {
#ifdef OV_DEV
    if (s_test.on)
        return s_test.language;
#endif
    return OsLanguageFromLcid(GetUserDefaultLCID());
}

int OsGetUserCountry() {
#ifdef OV_DEV
    if (s_test.on)
        return s_test.country;
#endif
    wchar_t code[8] = {};
    // Windows 9x is asked through the ANSI call and the text widened, so both paths end with
    // decimal digits in code.
    if (!OsIsWin9x()) {
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCOUNTRY, code, 8);
    } else {
        char ansi[8] = {};
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCOUNTRY, ansi, 8))
            OsToWide(code, ansi, 8);
    }
    return OsCountryFromCode(StrToUnsignedW(code));
}
