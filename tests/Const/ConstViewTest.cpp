// View and layout tables: effects, costumes, the composite layout and the fix-up index.
#include "Const/ConstView.h"
#include "Base/rtl/Str.h"
#include "Support/TestText.h"

#include <gtest/gtest.h>

namespace {

// Pins the view tables by known values and by round trips. Effects, auras, glows and manifests are
// read by index; costumes are looked up from their own model values and must give back their
// number; composite rectangles are asked for by part, side, region and column. The fix-up tags are
// listed here by name and found through the hash of that name, so the list and the table have to
// change together.
TEST(ConstView, EffectsAndModels) {
    uint32_t alternatives = 0;
    for (uint32_t e = 0; e < CONST_EFFECT_NONE; ++e) {
        const ConstEffect * effect = ConstGetEffect(e);
        // Row 2036 is the one that carries the none value in place of its own index.
        EXPECT_EQ(effect->number, e == 2036 ? CONST_EFFECT_NONE : e);
        EXPECT_EQ(effect->word, CONST_VIEW_MODEL_WORD);
        // The comparison adds 0 or 1, so the sum is the number of effects with an alternative.
        alternatives += effect->alternative != 0;
    }
    EXPECT_EQ(alternatives, 6u);
    EXPECT_EQ(ConstGetAura(43)->word, CONST_VIEW_MODEL_WORD);
    EXPECT_EQ(ConstGetGlow(6)->color, 0xE987A7u);
    for (uint32_t k = 0; k < 3; ++k) {
        // Numbers 0 and 5 share their three files, as do 3 and 4.
        EXPECT_EQ(ConstGetNpcBang(0)->files[k], ConstGetNpcBang(5)->files[k]);
        EXPECT_EQ(ConstGetNpcBang(3)->files[k], ConstGetNpcBang(4)->files[k]);
    }
    const uint32_t manifestSizes[] = {4711, 3649, 109};
    for (uint32_t kind = 0; kind < 3; ++kind) {
        uint32_t count = 0;
        EXPECT_NE(ConstGetManifest(kind, &count), nullptr);
        EXPECT_EQ(count, manifestSizes[kind]);
    }
    EXPECT_EQ(ConstGetManifestFileId(), 379779u);
}

TEST(ConstView, CostumesAreFoundByTheirModels) {
    for (uint32_t column = 0; column < CONST_COSTUME_COLUMNS; ++column) {
        // Costumes count from 1 because 0 is the answer for not found. The round trip also needs
        // each part 0 value to be unique within its column; a shared one would give back the wrong
        // costume.
        for (uint32_t c = 1; c <= CONST_COSTUMES; ++c)
            EXPECT_EQ(ConstFindCostume(ConstGetCostumePiece(c, 0, column), column), c);
        for (uint32_t c = 1; c <= CONST_COSTUMES2; ++c)
            EXPECT_EQ(ConstFindCostume2(ConstGetCostumeValue2(c, column), column), c);
        // Only part 0 identifies a costume, so the model of another part finds nothing.
        EXPECT_EQ(ConstFindCostume(ConstGetCostumePiece(1, 1, column), column), 0u) << "a part other than 0";
        // A model of 0 is no costume and must not match an empty entry.
        EXPECT_EQ(ConstFindCostume(0, column), 0u);
        EXPECT_EQ(ConstFindCostume2(0, column), 0u);
    }
    EXPECT_EQ(ConstGetCostumeSlot(1), 44u);
    EXPECT_EQ(ConstGetCostumeSlot(21), 44u);
    EXPECT_EQ(ConstGetCostumeSlot(22), 0u);
    EXPECT_EQ(ConstGetCostumeSlot(23), 0u);
    const struct { uint32_t costume, value; } values[] = {{1, 44}, {12, 41}, {49, 43}, {50, 42}, {59, 44}};
    for (const auto & v : values)
        EXPECT_EQ(ConstGetCostumeValue(v.costume), v.value);
}

TEST(ConstView, CompositeLayout) {
    // The odd start value shows whether the call really writes the count.
    uint32_t count = 99;
    const ConstCompositeRect * rects = ConstGetCompositeLayout(0, 0, 1, 0, &count);
    ASSERT_EQ(count, 1u);
    // The corners are given as x0, y0, x1 and y1, so this rectangle is 128 wide and 64 high.
    EXPECT_EQ(rects[0].x0, 384u);
    EXPECT_EQ(rects[0].y0, 448u);
    EXPECT_EQ(rects[0].x1, 512u);
    EXPECT_EQ(rects[0].y1, 512u);
    rects = ConstGetCompositeLayout(0, 0, 1, 1, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(rects[0].x0, 256u);
    EXPECT_EQ(rects[0].y1, 512u);
    rects = ConstGetCompositeLayout(0, 0, 1, 2, &count);
    // A cell may hold several rectangles; here the first of two covers 256 by 128.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(rects[0].x0, 256u);
    EXPECT_EQ(rects[0].y0, 256u);
    EXPECT_EQ(rects[0].x1, 512u);
    EXPECT_EQ(rects[0].y1, 384u);
    // Region 1 has nothing in column 7, while from region 2 on that column is the only one filled,
    // with a single rectangle.
    ConstGetCompositeLayout(0, 0, 1, 7, &count);
    EXPECT_EQ(count, 0u);
    for (uint32_t part = 0; part < CONST_COMPOSITE_PARTS; ++part) {
        for (uint32_t side = 0; side < CONST_COMPOSITE_SIDES; ++side) {
            for (uint32_t region = 2; region < CONST_COMPOSITE_REGIONS; ++region) {
                for (uint32_t column = 0; column < CONST_COMPOSITE_COLUMNS; ++column) {
                    ConstGetCompositeLayout(part, side, region, column, &count);
                    EXPECT_EQ(count, column == 7 ? 1u : 0u);
                }
            }
        }
    }
    EXPECT_EQ(ConstGetCompositeRect(1)[1], 512u);
    EXPECT_EQ(ConstGetCompositeRect(2)[1], 128u);
    EXPECT_EQ(ConstGetCompositeValue2(0), 15u);
    EXPECT_EQ(ConstGetCompositeValue(19), 1u);
}

// Language 18 stands for any language, so such a tag is found whichever language is asked.
struct FixupTag {
    const wchar_t * name;
    uint32_t        language, rule, position;
};

// The tags as the fix-up stage writes them: (name, language, rule, position 0 after a word,
// 1 not after a word, 2 either).
const FixupTag FIXUP_TAGS[] = {
    {L"b", 18, 0, 2}, {L"lbracket", 18, 1, 2}, {L"rbracket", 18, 1, 2}, {L"sep", 18, 1, 2}, {L"null", 18, 1, 2},
    {L"f:\"", 18, 2, 0}, {L"\"", 18, 3, 0}, {L"pl:\"", 18, 3, 0}, {L"m", 18, 4, 1}, {L"f", 18, 4, 1},
    {L"n", 18, 4, 1}, {L"pm", 18, 4, 1}, {L"pf", 18, 4, 1}, {L"pn", 18, 4, 1}, {L"p", 18, 4, 1},
    {L"plur", 18, 4, 2}, {L"sing", 18, 4, 2}, {L"nosep", 18, 4, 1}, {L"u", 18, 4, 1}, {L"proper", 18, 4, 1},
    {L"male", 18, 4, 1}, {L"female", 18, 4, 1}, {L"an", 0, 5, 2}, {L"the", 0, 5, 2}, {L"s", 0, 3, 0},
    {L"s", 2, 3, 0}, {L"s", 3, 3, 0}, {L"s", 5, 3, 0}, {L"un", 2, 5, 2}, {L"le", 2, 5, 2}, {L"x", 2, 3, 0},
    {L"al", 2, 3, 0}, {L"der", 3, 5, 2}, {L"den", 3, 5, 2}, {L"dem", 3, 5, 2}, {L"des", 3, 5, 2},
    {L"ein", 3, 5, 2}, {L"einen", 3, 5, 2}, {L"einem", 3, 5, 2}, {L"eines", 3, 5, 2}, {L"e", 3, 3, 0},
    {L"e", 4, 3, 0}, {L"en", 3, 3, 0}, {L"er", 3, 3, 0}, {L"n", 3, 3, 0}, {L"un", 4, 5, 2}, {L"il", 4, 5, 2},
    {L"a", 4, 3, 0}, {L"i", 4, 3, 0}, {L"hi", 4, 3, 0}, {L"_", 4, 3, 0}, {L"un", 5, 5, 2}, {L"el", 5, 5, 2},
    {L"es", 5, 3, 0}, {L"\uC774\uAC00", 1, 6, 2}, {L"\uC740\uB294", 1, 6, 2}, {L"\uC744\uB97C", 1, 6, 2},
    {L"\uACFC\uC640", 1, 6, 2}, {L"\uC73C\uB85C\uB85C", 1, 6, 2},
};
// A row added to the fix-up table without its tag here stops the build.
static_assert(std::size(FIXUP_TAGS) == CONST_FIXUPS);

TEST(ConstView, FixupTagsAreFoundByTheirNameHash) {
    for (const FixupTag & tag : FIXUP_TAGS) {
        const uint32_t hash = StrHashIW(tag.name);
        // Asked in the tag's own language (any language: a language with no own tag of that name).
        const uint32_t language = tag.language == 18 ? 1 : tag.language;
        // A tag that fits either place is asked for in both; for the others the same place is
        // simply asked twice.
        const uint32_t positions[] = {tag.position == 2 ? 0u : tag.position, tag.position == 2 ? 1u : tag.position};
        for (uint32_t position : positions) {
            const ConstFixup * row = ConstFindLanguageFixup(hash, language, position);
            ASSERT_NE(row, nullptr) << TestNarrow(tag.name);
            EXPECT_EQ(row->hash, hash);
            EXPECT_EQ(row->rule, tag.rule) << TestNarrow(tag.name);
            // The language's own row and the one for any language both count as a match.
            EXPECT_TRUE(row->language == tag.language || row->language == 18);
            // Asking with 18 finds rows of every language. A name such as s has rows in 0, 2, 3
            // and 5, so only hash and place are checked, not which of them comes back.
            const ConstFixup * any = ConstFindLanguageFixup(hash, 18, position);
            ASSERT_NE(any, nullptr);
            EXPECT_EQ(any->hash, hash);
            EXPECT_TRUE(any->position == position || any->position == 2);
        }
    }
    // The neuter marker and the German ending share a name and differ by place.
    const uint32_t n = StrHashIW(L"n");
    EXPECT_EQ(ConstFindLanguageFixup(n, 3, 0)->rule, 3u);
    EXPECT_EQ(ConstFindLanguageFixup(n, 3, 1)->rule, 4u);
    // Language 0 has no n of its own, and the row for any language is not for use after a word.
    EXPECT_EQ(ConstFindLanguageFixup(n, 0, 0), nullptr);
    // The tag belongs to language 0 alone, so language 2 finds nothing even in either place.
    EXPECT_EQ(ConstFindLanguageFixup(StrHashIW(L"an"), 2, 2), nullptr);
    EXPECT_EQ(ConstFindLanguageFixup(StrHashIW(L"THE"), 0, 1)->rule, 5u) << "names ignore case";
    // An unknown name gives null even with the widest language and place.
    EXPECT_EQ(ConstFindLanguageFixup(StrHashIW(L"nothing"), 18, 2), nullptr);
}

} // namespace
