// Code-page conversions and bounded formatting of the OS string layer.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr uint32_t OS_CP_ACP  = 0;
constexpr uint32_t OS_CP_UTF8 = 65001;

// Each writes a terminated string and returns its length without the terminator;
// text that does not fit is cut (size - 1 characters are kept).
int OsWideToMultiByte(char dst[], const wchar_t src[], int dstSize, uint32_t codePage);
int OsMultiByteToWide(wchar_t dst[], const char src[], int dstChars, uint32_t codePage);
int OsToWide(wchar_t dst[], const char src[], int dstChars);
int OsToAnsi(char dst[], const wchar_t src[], int dstSize);

// The run-time's bounded formatters (C99 results: the length the full text needs).
int OsVsnprintfA(char buffer[], size_t size, const char format[], va_list args);
int OsVsnprintfW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args);

// Largest percent-encoded size of an 8-bit string, with its terminator.
inline size_t UrlEncodeBufferSize(const char text[]) {
    size_t len = 0;
    while (text[len])
        ++len;
    return 3 * len + 1;
}
