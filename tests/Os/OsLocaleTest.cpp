/*
 * Checks how locale identifiers, code pages and country codes are turned into the program's own
 * small numbers. Fixed inputs run through tables of expected results, while the functions that ask
 * the running system are held mostly to a range, as their answer depends on the machine.
 */
#include "Os/OsLocale.h"
#include "OsTestUtil.h"
#include "Support/TestAssert.h"

namespace {
// Packs the two parts as Windows does, the primary language in the low 10 bits and the sublanguage
// above them: Lcid(0x0C, 3) is 3 << 10 | 0x0C = 0xC0C.
constexpr uint32_t Lcid(uint32_t primary, uint32_t sub) { return sub << 10 | primary; }
} // namespace

TEST(OsLocale, LanguageOfTheUserLocale) {
    struct Case { uint32_t lcid; uint32_t language; };
    const Case cases[] = {
        {Lcid(0x09, 1), OS_LANGUAGE_ENGLISH},
        {Lcid(0x12, 1), OS_LANGUAGE_KOREAN},
        {Lcid(0x0C, 1), OS_LANGUAGE_FRENCH},
        {Lcid(0x0C, 3), OS_LANGUAGE_FRENCH},
        {Lcid(0x07, 1) | 0x10000, OS_LANGUAGE_GERMAN},  // the sort order does not matter
        {Lcid(0x10, 1), OS_LANGUAGE_ITALIAN},
        {Lcid(0x0A, 3), OS_LANGUAGE_SPANISH},
        {Lcid(0x03, 1), OS_LANGUAGE_SPANISH},  // Catalan
        {Lcid(0x2D, 1), OS_LANGUAGE_SPANISH},  // Basque
        {Lcid(0x56, 1), OS_LANGUAGE_SPANISH},  // Galician
        {Lcid(0x04, 1), OS_LANGUAGE_CHINESE_TRADITIONAL},
        {Lcid(0x04, 3), OS_LANGUAGE_CHINESE_TRADITIONAL},
        {Lcid(0x04, 5), OS_LANGUAGE_CHINESE_TRADITIONAL},
        {Lcid(0x04, 2), OS_LANGUAGE_CHINESE_SIMPLIFIED},
        {Lcid(0x04, 4), OS_LANGUAGE_CHINESE_SIMPLIFIED},
        {Lcid(0x04, 6), OS_LANGUAGE_ENGLISH},
        {Lcid(0x04, 0), OS_LANGUAGE_ENGLISH},
        {Lcid(0x11, 1), OS_LANGUAGE_JAPANESE},
        {Lcid(0x15, 1), OS_LANGUAGE_POLISH},
        {Lcid(0x19, 1), OS_LANGUAGE_RUSSIAN},
        {Lcid(0x16, 1), OS_LANGUAGE_ENGLISH},  // Portuguese
        {0, OS_LANGUAGE_ENGLISH},
    };
    for (const Case & c : cases)
        EXPECT_EQ(OsLanguageFromLcid(c.lcid), c.language) << std::hex << c.lcid;
    // The user's settings decide this value, so only the upper bound can be checked.
    EXPECT_LE(OsGetUserLanguage(), OS_LANGUAGE_RUSSIAN);
}

TEST(OsLocale, AnsiLanguageAndCountry) {
    struct CodePage { uint32_t codePage; uint32_t group; };
    const CodePage pages[] = {
        {1252, 1}, {949, 2}, {950, 3}, {936, 4}, {932, 5}, {1250, 6}, {1251, 7}, {1253, 0}, {65001, 0}, {0, 0},
    };
    for (const CodePage & p : pages)
        EXPECT_EQ(OsLanguageFromCodePage(p.codePage), p.group) << p.codePage;
    EXPECT_EQ(OsGetAnsiLanguage(), 1u);  // Wine's ANSI code page here is 1252

    EXPECT_EQ(OsCountryFromCode(1), 0);
    EXPECT_EQ(OsCountryFromCode(2), 0);
    EXPECT_EQ(OsCountryFromCode(82), 1);
    EXPECT_EQ(OsCountryFromCode(0), -1);
    EXPECT_EQ(OsCountryFromCode(49), -1);
    int country = OsGetUserCountry();
    EXPECT_TRUE(country >= -1 && country <= 1);
    // With this object in scope the query must still give the country found before it.
    CWin9xMode win9x(true);
    EXPECT_EQ(OsGetUserCountry(), country);
}
