// Language and country of the system and of the user.
#pragma once
#include <cstdint>

// The program's language numbers.
enum : uint32_t {
    OS_LANGUAGE_ENGLISH, OS_LANGUAGE_KOREAN, OS_LANGUAGE_FRENCH, OS_LANGUAGE_GERMAN, OS_LANGUAGE_ITALIAN,
    OS_LANGUAGE_SPANISH, OS_LANGUAGE_CHINESE_TRADITIONAL, OS_LANGUAGE_CHINESE_SIMPLIFIED, OS_LANGUAGE_JAPANESE,
    OS_LANGUAGE_POLISH, OS_LANGUAGE_RUSSIAN,
};

// Group of the ANSI code page: 1252 1, 949 2, 950 3, 936 4, 932 5, 1250 6, 1251 7, others 0.
uint32_t OsGetAnsiLanguage();
// The language number of the user's default locale.
uint32_t OsGetUserLanguage();
// The user's country: 0 for country codes 1 and 2 (North America), 1 for 82 (Korea), else -1.
int      OsGetUserCountry();
#ifdef OV_DEV
// Test seam: while on, the user's country and language are these.
void     OsTestSetUserLocale(bool on, int country, uint32_t language);
#endif

// The rules behind them.
uint32_t OsLanguageFromCodePage(uint32_t codePage);
uint32_t OsLanguageFromLcid(uint32_t lcid);
int      OsCountryFromCode(uint32_t countryCode);
