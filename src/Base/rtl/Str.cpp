/*
 * Implements the narrow and wide string functions as thin wrappers over shared templates, with a
 * flag that selects case folding. The templates fold ASCII letters only; StrCharToLower stands
 * apart and also covers part of Latin-1. Buffer sizes count characters including the terminator,
 * and the copying functions cut text to fit and still terminate it. Searches return a pointer into
 * the given text, or null when nothing matches.
 */
#include "Base/rtl/Str.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

namespace IStr {

// Characters outside A to Z come back unchanged, so accented letters differ by case in every
// folding comparison and search here.
template <typename C> C FoldLower(C ch) {
    return (ch >= 'A' && ch <= 'Z') ? C(ch + 0x20) : ch;
}

// Character order of the comparisons: signed bytes, unsigned units.
inline int Order(char ch) { return static_cast<signed char>(ch); }
// Compares as 0 to 65535, whereas a char of 0x80 or more counts as negative and sorts even before
// the terminator: "a\xE9" comes before "a".
inline int Order(wchar_t ch) { return static_cast<uint16_t>(ch); }

template <typename C> size_t Len(const C text[]) {
    ASSERT(text);
    size_t len = 0;
    while (text[len])
        ++len;
    return len;
}

// The match is tested before the terminator, so searching for 0 finds the end of the text if it
// lies within maximum.
template <typename C> const C * Chr(const C text[], C ch, size_t maximum) {
    ASSERT(text);
    for (size_t i = 0; i < maximum; ++i) {
        if (text[i] == ch)
            return text + i;
        if (!text[i])
            break;
    }
    return nullptr;
}

// Stops at the terminator without testing it, so searching for 0 gives null, unlike Chr.
template <typename C> const C * ChrReverse(const C text[], C ch) {
    ASSERT(text);
    const C * found = nullptr;
    for (; *text; ++text) {
        if (*text == ch)
            found = text;
    }
    return found;
}

// Returns -1, 0 or 1 after at most maximum characters, so "abc" and "abd" are equal with a maximum
// of 2. Folding also affects the order: '_' (0x5F) comes after 'A' (0x41) but before its folded
// form 'a' (0x61).
template <typename C> int Cmp(const C a[], const C b[], size_t maximum, bool fold) {
    ASSERT(a && b);
    for (size_t i = 0; i < maximum; ++i) {
        C ca = fold ? FoldLower(a[i]) : a[i];
        C cb = fold ? FoldLower(b[i]) : b[i];
        if (ca != cb)
            return Order(ca) < Order(cb) ? -1 : 1;
        if (!ca)
            break;
    }
    return 0;
}

// Copies at most size - 1 characters, terminates, returns the count copied.
template <typename C> size_t Copy(C dst[], const C src[], size_t size, bool fold) {
    if (!size)
        return 0;
    ASSERT(dst && src);
    size_t i = 0;
    // The room is checked before src is read, so no more than size - 1 source characters are
    // touched. "hello" into a size of 4 gives "hel" and returns 3; a size of 1 writes just the
    // terminator.
    for (; i + 1 < size && src[i]; ++i)
        dst[i] = fold ? FoldLower(src[i]) : src[i];
    dst[i] = 0;
    return i;
}

// Returns the address of the resulting terminator, or dst itself when size is 0. With "abc" in a
// buffer of 8, appending "defghij" leaves 5 places, so 4 characters are copied and the result is
// dst + 7.
template <typename C> C * Cat(C dst[], const C src[], size_t size) {
    if (!size)
        return dst;
    ASSERT(dst && src);
    size_t len = 0;
    // Bounded by size, so an unterminated dst is not read past its buffer.
    while (len < size && dst[len])
        ++len;
    if (len == size) {
        // No terminator inside the buffer: cut what is there.
        dst[size - 1] = 0;
        return dst + size - 1;
    }
    return dst + len + Copy(dst + len, src, size - len, false);
}

template <typename C> C * Dup(const C text[]) {
    // Null passes through here because Len asserts on it.
    if (!text)
        return nullptr;
    size_t bytes = (Len(text) + 1) * sizeof(C);
    return static_cast<C *>(MEMDUP(text, bytes, 0));
}

// Tries every start position in turn, so the cost can reach the product of both lengths. An empty
// pattern matches at once, even in an empty text.
template <typename C> const C * Find(const C text[], const C pattern[], bool fold) {
    ASSERT(text && pattern);
    for (; ; ++text) {
        size_t i = 0;
        // The end of the text differs from any remaining pattern character, so the loop stops
        // there and never reads past it.
        while (pattern[i] && (fold ? FoldLower(text[i]) == FoldLower(pattern[i]) : text[i] == pattern[i]))
            ++i;
        if (!pattern[i])
            return text;
        if (!*text)
            return nullptr;
    }
}

} // namespace IStr

size_t StrLenA(const char text[]) { return IStr::Len(text); }
size_t StrLenW(const wchar_t text[]) { return IStr::Len(text); }
size_t StrSizeA(const char text[]) { return IStr::Len(text) + 1; }
// Bytes, not characters, with the terminator included: "ab" gives 6 here and 3 in StrSizeA.
size_t StrSizeW(const wchar_t text[]) { return 2 * (IStr::Len(text) + 1); }

const char * StrChrA(const char text[], char ch, size_t maximum) { return IStr::Chr(text, ch, maximum); }
const wchar_t * StrChrW(const wchar_t text[], wchar_t ch, size_t maximum) { return IStr::Chr(text, ch, maximum); }
const char * StrChrReverseA(const char text[], char ch) { return IStr::ChrReverse(text, ch); }
const wchar_t * StrChrReverseW(const wchar_t text[], wchar_t ch) { return IStr::ChrReverse(text, ch); }

int StrCmpA(const char a[], const char b[], size_t maximum) { return IStr::Cmp(a, b, maximum, false); }
int StrCmpW(const wchar_t a[], const wchar_t b[], size_t maximum) { return IStr::Cmp(a, b, maximum, false); }
int StrCmpIA(const char a[], const char b[], size_t maximum) { return IStr::Cmp(a, b, maximum, true); }
int StrCmpIW(const wchar_t a[], const wchar_t b[], size_t maximum) { return IStr::Cmp(a, b, maximum, true); }

void StrCopyA(char dst[], const char src[], size_t size) { IStr::Copy(dst, src, size, false); }
void StrCopyW(wchar_t dst[], const wchar_t src[], size_t size) { IStr::Copy(dst, src, size, false); }
// A result of size - 1 means the text either fitted exactly or was cut.
size_t StrCopyCountW(wchar_t dst[], const wchar_t src[], size_t size) { return IStr::Copy(dst, src, size, false); }
void StrCopyLowerW(wchar_t dst[], const wchar_t src[], size_t size) { IStr::Copy(dst, src, size, true); }

void StrLowerW(wchar_t text[], size_t maximum) {
    ASSERT(text);
    // The last of the maximum places is taken as the terminator's and left alone: with a maximum
    // of 4, "ABCD" becomes "abcD". A maximum of 0 changes nothing.
    for (size_t i = 0; i + 1 < maximum && text[i]; ++i)
        text[i] = IStr::FoldLower(text[i]);
}

char * StrCatA(char dst[], const char src[], size_t size) { return IStr::Cat(dst, src, size); }
wchar_t * StrCatW(wchar_t dst[], const wchar_t src[], size_t size) { return IStr::Cat(dst, src, size); }

char * StrDupA(const char text[]) { return IStr::Dup(text); }
wchar_t * StrDupW(const wchar_t text[]) { return IStr::Dup(text); }

const char * StrStrA(const char text[], const char pattern[]) { return IStr::Find(text, pattern, false); }
const wchar_t * StrStrW(const wchar_t text[], const wchar_t pattern[]) { return IStr::Find(text, pattern, false); }
const char * StrStrIA(const char text[], const char pattern[]) { return IStr::Find(text, pattern, true); }
const wchar_t * StrStrIW(const wchar_t text[], const wchar_t pattern[]) { return IStr::Find(text, pattern, true); }

char StrHexDigit(unsigned value) {
    // Only the low four bits count, so 0x1F gives 'F'.
    return "0123456789ABCDEF"[value & 15];
}

// Folds more than StrLowerW and StrCmpIW do: U+00C4 becomes U+00E4 here, while those leave it
// alone. Text folded one way should not be matched against text folded the other.
wchar_t StrCharToLower(wchar_t ch) {
    // The Latin-1 range skips the multiplication sign (U+00D7), and U+00D8 and U+00DE stay as
    // they are: text folded with this table must keep comparing and hashing the same way.
    if ((ch >= L'A' && ch <= L'Z') || (ch >= 0xC0 && ch <= 0xD6) || (ch >= 0xD9 && ch <= 0xDD))
        return wchar_t(ch + 0x20);
    return ch;
}
