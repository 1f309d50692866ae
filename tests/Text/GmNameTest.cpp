// Name, e-mail and chat checks: the echo, the error bits and the buffers' ends.
#include "Base/rtl/CharClass.h"
#include "Support/TestAssert.h"
#include "Text/GmChatText.h"
#include "Text/GmName.h"

#include <random>
#include <string>
#include <vector>

namespace {

// The random test casts the numbers 0 to 2 to this type, so there must be three enumerators
// counted from 0.
enum class Kind { Character, Guild, Tag };

struct NameCase {
    const char *    name;
    Kind            kind;
    uint32_t        ruleSet;
    const wchar_t * text;
    const wchar_t * echo;
    // As the rows show: 0x01 too long, 0x02 too short, 0x04 no letter of the script the set needs,
    // 0x08 no second word, 0x10 a character foreign or out of place, 0x20 a digit and 0x40 a space
    // where the set refuses them.
    uint32_t        errors;
};

// A refused character turns into '#' in the echo while the rest stays, so "Ann  Lee" gives "Ann
// #Lee": the first blank is fine, the second is not. Some literals are split, as in L"\x4E00"
// L"ab", because a hexadecimal escape takes every hex digit that follows and would swallow the a
// and b.
const NameCase NAME_CASES[] = {
    {"two words", Kind::Character, 2, L"Ann Lee", L"Ann Lee", 0},
    {"one word", Kind::Character, 2, L"Annlee", L"Annlee", 0x08},
    {"two spaces in a row", Kind::Character, 2, L"Ann  Lee", L"Ann #Lee", 0x10},
    {"lower-case start", Kind::Character, 2, L"ann Lee", L"#nn Lee", 0x10},
    {"trailing space", Kind::Character, 2, L"Ann Lee ", L"Ann Lee#", 0x10},
    {"leading space", Kind::Character, 2, L" Ann Lee", L"#Ann Lee", 0x10},
    {"capital inside a word", Kind::Character, 2, L"AnN Lee", L"An# Lee", 0x10},
    {"digit", Kind::Character, 2, L"Ann Lee2", L"Ann Lee#", 0x20},
    {"Hangul is foreign to set 2", Kind::Character, 2, L"Ann \xAC00", L"Ann #", 0x10},
    {"empty", Kind::Character, 2, L"", L"", 0x02 | 0x08},
    {"too short", Kind::Character, 2, L"A", L"A", 0x02 | 0x08},
    {"twenty letters", Kind::Character, 2, L"Abcdefghij Klmnopqrs", L"Abcdefghij Klmnopqr#", 0x01},
    {"a long guild name", Kind::Guild, 2, L"Abcdefghij Klmnopqrs", L"Abcdefghij Klmnopqrs", 0},
    {"four ideographs count eight", Kind::Character, 0, L"\x4E00\x4E00\x4E00\x4E00", L"\x4E00\x4E00\x4E00\x4E00", 0},
    {"nine ideographs count eighteen", Kind::Character, 0,
     L"\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00", L"\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00#",
     0x01},
    {"set 0 needs an ideograph", Kind::Character, 0, L"Abcd", L"Abcd", 0x04},
    {"lower case after an ideograph", Kind::Character, 1, L"\x4E00" L"ab", L"\x4E00" L"ab", 0},
    {"capital after an ideograph", Kind::Character, 1, L"\x4E00" L"Ab", L"\x4E00#b", 0x10},
    {"space in set 1", Kind::Character, 1, L"\x4E00 Ab", L"\x4E00#Ab", 0x40},
    {"Hangul and digits", Kind::Character, 4, L"\xAC00\xAC01\xAC02" L"1", L"\xAC00\xAC01\xAC02" L"1", 0},
    {"set 4 needs Hangul", Kind::Character, 4, L"Kim Lee", L"Kim Lee", 0x04},
    {"Latin letters after a digit", Kind::Character, 4, L"\xAC00" L"1a", L"\xAC00" L"1a", 0},
    {"kana count twice", Kind::Character, 3, L"\x3042\x3044\x30A2\x30FC", L"\x3042\x3044\x30A2\x30FC", 0},
    {"ending in a middle dot", Kind::Character, 3, L"\x3042\x3044\x30FB", L"\x3042\x3044#", 0x10},
    {"prolonged mark at the start", Kind::Character, 3, L"\x30FC\x3042\x3044", L"#\x3042\x3044", 0x10},
    {"middle dot after Latin", Kind::Character, 3, L"Ab\x30FB\x3042", L"Ab\x30FB\x3042", 0},
    {"two Hangul syllables make a tag", Kind::Tag, 4, L"\xAC00\xAC01", L"\xAC00\xAC01", 0},
    {"tag of capitals", Kind::Tag, 2, L"ABC", L"ABC", 0},
    {"tag with a space", Kind::Tag, 2, L"AB C", L"AB C", 0x40},
    {"tag with a digit", Kind::Tag, 4, L"\xAC00" L"1", L"\xAC00" L"1", 0x20},
    {"tag too long", Kind::Tag, 2, L"ABCDE", L"ABCD#", 0x01},
    {"tags count ideographs once", Kind::Tag, 0, L"\x4E00\x4E00\x4E00\x4E00", L"\x4E00\x4E00\x4E00\x4E00", 0},
    {"empty tag", Kind::Tag, 3, L"", L"", 0x02 | 0x04},
};

// The three checks take the same arguments, so one table and the random test can drive them all.
// The text comes before the size here, as in the functions themselves.
void RunCheck(Kind kind, wchar_t echo[], const wchar_t text[], uint32_t size, uint32_t ruleSet, uint32_t * errors,
              uint32_t * remaining) {
    switch (kind) {
    case Kind::Character: GmNameCheckCharacterName(echo, text, size, ruleSet, errors, remaining); break;
    case Kind::Guild: GmNameCheckGuildName(echo, text, size, ruleSet, errors, remaining); break;
    case Kind::Tag: GmNameCheckGuildTag(echo, text, size, ruleSet, errors, remaining); break;
    }
}

TEST(GmName, Checks) {
    for (const NameCase & c : NAME_CASES) {
        wchar_t echo[64];
        // Neither value is a possible result of a row, so a check that leaves errors unwritten
        // fails even where 0 is expected.
        uint32_t errors = 0xDEAD, remaining = 0xDEAD;
        RunCheck(c.kind, echo, c.text, 64, c.ruleSet, &errors, &remaining);
        EXPECT_EQ(errors, c.errors) << c.name;
        EXPECT_EQ(std::wstring(echo), std::wstring(c.echo)) << c.name;
    }
}

// The remaining length is the set's maximum less the width used. "Ann Lee" takes 7 of the 19 in
// set 2 and leaves 12; three ideographs count two each, take 6 of the 16 in set 0 and leave 10.
// Nine ideographs would need 18, and the result stops at 0 instead of wrapping around.
TEST(GmName, RemainingLengthCountsWideCharacters) {
    wchar_t echo[32];
    uint32_t errors, remaining;
    GmNameCheckCharacterName(echo, L"Ann Lee", 32, 2, &errors, &remaining);
    EXPECT_EQ(remaining, 12u);
    GmNameCheckCharacterName(echo, L"\x4E00\x4E00\x4E00", 32, 0, &errors, &remaining);
    EXPECT_EQ(remaining, 10u);
    GmNameCheckCharacterName(echo, L"\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00\x4E00", 32, 0, &errors, &remaining);
    EXPECT_EQ(remaining, 0u);
}

// The size counts the terminator: 4 units hold "Ann", and 2 hold "A". A name cut short by the echo
// buffer is reported as too long although it is within the limits of its rule set. "AB" has the
// minimum length of a tag, so no other bit may appear there.
TEST(GmName, EchoShorterThanTheName) {
    wchar_t echo[4];
    uint32_t errors, remaining;
    GmNameCheckCharacterName(echo, L"Ann Lee", 4, 2, &errors, &remaining);
    EXPECT_EQ(std::wstring(echo), L"Ann");
    EXPECT_TRUE(errors & GM_NAME_TOO_LONG);
    GmNameCheckGuildTag(echo, L"AB", 2, 2, &errors, &remaining);
    EXPECT_EQ(std::wstring(echo), L"A");
    EXPECT_EQ(errors, GM_NAME_TOO_LONG);
}

// Indexes 0 to 4 are the rule sets; 5 is one past the last, where the name flags and all limits
// are 0 but the tag flags stay 0x73. The name flags agree with the error bits in NAME_CASES: set 4
// has 0x17, without 0x20, and accepts Hangul followed by a digit, while set 2 has 0x3B, with 0x20,
// and refuses "Ann Lee2".
TEST(GmName, FlagsLimitsAndTerritories) {
    const uint32_t nameFlags[] = {0x77, 0x77, 0x3B, 0x77, 0x17, 0};
    const uint32_t charMax[] = {16, 16, 19, 16, 19, 0};
    const uint32_t guildMax[] = {16, 16, 31, 16, 31, 0};
    const uint32_t nameMin[] = {4, 3, 3, 4, 3, 0};
    for (uint32_t set = 0; set < 6; ++set) {
        EXPECT_EQ(GmNameGetCharacterNameFlags(set), nameFlags[set]);
        EXPECT_EQ(GmNameGetGuildNameFlags(set), nameFlags[set]);
        EXPECT_EQ(GmNameGetGuildTagFlags(set), 0x73u);
        uint32_t lo, hi;
        GmNameGetCharacterNameLimits(set, &lo, &hi);
        EXPECT_EQ(lo, nameMin[set]);
        EXPECT_EQ(hi, charMax[set]);
        GmNameGetGuildNameLimits(set, &lo, &hi);
        EXPECT_EQ(lo, nameMin[set]);
        EXPECT_EQ(hi, guildMax[set]);
        GmNameGetGuildTagLimits(set, &lo, &hi);
        EXPECT_EQ(lo, set < 5 ? 2u : 0u);
        EXPECT_EQ(hi, set < 5 ? 4u : 0u);
    }
    // Indexed by territory. Set 2 is in every name list, and the single tag set of a territory is
    // the first of its name sets, so a change to one table usually needs the other.
    const std::vector<uint32_t> names[] = {{2}, {4, 2}, {2}, {1, 2}, {3, 2}, {0, 2}, {0, 2}, {2}, {2}};
    const uint32_t tags[] = {2, 4, 2, 1, 3, 0, 0, 2, 2};
    for (uint32_t territory = 0; territory < 9; ++territory) {
        uint32_t count = 0;
        const uint32_t * sets = GmNameGetNameRuleSets(territory, &count);
        EXPECT_EQ(std::vector<uint32_t>(sets, sets + count), names[territory]) << territory;
        sets = GmNameGetGuildNameRuleSets(territory, &count);
        EXPECT_EQ(std::vector<uint32_t>(sets, sets + count), names[territory]) << territory;
        sets = GmNameGetGuildTagRuleSets(territory, &count);
        // Stops the test here, because sets[0] is read next.
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(sets[0], tags[territory]) << territory;
    }
}

// White space is trimmed at both ends and a run inside becomes one blank; each word gets a capital
// and goes on in lower case. An apostrophe or hyphen does not start a new word, hence "O'neil",
// and letters outside ASCII keep their case. One letter or none yields 27, but the text is still
// rewritten, as "X" shows.
TEST(GmName, Normalize) {
    const struct {
        const wchar_t * in;
        const wchar_t * out;
        uint32_t result;
    } cases[] = {
        {L"  \t x \r\n", L"X", 27}, {L"", L"", 27}, {L"ab", L"Ab", 0},
        {L" jOHN \t\v SMITH\f", L"John Smith", 0}, {L"o'neil mc-2x", L"O'neil Mc-2x", 0},
        {L"\xE9t\xC9", L"\xE9t\xC9", 0},
    };
    for (const auto & c : cases) {
        std::wstring text = c.in;
        EXPECT_EQ(GmNameNormalize(text.data()), c.result);
        // The text is changed in place and may shrink while the string keeps its old size, so the
        // comparison goes through c_str() and ends at the terminator.
        EXPECT_EQ(std::wstring(text.c_str()), std::wstring(c.out));
    }
}

// Flag 0x2 lets a host without a dot pass, so "a@b" gives 0 with it and 27 without. Flag 0x4
// accepts the row with ';' and '\\' and no '@'. A refused character turns into '#' and gives 28,
// yet the same row without the flag gives 27 although two characters were replaced. An echo size
// of 5 holds four characters and the terminator, so the longer address is cut and gives 30.
TEST(GmName, Email) {
    const struct {
        const wchar_t * address;
        uint32_t flags;
        uint32_t echoSize;
        uint32_t result;
        const wchar_t * echo;
    } cases[] = {
        {L"a@b", 0x2, 32, 0, L"a@b"},
        {L"a@b", 0, 32, 27, L"a@b"},
        {L"Mail.Box-1_x@Host.Example", 0, 32, 0, L"Mail.Box-1_x@Host.Example"},
        {L"a+b@c.d", 0, 32, 0, L"a+b@c.d"},
        {L"a@b+c.d", 0, 32, 28, L"a@b#c.d"},
        {L"@a.b", 0, 32, 27, L"@a.b"},
        {L"a@b.c.", 0, 32, 28, L"a@b.c#"},
        {L"a..b@c.d", 0, 32, 28, L"a.#b@c.d"},
        {L"a@.b.c", 0, 32, 28, L"a@#b.c"},
        {L"ab@c@d.e", 0, 32, 28, L"ab@c#d.e"},
        {L"\xE9@b.c", 0, 32, 28, L"#@b.c"},
        {L"a;b\\c.d", 0x4, 32, 0, L"a;b\\c.d"},
        {L"a;b\\c.d", 0, 32, 27, L"a#b#c.d"},
        {L"abcdef@g.h", 0, 5, 30, L"abcd"},
    };
    for (const auto & c : cases) {
        wchar_t echo[32];
        EXPECT_EQ(GmEmailIsValid(echo, c.address, c.echoSize, c.flags), c.result);
        EXPECT_EQ(std::wstring(echo), std::wstring(c.echo));
    }
}

// Bit 0x1 marks text cut to the buffer, 0x2 a control character or lone surrogate, and 0x8 a
// character the territory does not take. Unrestricted text escapes 0x8 but not 0x2. Size 4 holds
// "abc" whole but cuts "abcd", and size 1 leaves room for the terminator alone. Territory 9 lies
// past the nine known ones and refuses Hangul, as 0 does.
TEST(GmChatText, Sanitize) {
    const struct {
        uint32_t territory;
        bool unrestricted;
        uint32_t size;
        const wchar_t * in;
        const wchar_t * out;
        uint32_t bits;
    } cases[] = {
        {0, false, 32, L"hi \xAC00!", L"hi #!", 0x8},
        {1, false, 32, L"hi \xAC00!", L"hi \xAC00!", 0},
        {0, false, 32, L"a\x01" L"b\xD800", L"a#b#", 0x2},
        {0, true, 32, L"\xAC00\x4E00\x01", L"\xAC00\x4E00#", 0x2},
        {9, false, 32, L"\xAC00", L"#", 0x8},
        {7, false, 32, L"\xAC00\x4E00\xFFE0", L"\xAC00\x4E00\xFFE0", 0},
        {0, false, 4, L"abcd", L"abc", 0x1},
        {0, false, 4, L"abc", L"abc", 0},
        {0, false, 1, L"a", L"", 0x1},
    };
    for (const auto & c : cases) {
        wchar_t out[32];
        uint32_t bits = 0xDEAD;
        // Any bit at all makes the result 138.
        EXPECT_EQ(GmChatTextSanitize(out, c.in, c.size, c.territory, c.unrestricted, &bits), c.bits ? 138u : 0u);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(std::wstring(out), std::wstring(c.out));
    }
}

// One sample per character class 1..16 (class 11, the ideographs, is tested separately).
TEST(GmChatText, TerritoryMasks) {
    // The index is the character class; 0 is no class, and 11 stays empty because the ideographs
    // have their own loop below.
    const wchar_t samples[17] = {0,      L'a',   0xE9,   0x3B1,  0x2020, 0x2122, 0x3001, 0x3042, 0x30A2,
                                 0x3105, 0x3131, 0,      0xAC00, 0xF900, 0xFF21, 0xFF70, 0xFFE0};
    // Bit n admits class n. Territory 0 has 0x1E, bits 1 to 4, and so refuses Hangul, class 12;
    // territory 1 has 0x17C76 with bit 12 set and accepts it.
    const uint32_t classMasks[9] = {0x1E, 0x17C76, 0x1E, 0x16A76, 0x1E9FE, 0x16856, 0x16856, 0xFFFFFFFF, 0x1E};
    const uint8_t cjkMasks[9] = {0, 0x3, 0, 0x10, 0xC, 0xC0, 0xC0, 0xFF, 0};
    for (uint32_t territory = 0; territory < 9; ++territory) {
        for (int cls = 1; cls <= 16; ++cls) {
            if (cls == 11)
                continue;
            // A sample in the wrong class would be held against the wrong mask bit, so the test
            // stops here.
            ASSERT_EQ(CharGetClass(samples[cls]), cls);
            const wchar_t in[] = {samples[cls], 0};
            wchar_t out[2];
            uint32_t bits;
            GmChatTextSanitize(out, in, 2, territory, false, &bits);
            const bool allowed = (classMasks[territory] >> cls) & 1;
            EXPECT_EQ(out[0], allowed ? samples[cls] : L'#') << territory << " class " << cls;
        }
        // A step of 97 samples the whole range without trying each ideograph.
        for (wchar_t ch = CHAR_CJK_FIRST; ch <= CHAR_CJK_LAST; ch = wchar_t(ch + 97)) {
            const wchar_t in[] = {ch, 0};
            wchar_t out[2];
            uint32_t bits;
            GmChatTextSanitize(out, in, 2, territory, false, &bits);
            // An ideograph must pass twice: bit 11 of the class mask must be set, and its own CJK
            // class must share a bit with the territory's CJK mask. Territory 0 lacks bit 11 and
            // refuses them all.
            const bool allowed = ((classMasks[territory] >> 11) & 1) && (CharGetCjkClass(ch) & cjkMasks[territory]);
            ASSERT_EQ(out[0], allowed ? ch : L'#') << territory << " ideograph " << int(ch);
        }
    }
}

// Random UTF-16 (unpaired surrogates included) into small buffers: nothing is written past them.
TEST(GmName, RandomTextStaysInsideTheBuffers) {
    // The seed is fixed, so a failing round comes back on the next run.
    const uint32_t seed = 35106;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const wchar_t GUARD = 0xBEEF;
    for (int round = 0; round < 6000; ++round) {
        std::wstring text;
        const int length = int(rng() % 48);
        for (int i = 0; i < length; ++i) {
            // A quarter of the units are 0x20 to 0x7F, a quarter are surrogates, and half are
            // anything from 1 to 0xFFFF. Zero is left out because it would end the text early.
            const uint32_t pick = rng() % 4;
            wchar_t ch = pick == 0 ? wchar_t(0x20 + rng() % 0x60)
                       : pick == 1 ? wchar_t(0xD800 + rng() % 0x800)
                       : wchar_t(1 + rng() % 0xFFFF);
            text += ch;
        }
        // Sizes run from 2 to 40 while texts reach 47 units, so many texts do not fit. Size 1 is
        // left out because the character name check asserts on it.
        const uint32_t size = 2 + rng() % 39;
        const uint32_t pick = rng();
        std::vector<wchar_t> buffer(size + 4, GUARD);
        uint32_t errors, remaining;
        // One random number supplies the call and its arguments. With 35, 35 % 3 = 2 picks the
        // chat text, 35 / 3 % 10 = 1 is the territory, and 35 & 8 = 0 leaves it restricted. Rule
        // sets stay within 0 to 4, since a check asserts on 5.
        switch (pick % 3) {
        case 0: RunCheck(Kind(pick / 3 % 3), buffer.data(), text.c_str(), size, pick / 9 % 5, &errors, &remaining); break;
        case 1: GmEmailIsValid(buffer.data(), text.c_str(), size, pick / 3 % 8); break;
        case 2: GmChatTextSanitize(buffer.data(), text.c_str(), size, pick / 3 % 10, pick & 8, &errors); break;
        }
        // The functions are told of size units only, so the four guard units behind them must be
        // untouched.
        for (uint32_t i = size; i < size + 4; ++i)
            ASSERT_EQ(buffer[i], GUARD) << "round " << round << " call " << pick % 3;
    }
}

// Each call breaks one precondition: an echo with room for the terminator alone, a rule set past
// the last, and an echo of size 0. The limit getters answer zeros for rule set 5, but a check must
// assert.
TEST(GmName, MisuseAsserts) {
    wchar_t echo[4];
    uint32_t errors, remaining;
    EXPECT_ASSERTS(GmNameCheckCharacterName(echo, L"Ab", 1, 2, &errors, &remaining));
    EXPECT_ASSERTS(GmNameCheckGuildName(echo, L"Ab", 4, 5, &errors, &remaining));
    EXPECT_ASSERTS(GmEmailIsValid(echo, L"a", 0, 0));
}

} // namespace
