/*
 * Maps Windows code pages, locale identifiers and country codes to the program's own small numbers
 * by fixed rules, without asking the system.
 */
#include "Os/OsLocale.h"

// These group numbers are not OS_LANGUAGE values: 949 gives 2, while OS_LANGUAGE_KOREAN is 1.
uint32_t OsLanguageFromCodePage(uint32_t codePage) {
    switch (codePage) {
    case 1252: return 1;
    case 949:  return 2;
    case 950:  return 3;
    case 936:  return 4;
    case 932:  return 5;
    case 1250: return 6;
    case 1251: return 7;
    default:   return 0;
    }
}

uint32_t OsLanguageFromLcid(uint32_t lcid) {
    // The low 10 bits are the primary language, the next 6 the sublanguage: 0x0C04 splits into
    // 0x04 and 3, which gives traditional Chinese.
    uint32_t primary = lcid & 0x3FF;
    uint32_t sub = (lcid >> 10) & 0x3F;
    switch (primary) {
    case 0x03:  // Catalan
    case 0x0A:  // Spanish
    case 0x2D:  // Basque
    case 0x56:  // Galician
        return OS_LANGUAGE_SPANISH;
    case 0x07: return OS_LANGUAGE_GERMAN;
    case 0x0C: return OS_LANGUAGE_FRENCH;
    case 0x10: return OS_LANGUAGE_ITALIAN;
    case 0x11: return OS_LANGUAGE_JAPANESE;
    case 0x12: return OS_LANGUAGE_KOREAN;
    case 0x15: return OS_LANGUAGE_POLISH;
    case 0x19: return OS_LANGUAGE_RUSSIAN;
    case 0x04:  // Chinese: Taiwan, Hong Kong and Macao are traditional, PRC and Singapore simplified
        if (sub == 1 || sub == 3 || sub == 5)
            return OS_LANGUAGE_CHINESE_TRADITIONAL;
        if (sub == 2 || sub == 4)
            return OS_LANGUAGE_CHINESE_SIMPLIFIED;
        return OS_LANGUAGE_ENGLISH;
    default:
        return OS_LANGUAGE_ENGLISH;
    }
}

int OsCountryFromCode(uint32_t countryCode) {
    if (countryCode == 1 || countryCode == 2)
        return 0;
    return countryCode == 82 ? 1 : -1;
}
