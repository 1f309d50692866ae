// Classes of UTF-16 characters: script ranges, letters allowed in names, ideograph flags and
// ASCII case.
#pragma once
#include <cstdint>

// The number of the script range that holds ch (0 control characters ... 16 full-width
// symbols), or -1.
int  CharGetClass(wchar_t ch);
// Letters of names: A-Z, a-z, U+00C0-017F (the whole block), Greek and Cyrillic, Hangul, Bopomofo,
// kana, ideographs and the full-width Latin letters.
bool CharIsLetter(wchar_t ch);

// Flags of an ideograph U+4E00-U+9FA5 by the East Asian character sets that hold it, 0 outside.
// Bits 0-1: GB 2312 level 1 or 2; bits 2-3: JIS X 0208 level 1 or 2; bit 4: KS X 1001; bit 6:
// Big5; bit 7: none of these sets.
enum : uint8_t {
    CHAR_CJK_GB2312_1  = 0x01,
    CHAR_CJK_GB2312_2  = 0x02,
    CHAR_CJK_JIS0208_1 = 0x04,
    CHAR_CJK_JIS0208_2 = 0x08,
    CHAR_CJK_KSX1001   = 0x10,
    CHAR_CJK_BIG5      = 0x40,
    CHAR_CJK_RARE      = 0x80,
};
constexpr wchar_t CHAR_CJK_FIRST = 0x4E00;
constexpr wchar_t CHAR_CJK_LAST  = 0x9FA5;
uint8_t CharGetCjkClass(wchar_t ch);

inline wchar_t CharToUpperAscii(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') ? wchar_t(ch - 0x20) : ch;
}

inline wchar_t CharToLowerAscii(wchar_t ch) {
    return (ch >= L'A' && ch <= L'Z') ? wchar_t(ch + 0x20) : ch;
}
