// The built-in texts, in the column of the system's code page and the user's language.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Url.h"
#include "Os/OsLocale.h"

uint32_t ConstEmbeddedColumn(uint32_t codePageGroup, uint32_t userLanguage) {
    // Each language's column needs its own code page, or the bytes would show as garbage.
    switch (userLanguage) {
    case OS_LANGUAGE_KOREAN:              return codePageGroup == 2 ? userLanguage : 0;
    case OS_LANGUAGE_FRENCH:
    case OS_LANGUAGE_GERMAN:
    case OS_LANGUAGE_ITALIAN:
    case OS_LANGUAGE_SPANISH:             return codePageGroup == 1 ? userLanguage : 0;
    case OS_LANGUAGE_CHINESE_TRADITIONAL: return codePageGroup == 3 ? userLanguage : 0;
    case OS_LANGUAGE_CHINESE_SIMPLIFIED:  return codePageGroup == 4 ? userLanguage : 0;
    case OS_LANGUAGE_JAPANESE:            return codePageGroup == 5 ? userLanguage : 0;
    case OS_LANGUAGE_POLISH:              return codePageGroup == 6 ? userLanguage : 0;
    case OS_LANGUAGE_RUSSIAN:             return codePageGroup == 7 ? userLanguage : 0;
    }
    return 0;
}

const char * ConstGetEmbeddedText(uint32_t id) {
    ASSERT(id < CONST_EMBEDDED_TEXTS);
    if (id == CONST_TEXT_SITE_MAIN)
        return UrlGetSite(URL_SITE_MAIN);
    if (id == CONST_TEXT_SITE_SUPPORT)
        return UrlGetSite(URL_SITE_SUPPORT);
    const char * text = IConst::EMBEDDED_TEXTS[id][ConstEmbeddedColumn(OsGetAnsiLanguage(), OsGetUserLanguage())];
    return text ? text : IConst::EMBEDDED_TEXTS[id][0];
}
