// String operations on 8-bit (A) and UTF-16 (W) zero-terminated text.
// Sizes count the terminator (bytes for A, characters for W); a maximum of
// STR_UNLIMITED (or -1) means no limit. UTF-16 text is taken unit by unit.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr size_t STR_UNLIMITED = size_t(-1);

size_t StrLenA(const char text[]);
size_t StrLenW(const wchar_t text[]);
// Bytes including the terminator.
size_t StrSizeA(const char text[]);
size_t StrSizeW(const wchar_t text[]);

// First position of ch among the first maximum characters (the terminator included), or null.
const char *    StrChrA(const char text[], char ch, size_t maximum = STR_UNLIMITED);
const wchar_t * StrChrW(const wchar_t text[], wchar_t ch, size_t maximum = STR_UNLIMITED);
// Last position of ch before the terminator, or null.
const char *    StrChrReverseA(const char text[], char ch);
const wchar_t * StrChrReverseW(const wchar_t text[], wchar_t ch);

// 0 when equal up to maximum or a common terminator, else -1 or 1.
// A compares bytes as signed values (0x80-0xFF sort below 0x00-0x7F); W compares unsigned units.
int StrCmpA(const char a[], const char b[], size_t maximum = STR_UNLIMITED);
int StrCmpW(const wchar_t a[], const wchar_t b[], size_t maximum = STR_UNLIMITED);
// The same with A-Z folded to a-z.
int StrCmpIA(const char a[], const char b[], size_t maximum = STR_UNLIMITED);
int StrCmpIW(const wchar_t a[], const wchar_t b[], size_t maximum = STR_UNLIMITED);

// Copy at most size - 1 characters and terminate; size 0 writes nothing.
void   StrCopyA(char dst[], const char src[], size_t size);
void   StrCopyW(wchar_t dst[], const wchar_t src[], size_t size);
size_t StrCopyCountW(wchar_t dst[], const wchar_t src[], size_t size);
void   StrCopyLowerW(wchar_t dst[], const wchar_t src[], size_t size);
// Folds A-Z to a-z in place, up to the terminator or maximum - 1 characters.
void   StrLowerW(wchar_t text[], size_t maximum = STR_UNLIMITED);
// Appends within a buffer of size characters, always terminated; returns the terminator's position.
char *    StrCatA(char dst[], const char src[], size_t size);
wchar_t * StrCatW(wchar_t dst[], const wchar_t src[], size_t size);
// Heap copies (free with FREE); null for null.
char *    StrDupA(const char text[]);
wchar_t * StrDupW(const wchar_t text[]);

// First occurrence of pattern, or null; an empty pattern matches at the start.
const char *    StrStrA(const char text[], const char pattern[]);
const wchar_t * StrStrW(const wchar_t text[], const wchar_t pattern[]);
const char *    StrStrIA(const char text[], const char pattern[]);
const wchar_t * StrStrIW(const wchar_t text[], const wchar_t pattern[]);

// "0123456789ABCDEF"[value & 15].
char    StrHexDigit(unsigned value);
// A-Z and the Latin-1 capitals U+00C0-U+00D6 and U+00D9-U+00DD to lower case; U+00D8 and U+00DE stay.
wchar_t StrCharToLower(wchar_t ch);

// Hashes of in-memory tables. A sign-extends bytes; IW hashes as if a-z were A-Z.
uint32_t StrHashA(const char text[], size_t maximum = STR_UNLIMITED);
uint32_t StrHashW(const wchar_t text[], size_t maximum = STR_UNLIMITED);
uint32_t StrHashIW(const wchar_t text[], size_t maximum = STR_UNLIMITED);

// Bounded formatting: never fails or overruns. A text that does not fit (or fills the buffer
// exactly) is cut to size - 1 characters; the result is the length written; size 0 writes nothing.
// Text arguments: %ls is UTF-16 text in both kinds of format; 8-bit text is %s in 8-bit formats
// and %hs in UTF-16 ones (MinGW's C99 stdio reads a plain %s there as 8-bit too). Text of the other
// width passes the C locale, which ends an argument at the first character it cannot map.
size_t StrPrintfA(char buffer[], size_t size, const char format[], ...) __attribute__((format(gnu_printf, 3, 4)));
size_t StrPrintfW(wchar_t buffer[], size_t size, const wchar_t format[], ...);
size_t StrPrintfVA(char buffer[], size_t size, const char format[], va_list args) __attribute__((format(gnu_printf, 3, 0)));
size_t StrPrintfVW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args);

// The run-time's conversions (base 0: decimal, 0 octal, 0x hexadecimal); end tells how far the number went.
int32_t  StrToIntA(const char text[], const char ** end = nullptr, int base = 10);
int32_t  StrToIntW(const wchar_t text[], const wchar_t ** end = nullptr, int base = 10);
uint32_t StrToUnsignedA(const char text[], const char ** end = nullptr, int base = 10);
uint32_t StrToUnsignedW(const wchar_t text[], const wchar_t ** end = nullptr, int base = 10);
float    StrToFloatW(const wchar_t text[], const wchar_t ** end = nullptr);

// Next token of *text into buffer (size characters, always terminated when size > 0): separators
// are skipped; when the double quote is a separator, a token that starts with one runs to the next.
// *text moves past the token. False when no token was found.
bool StrTokenW(const wchar_t ** text, wchar_t buffer[], size_t size, const wchar_t separators[]);

// UTF-8 of UTF-16 units (one to three bytes each, no surrogate pairs). Whole characters only,
// terminated when size > 0; the results count what was written without the terminator.
size_t StrWideToUtf8(char buffer[], const wchar_t text[], size_t size);
size_t StrUtf8ToWide(wchar_t buffer[], const char text[], size_t size);
// Bytes of text's UTF-8 form including the terminator.
size_t StrUtf8Size(const wchar_t text[]);
