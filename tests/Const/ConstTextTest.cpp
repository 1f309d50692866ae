// The built-in texts by code page and language, the string-file lists and the secured-string mask.
#include "Const/Const.h"
#include "Const/ConstTypes.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Url.h"
#include "Os/OsLocale.h"
#include "Os/OsStr.h"

#include <gtest/gtest.h>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// Checks the constant texts and string tables: which column of built-in texts a code page and user
// language select, that the site rows repeat the URL settings, which string ids the secured mask
// marks, and that the language file lists share no file. The last test checks no text itself; it
// writes them out for a script and is skipped unless an output path is set.
TEST(ConstText, EmbeddedColumnNeedsCodePageAndLanguage) {
    // Column 0 is the fallback when the code page does not serve the language. Group 1 serves 0,
    // 2, 3, 4 and 5, so {1, 3} gives 3, while {2, 3} would be a mismatch.
    const struct { uint32_t group, language, column; } cases[] = {
        {1, 0, 0}, {0, 0, 0}, {2, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 4}, {1, 5, 5}, {3, 6, 6}, {4, 7, 7},
        {5, 8, 8}, {6, 9, 9}, {7, 10, 10},
        {2, 2, 0},   // Korean code page, French user
        {1, 1, 0},   // Western code page, Korean user
        {0, 2, 0}, {1, 10, 0}, {7, 9, 0}, {5, 7, 0}, {3, 7, 0}, {1, 11, 0},
    };
    for (const auto & c : cases)
        EXPECT_EQ(ConstEmbeddedColumn(c.group, c.language), c.column) << c.group << "/" << c.language;
}

TEST(ConstText, SiteRowsAnswerTheSettings) {
    EXPECT_STREQ(ConstGetEmbeddedText(CONST_TEXT_SITE_MAIN), UrlGetSite(URL_SITE_MAIN));
    EXPECT_STREQ(ConstGetEmbeddedText(CONST_TEXT_SITE_SUPPORT), UrlGetSite(URL_SITE_SUPPORT));
    for (uint32_t id = 0; id < CONST_EMBEDDED_TEXTS; ++id)
        EXPECT_NE(ConstGetEmbeddedText(id), nullptr) << id;
}

TEST(ConstText, SecuredMaskLeavesNamedIdsClear) {
    const uint32_t * words = ConstGetSecureStringMask();
    uint32_t bits = 0;
    for (uint32_t w = 0; w < CONST_SECURE_MASK_WORDS; ++w)
        bits += (uint32_t)std::popcount(words[w]);
    // The total pins the table as a whole; the list below only tests single bits.
    EXPECT_EQ(bits, 72069u);
    // Bits of the last word beyond the highest string id must stay zero.
    EXPECT_EQ(words[CONST_SECURE_MASK_WORDS - 1] >> (CONST_SECURE_STRING_IDS % 32), 0u);
    const uint32_t clear[] = {0, 2, 8, 10, 11, 2498, 2501, 2156, 40400, 40460, 24984, 81921};
    // Id 2498 is bit 2 of word 78, since 78 * 32 = 2496.
    for (uint32_t id : clear)
        EXPECT_EQ(words[id / 32] >> (id % 32) & 1, 0u) << id;
}

TEST(ConstText, LanguageFilesAreDistinctArchiveNames) {
    std::set<uint32_t> ids;
    for (uint32_t language = 0; language < CONST_LANGUAGES; ++language) {
        // Languages 0 to 10 and 17 make the 12 filled lists counted at the end; the others must
        // hold null entries.
        const bool filled = language <= 10 || language == 17;
        const wchar_t * const * files = ConstGetLanguageFiles(language);
        for (uint32_t i = 0; i < CONST_LANGUAGE_FILES; ++i) {
            if (!filled) {
                EXPECT_EQ(files[i], nullptr);
                continue;
            }
            ASSERT_NE(files[i], nullptr);
            const uint32_t id = FileNameToId(files[i]);
            EXPECT_NE(id, 0u);
            // One set serves all languages, so insert also fails on a file that two languages
            // share.
            EXPECT_TRUE(ids.insert(id).second) << "language " << language << " file " << i;
        }
    }
    EXPECT_EQ(ids.size(), 12u * CONST_LANGUAGE_FILES);
}

// With OV_CONST_EMBEDDED_OUT set (by tools/content/embedded_check.py under a chosen locale),
// writes the code-page group, the user language and every built-in text as UTF-16 in hex.
TEST(ConstText, DumpEmbeddedTexts) {
    const char * path = std::getenv("OV_CONST_EMBEDDED_OUT");
    if (!path)
        GTEST_SKIP() << "run by tools/content/embedded_check.py";
    FILE * out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr);
    // The first line gives the pair that decides the column.
    std::fprintf(out, "%u %u\n", OsGetAnsiLanguage(), OsGetUserLanguage());
    for (uint32_t id = 0; id < CONST_EMBEDDED_TEXTS; ++id) {
        wchar_t wide[1024];
        const int length = OsToWide(wide, ConstGetEmbeddedText(id), 1024);
        // Each unit takes four hex digits without a separator, so the letter A is written 0041.
        for (int i = 0; i < length; ++i)
            std::fprintf(out, "%04x", (unsigned)wide[i]);
        std::fprintf(out, "\n");
    }
    std::fclose(out);
}

} // namespace
