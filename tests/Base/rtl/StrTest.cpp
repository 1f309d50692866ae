/*
 * Pins down the basic string functions in their 8-bit and 16-bit forms: length, comparison,
 * bounded copy and append, duplication, search, lowering and hashing. Buffer sizes include the
 * terminator, and a maximum of 0 means that nothing is read or written. Most cases sit on a
 * boundary, such as a full buffer, a limit just short of the match or the first character outside
 * a folded range.
 */
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <cwchar>

TEST(Str, LengthsAndSizes) {
    EXPECT_EQ(StrLenA(""), 0u);
    EXPECT_EQ(StrLenA("abc"), 3u);
    EXPECT_EQ(StrLenW(L"abcd"), 4u);
    EXPECT_EQ(StrSizeA("abc"), 4u);
    // StrSize counts bytes including the terminator: (3 + 1) units of 2 bytes make 8.
    EXPECT_EQ(StrSizeW(L"abc"), 8u);
    EXPECT_EQ(StrSizeW(L""), 2u);
    EXPECT_ASSERTS(StrLenA(nullptr));
}

TEST(Str, CompareSignedBytesAndUnsignedUnits) {
    // The fields same and folded hold the exact results, -1, 0 or 1, of the case-sensitive and the
    // case-ignoring comparison.
    struct Case { const char * a; const char * b; size_t maximum; int same; int folded; };
    const Case cases[] = {
        {"abc", "abc", STR_UNLIMITED, 0, 0},
        {"abc", "abd", STR_UNLIMITED, -1, -1},
        {"abd", "abc", STR_UNLIMITED, 1, 1},
        {"ab", "abc", STR_UNLIMITED, -1, -1},
        {"abcX", "abcY", 3, 0, 0},
        {"x", "y", 0, 0, 0},
        {"ABC", "abc", STR_UNLIMITED, -1, 0},
        {"\x80", "a", STR_UNLIMITED, -1, -1},  // bytes are signed
        {"\xff", "", STR_UNLIMITED, -1, -1},
        {"[", "A", STR_UNLIMITED, 1, -1},       // folding goes to lower case: '[' < 'a'
    };
    for (const Case & c : cases) {
        EXPECT_EQ(StrCmpA(c.a, c.b, c.maximum), c.same) << c.a << " " << c.b;
        EXPECT_EQ(StrCmpIA(c.a, c.b, c.maximum), c.folded) << c.a << " " << c.b;
    }
    // As a unit 0x80 is 128 and sorts after 'a' (97), whereas the same value as a byte is -128 and
    // sorts before it.
    EXPECT_EQ(StrCmpW(L"\x80", L"a"), 1);  // units are unsigned
    EXPECT_EQ(StrCmpW(L"\xffff", L"\x7fff"), 1);
    EXPECT_EQ(StrCmpIW(L"Hello", L"hELLO"), 0);
    EXPECT_EQ(StrCmpIW(L"\xc0", L"\xe0"), -1);  // folding is ASCII only
    EXPECT_EQ(StrCmpW(L"abc", L"abd", 2), 0);
    EXPECT_EQ(StrCmpW(L"abc", L"abd", size_t(-1)), -1);
}

TEST(Str, CopyAlwaysTerminates) {
    char a[4];
    std::memset(a, '#', sizeof(a));
    // Size 0 leaves no room even for the terminator, so the buffer stays untouched; size 1 writes
    // the terminator alone.
    StrCopyA(a, "xyz", 0);
    EXPECT_EQ(a[0], '#');
    StrCopyA(a, "xyz", 1);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], '#');
    StrCopyA(a, "hello", 4);
    EXPECT_STREQ(a, "hel");

    wchar_t w[5];
    EXPECT_EQ(StrCopyCountW(w, L"hello", 5), 4u);
    EXPECT_STREQ(w, L"hell");
    EXPECT_EQ(StrCopyCountW(w, L"hi", 5), 2u);
    EXPECT_STREQ(w, L"hi");
    StrCopyW(w, L"abcdef", 3);
    EXPECT_STREQ(w, L"ab");
    // Five places hold four characters and the terminator, so 'Z' and '[' are dropped. 0xC0 stays
    // as it is because only ASCII letters are lowered here.
    StrCopyLowerW(w, L"AbC\xc0Z[", 5);
    EXPECT_STREQ(w, L"abc\xc0");

    wchar_t text[] = L"ABCDEF";
    StrLowerW(text, 3);  // maximum - 1 characters
    EXPECT_STREQ(text, L"abCDEF");
    StrLowerW(text, 0);
    EXPECT_STREQ(text, L"abCDEF");
    StrLowerW(text);
    EXPECT_STREQ(text, L"abcdef");
}

TEST(Str, AppendWithinTheBuffer) {
    char a[6] = "ab";
    // Six bytes hold five characters, so 'f' is cut. The result points at the new terminator, and
    // appending to a full buffer returns that same place.
    char * end = StrCatA(a, "cdef", sizeof(a));
    EXPECT_STREQ(a, "abcde");
    EXPECT_EQ(end, a + 5);
    EXPECT_EQ(StrCatA(a, "x", sizeof(a)), a + 5);
    EXPECT_STREQ(a, "abcde");

    wchar_t w[8] = L"x";
    EXPECT_EQ(StrCatW(w, L"yz", 8), w + 3);
    EXPECT_STREQ(w, L"xyz");
    EXPECT_EQ(StrCatW(w, L"", 8), w + 3);

    char full[3] = {'a', 'b', 'c'};  // no terminator inside the buffer
    // Without a terminator in the buffer the last byte is given up for one: 'c' is lost and
    // nothing of "d" is added.
    EXPECT_EQ(StrCatA(full, "d", sizeof(full)), full + 2);
    EXPECT_STREQ(full, "ab");
}

TEST(Str, DuplicatesOnTheHeap) {
    char * a = StrDupA("copy");
    EXPECT_STREQ(a, "copy");
    // Four characters and the terminator need 5 bytes, and the heap block may be larger. The
    // caller owns the copy and releases it with FREE.
    EXPECT_GE(MemSize(a), 5u);
    FREE(a);
    wchar_t * w = StrDupW(L"wide \x20ac");
    EXPECT_STREQ(w, L"wide \x20ac");
    FREE(w);
    EXPECT_EQ(StrDupW(nullptr), nullptr);
    EXPECT_EQ(StrDupA(nullptr), nullptr);
}

TEST(Str, Search) {
    const char * text = "abcabc";
    EXPECT_EQ(StrChrA(text, 'c'), text + 2);
    // A maximum of 2 covers indexes 0 and 1 only, and the 'c' is at index 2.
    EXPECT_EQ(StrChrA(text, 'c', 2), nullptr);
    EXPECT_EQ(StrChrA(text, 'c', 3), text + 2);
    EXPECT_EQ(StrChrA(text, 0), text + 6);  // the terminator counts
    EXPECT_EQ(StrChrA(text, 0, 6), nullptr);
    EXPECT_EQ(StrChrA(text, 'x'), nullptr);
    EXPECT_EQ(StrChrReverseA(text, 'b'), text + 4);
    // Unlike the forward search, the reverse one does not find the terminator.
    EXPECT_EQ(StrChrReverseA(text, 0), nullptr);
    const wchar_t * wide = L"a\\b\\c";
    EXPECT_EQ(StrChrW(wide, L'\\'), wide + 1);
    EXPECT_EQ(StrChrReverseW(wide, L'\\'), wide + 3);
    EXPECT_EQ(StrChrReverseW(wide, L'/'), nullptr);

    EXPECT_EQ(StrStrA(text, ""), text);
    const char * empty = "";
    EXPECT_EQ(StrStrA(empty, ""), empty);
    EXPECT_EQ(StrStrA(text, "ca"), text + 2);
    EXPECT_EQ(StrStrA(text, "abcabcd"), nullptr);
    const char * overlap = "aab";
    // The first 'a' starts a match that fails at the second one, so the search has to resume at
    // index 1 and not after the characters already compared.
    EXPECT_EQ(StrStrA(overlap, "ab"), overlap + 1);
    const char * hello = "Hello World";
    EXPECT_EQ(StrStrIA(hello, "WORLD"), hello + 6);
    EXPECT_EQ(StrStrA(hello, "WORLD"), nullptr);
    const wchar_t * path = L"C:\\Data\\File.DAT";
    EXPECT_EQ(StrStrIW(path, L".dat"), path + 12);
    EXPECT_EQ(StrStrW(path, L".dat"), nullptr);
    EXPECT_EQ(StrStrW(path, L"Data"), path + 3);
}

TEST(Str, HexDigitAndLatin1Lowering) {
    EXPECT_EQ(StrHexDigit(0), '0');
    EXPECT_EQ(StrHexDigit(10), 'A');
    // Only the low four bits count: 0x1F gives 15, which is 'F'.
    EXPECT_EQ(StrHexDigit(0x1F), 'F');
    struct Case { wchar_t in, out; };
    // The pairs mark the edges of the lowered ranges: 0xC0, 0xD6, 0xD9 and 0xDD gain 0x20, while
    // 0xD7, 0xD8 and 0xDE stay. This reaches further than StrCmpIW, which folds ASCII only.
    const Case cases[] = {
        {L'@', L'@'}, {L'A', L'a'}, {L'Z', L'z'}, {L'[', L'['}, {L'a', L'a'},
        {0xBF, 0xBF}, {0xC0, 0xE0}, {0xD6, 0xF6}, {0xD7, 0xD7},
        {0xD8, 0xD8}, {0xD9, 0xF9}, {0xDD, 0xFD}, {0xDE, 0xDE}, {0xDF, 0xDF},
        {0x100, 0x100}, {0x410, 0x410},
    };
    for (const Case & c : cases)
        EXPECT_EQ(StrCharToLower(c.in), c.out) << std::hex << unsigned(c.in);
}

TEST(Str, Hashes) {
    EXPECT_EQ(StrHashA(""), 0x325D1EAEu);
    EXPECT_EQ(StrHashA("abc"), 0x34EA71C8u);
    EXPECT_EQ(StrHashW(L"abc"), 0x34EA71C8u);
    // The case-ignoring hash folds to upper case, so it equals the plain hash of "ABC" and not
    // that of "abc". The comparison functions fold the other way.
    EXPECT_EQ(StrHashIW(L"abc"), 0x34EA7428u);
    EXPECT_EQ(StrHashIW(L"ABC"), 0x34EA7428u);
    EXPECT_EQ(StrHashW(L"ABC"), 0x34EA7428u);
    EXPECT_EQ(StrHashA("abcdef", 3), StrHashA("abc"));
    EXPECT_EQ(StrHashIW(L"abcDEF", 3), StrHashIW(L"ABC"));
    // Expected values from a separate Python model of the algorithm: bytes enter sign-extended,
    // units unsigned, and only a-z fold.
    EXPECT_EQ(StrHashA("\x80\xe9z"), 0xF3F9D3C8u);
    EXPECT_EQ(StrHashW(L"\x80\xe9z"), 0xDFD3F1C8u);
    EXPECT_EQ(StrHashIW(L"\x20ac" L"KEY_name"), 0xE0FB3028u);
    EXPECT_EQ(StrHashW(L"\x20ac" L"KEY_name"), 0xE0F8F7E8u);
}
