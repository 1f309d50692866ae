/*
 * Checks character names, guild names and guild tags against five rule sets, and tidies names
 * before use. Check drives the three checks: it classifies each character, asks AllowedBefore
 * which classes may stand in front of it, and builds the echo, the error bits and the remaining
 * length. The getters read the same tables, so the flags and limits they report for valid rule
 * sets are the ones Check applies. GmNameNormalize works alone and rewrites its text in place.
 */
#include "Text/GmName.h"

#include "Base/rtl/CharClass.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace IGmName {

// Character classes of the checks; START stands for the beginning of a guild tag.
constexpr uint32_t OTHER = 0x1, SPACE = 0x2, LOWER = 0x4, UPPER = 0x8, DIGIT = 0x10, HANGUL = 0x20,
                   IDEO = 0x40, KANA = 0x80, DOT = 0x100, PROLONG = 0x200, START = 0x400, ANY = 0x7FF;

enum class Kind { CharacterName, GuildName, GuildTag };

struct Limits {
    uint32_t min;
    uint32_t max;
};

// Check tests only the three bits named in the header. 0x77 has all three; 0x3B only forbids
// digits; 0x17 only requires the script.
constexpr uint32_t kNameFlags[GM_NAME_RULE_SETS] = {0x77, 0x77, 0x3B, 0x77, 0x17};
constexpr uint32_t kTagFlags = 0x73;
// Limits for names count width, not characters: in sets 0, 1 and 3 a wide character counts as two,
// so 4 to 16 means two to eight ideographs.
constexpr Limits kCharacterLimits[GM_NAME_RULE_SETS] = {{4, 16}, {3, 16}, {3, 19}, {4, 16}, {3, 19}};
constexpr Limits kGuildLimits[GM_NAME_RULE_SETS] = {{4, 16}, {3, 16}, {3, 31}, {4, 16}, {3, 31}};
// Tags count every character as one, whatever its class.
constexpr Limits kTagLimits = {2, 4};
// The CJK class bit an ideograph needs in each rule set (0: ideographs are not part of the set).
constexpr uint8_t kIdeographBit[GM_NAME_RULE_SETS] = {CHAR_CJK_BIG5, CHAR_CJK_KSX1001, 0, CHAR_CJK_JIS0208_1, 0};
// The classes that count as the script of each rule set.
constexpr uint32_t kScript[GM_NAME_RULE_SETS] = {IDEO, IDEO, 0, IDEO | KANA, HANGUL};

// These lists hold rule set numbers; kNameSets below picks one list per territory.
constexpr uint32_t kNameSets0[] = {2};
constexpr uint32_t kNameSets1[] = {4, 2};
constexpr uint32_t kNameSets3[] = {1, 2};
constexpr uint32_t kNameSets4[] = {3, 2};
constexpr uint32_t kNameSets5[] = {0, 2};
constexpr uint32_t kTagSets[] = {2, 4, 2, 1, 3, 0, 0};

struct SetList {
    const uint32_t * sets;
    uint32_t count;
};
constexpr SetList kNameSets[] = {{kNameSets0, 1}, {kNameSets1, 2}, {kNameSets0, 1}, {kNameSets3, 2},
                                 {kNameSets4, 2}, {kNameSets5, 2}, {kNameSets5, 2}};

uint32_t Classify(wchar_t ch, uint32_t ruleSet) {
    if (ch == L' ')
        return SPACE;
    if (ch >= L'a' && ch <= L'z')
        return LOWER;
    if (ch >= L'A' && ch <= L'Z')
        return UPPER;
    if (ch >= L'0' && ch <= L'9')
        return DIGIT;
    if (ch >= 0xAC00 && ch <= 0xD7A3)
        return HANGUL;
    // The dot and the prolonged sound mark lie inside the katakana range tested below, so they
    // must be recognised first.
    if (ch == 0x30FB)
        return DOT;
    if (ch == 0x30FC)
        return PROLONG;
    if ((ch >= 0x3041 && ch <= 0x3094) || (ch >= 0x30A1 && ch <= 0x30FC))
        return KANA;
    // The same ideograph can be valid in one set and OTHER in another. Sets 2 and 4 have no bit
    // here, so there it is always OTHER.
    if (CharGetCjkClass(ch) & kIdeographBit[ruleSet])
        return IDEO;
    return OTHER;
}

// The classes that may precede a character of class `cls`; 0 when the class is invalid in the set.
uint32_t AllowedBefore(uint32_t cls, uint32_t ruleSet, bool tag) {
    switch (cls) {
    case SPACE:
        // Leaving out SPACE refuses double blanks, and leading ones too, because a name starts as
        // if a blank came before it.
        return (ruleSet == 2 || ruleSet == 4) ? ANY & ~SPACE : 0;
    case UPPER:
        // In names a capital may only begin a word: in "McDonald" the "D" follows a lower-case
        // letter and is refused.
        if (!tag)
            return START | SPACE;
        switch (ruleSet) {
        case 2: return START | SPACE | LOWER | UPPER;
        case 4: return START | SPACE | LOWER | UPPER | HANGUL;
        case 3: return START | SPACE | LOWER | UPPER | IDEO | KANA;
        default: return START | SPACE | LOWER | UPPER | IDEO;
        }
    case LOWER:
        // SPACE is missing from all of these, so a word in a name cannot begin in lower case:
        // "bob" echoes as "#ob". A tag starts from START instead, and "bob" passes.
        switch (ruleSet) {
        case 2: return START | LOWER | UPPER;
        case 4: return START | LOWER | UPPER | DIGIT | HANGUL;
        case 3: return START | LOWER | UPPER | IDEO | KANA;
        default: return START | LOWER | UPPER | IDEO;
        }
    case DIGIT:
    case HANGUL:
        return ruleSet == 4 ? ANY : 0;
    case IDEO:
        return ANY;  // only sets with an ideograph bit classify ideographs as such
    case KANA:
        return ruleSet == 3 ? ANY : 0;
    case DOT:
        // The dot must follow a real character, so it cannot come first, after a blank or after
        // another dot. Check handles a dot at the end.
        return ruleSet == 3 ? LOWER | UPPER | DIGIT | HANGUL | IDEO | KANA : 0;
    case PROLONG:
        return ruleSet == 3 ? IDEO | KANA : 0;
    default:
        return 0;
    }
}

bool IsWide(uint32_t cls, uint32_t ruleSet) {
    if (ruleSet == 0 || ruleSet == 1)
        return cls == IDEO;
    if (ruleSet == 3)
        return (cls & (IDEO | KANA | DOT | PROLONG)) != 0;
    return false;
}

// Reads the whole text even when the echo buffer is full, so that the length and the classes seen
// cover all of it. The echo always ends up terminated.
void Check(Kind kind, wchar_t echo[], const wchar_t text[], uint32_t echoSize, uint32_t ruleSet,
           uint32_t * errors, uint32_t * remaining) {
    ASSERT(echo && text && errors && remaining);
    ASSERT(echoSize >= 2);
    ASSERT(ruleSet < GM_NAME_RULE_SETS);
    const bool tag = kind == Kind::GuildTag;
    const Limits limits = tag ? kTagLimits
                              : (kind == Kind::GuildName ? kGuildLimits : kCharacterLimits)[ruleSet];
    const uint32_t flags = tag ? kTagFlags : kNameFlags[ruleSet];

    // A name begins as if after a blank, which makes its first character the start of a word.
    uint32_t previous = tag ? START : SPACE;
    uint32_t seen = 0;
    uint32_t length = 0;
    bool bad = false;
    uint32_t count = 0;
    for (; text[count]; ++count) {
        const uint32_t cls = Classify(text[count], ruleSet);
        const uint32_t allowed = AllowedBefore(cls, ruleSet, tag);
        // A zero mask means the class is invalid in this set; a mask without the previous class
        // means the character is in the wrong place. In set 0 the digit in "Ab1" has a zero mask,
        // so it becomes "#" and raises the digit bit, not the bad character bit.
        const bool refused = !(allowed & previous);
        // Digits and spaces have error bits of their own; anything else refused is a bad character.
        if (refused && (allowed || !(cls & (DIGIT | SPACE))))
            bad = true;
        if (count < echoSize - 1)
            echo[count] = refused ? L'#' : text[count];
        length += (!tag && IsWide(cls, ruleSet)) ? 2 : 1;
        seen |= cls;
        // A refused character still counts as the predecessor: in "A*b" the "b" follows OTHER and
        // is refused too, giving "A##".
        previous = cls;
    }
    const uint32_t echoed = std::min(count, echoSize - 1);
    echo[echoed] = 0;

    uint32_t result = 0;
    if (length < limits.min)
        result |= GM_NAME_TOO_SHORT;
    // Text that the echo cannot hold is too long even when it is within the limit.
    if (length > limits.max || count > echoed)
        result |= GM_NAME_TOO_LONG;
    // Empty text also gets the too-short bit above, as every minimum is at least 2.
    if (!count)
        result |= ruleSet == 2 ? GM_NAME_NO_SPACE : GM_NAME_NO_SCRIPT;
    if (bad || (seen & OTHER))
        result |= GM_NAME_BAD_CHAR;
    // Only names of set 4 may hold digits; kTagFlags forbids them in its tags.
    const bool digitsForbidden = ruleSet != 4 || (flags & GM_NAME_FLAG_NO_DIGITS);
    // Likewise only names of sets 2 and 4 may hold blanks.
    const bool spacesForbidden = (ruleSet != 2 && ruleSet != 4) || (flags & GM_NAME_FLAG_NO_SPACES);
    if ((seen & DIGIT) && digitsForbidden)
        result |= GM_NAME_DIGIT;
    if ((seen & SPACE) && spacesForbidden)
        result |= GM_NAME_SPACE;
    // The loop looks only backwards, so a blank or dot with nothing after it is caught here. The
    // last character is marked only if it reached the echo.
    if (count && (previous == SPACE || (ruleSet == 3 && previous == DOT))) {
        if (count <= echoed)
            echo[count - 1] = L'#';
        result |= GM_NAME_BAD_CHAR;
    }
    // Names of set 2 need at least two words; tags are exempt because their flags forbid blanks.
    if (ruleSet == 2 && !(flags & GM_NAME_FLAG_NO_SPACES) && !(seen & SPACE))
        result |= GM_NAME_NO_SPACE;
    if ((flags & GM_NAME_FLAG_NEEDS_SCRIPT) && !(seen & kScript[ruleSet]))
        result |= GM_NAME_NO_SCRIPT;

    // Widths are added up again to find where the limit is passed, and everything from there on is
    // marked. In set 0, nine ideographs have width 18 against 16, so only the ninth becomes "#".
    if (result & GM_NAME_TOO_LONG) {
        uint32_t width = 0;
        for (uint32_t i = 0; i < echoed; ++i) {
            width += (!tag && IsWide(Classify(text[i], ruleSet), ruleSet)) ? 2 : 1;
            if (width > limits.max)
                echo[i] = L'#';
        }
    }
    *errors = result;
    *remaining = length >= limits.max ? 0 : limits.max - length;
}

const wchar_t kWhiteSpace[] = L"\t\n\v\f\r ";

bool IsWhite(wchar_t ch) {
    // wcschr also finds the terminator, so a zero character has to be excluded first.
    return ch && std::wcschr(kWhiteSpace, ch) != nullptr;
}

} // namespace IGmName

void GmNameCheckCharacterName(wchar_t echo[], const wchar_t text[], uint32_t echoSize, uint32_t ruleSet,
                              uint32_t * errors, uint32_t * remaining) {
    IGmName::Check(IGmName::Kind::CharacterName, echo, text, echoSize, ruleSet, errors, remaining);
}

void GmNameCheckGuildName(wchar_t echo[], const wchar_t text[], uint32_t echoSize, uint32_t ruleSet,
                          uint32_t * errors, uint32_t * remaining) {
    IGmName::Check(IGmName::Kind::GuildName, echo, text, echoSize, ruleSet, errors, remaining);
}

void GmNameCheckGuildTag(wchar_t echo[], const wchar_t text[], uint32_t echoSize, uint32_t ruleSet,
                         uint32_t * errors, uint32_t * remaining) {
    IGmName::Check(IGmName::Kind::GuildTag, echo, text, echoSize, ruleSet, errors, remaining);
}

uint32_t GmNameGetCharacterNameFlags(uint32_t ruleSet) {
    return ruleSet < GM_NAME_RULE_SETS ? IGmName::kNameFlags[ruleSet] : 0;
}

uint32_t GmNameGetGuildNameFlags(uint32_t ruleSet) {
    // Guild names share the flags of character names; only the limits differ, with 31 instead of
    // 19 in sets 2 and 4.
    return GmNameGetCharacterNameFlags(ruleSet);
}

uint32_t GmNameGetGuildTagFlags(uint32_t) {
    return IGmName::kTagFlags;
}

namespace IGmName {

void GetLimits(const Limits & limits, uint32_t ruleSet, uint32_t * minLength, uint32_t * maxLength) {
    const bool known = ruleSet < GM_NAME_RULE_SETS;
    *minLength = known ? limits.min : 0;
    *maxLength = known ? limits.max : 0;
}

} // namespace IGmName

void GmNameGetCharacterNameLimits(uint32_t ruleSet, uint32_t * minLength, uint32_t * maxLength) {
    // The index is clamped so the table read stays in bounds, while GetLimits receives the
    // original number and reports 0, 0 for an unknown set.
    IGmName::GetLimits(IGmName::kCharacterLimits[std::min(ruleSet, 4u)], ruleSet, minLength, maxLength);
}

void GmNameGetGuildNameLimits(uint32_t ruleSet, uint32_t * minLength, uint32_t * maxLength) {
    IGmName::GetLimits(IGmName::kGuildLimits[std::min(ruleSet, 4u)], ruleSet, minLength, maxLength);
}

void GmNameGetGuildTagLimits(uint32_t ruleSet, uint32_t * minLength, uint32_t * maxLength) {
    IGmName::GetLimits(IGmName::kTagLimits, ruleSet, minLength, maxLength);
}

const uint32_t * GmNameGetNameRuleSets(uint32_t territory, uint32_t * count) {
    // An unknown territory gets the list of territory 0. The result points into a constant table,
    // so the caller must not free it; territory 3 yields sets 1 and 2.
    const IGmName::SetList & list = IGmName::kNameSets[territory < std::size(IGmName::kNameSets) ? territory : 0];
    *count = list.count;
    return list.sets;
}

const uint32_t * GmNameGetGuildNameRuleSets(uint32_t territory, uint32_t * count) {
    return GmNameGetNameRuleSets(territory, count);
}

const uint32_t * GmNameGetGuildTagRuleSets(uint32_t territory, uint32_t * count) {
    *count = 1;
    // Points at a single element of the table, which serves as a list of one.
    return &IGmName::kTagSets[territory < std::size(IGmName::kTagSets) ? territory : 0];
}

// Writing in place works because the output never overtakes the input: the one blank written for a
// gap replaces at least one white character already read.
uint32_t GmNameNormalize(wchar_t text[]) {
    ASSERT(text);
    uint32_t out = 0;
    bool gap = false;
    for (const wchar_t * in = text; *in; ++in) {
        if (IGmName::IsWhite(*in)) {
            // White space is only remembered here, and the blank is written when another character
            // follows. Leading white space never sets the gap and trailing white space never gets
            // its blank, so "  jOHN   doe " becomes "John Doe".
            gap = out != 0;
            continue;
        }
        if (gap)
            text[out++] = L' ';
        const bool wordStart = out == 0 || gap;
        gap = false;
        text[out++] = wordStart ? CharToUpperAscii(*in) : CharToLowerAscii(*in);
    }
    text[out] = 0;
    // The text has been rewritten even when the result is malformed.
    return out < 2 ? GM_RESULT_MALFORMED : GM_RESULT_OK;
}
