// Code-page conversions, bounded formatting and the Windows 9x seam of the OS string layer.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct HINSTANCE__;
struct HWND__;
using OsModule = HINSTANCE__ *;
using OsWindow = HWND__ *;

constexpr uint32_t OS_CP_ACP  = 0;
constexpr uint32_t OS_CP_UTF8 = 65001;

// Each writes a terminated string and returns its length without the terminator. Text that
// does not fit is cut after the last whole character that fits in size - 1 places.
int OsWideToMultiByte(char dst[], const wchar_t src[], int dstSize, uint32_t codePage);
int OsMultiByteToWide(wchar_t dst[], const char src[], int dstChars, uint32_t codePage);
int OsToWide(wchar_t dst[], const char src[], int dstChars);
int OsToAnsi(char dst[], const wchar_t src[], int dstSize);

// The run-time's bounded formatters. Both (the UTF-16 one too, with MinGW's stdio) write at
// most size - 1 characters and a terminator and return the length the whole text needs.
int OsVsnprintfA(char buffer[], size_t size, const char format[], va_list args);
int OsVsnprintfW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args);

// Largest percent-encoded size of an 8-bit string, with its terminator.
inline size_t UrlEncodeBufferSize(const char text[]) {
    size_t len = 0;
    while (text[len])
        ++len;
    return 3 * len + 1;
}

// Windows 95, 98 and ME lack most wide calls: while this process flag is set, the OS wrappers
// convert their text to the ANSI code page and call the "A" forms.
bool OsDetectWin9x();  // sets the flag from the system version and returns it
bool OsIsWin9x();
#ifdef OV_DEV
// Test seam: forces the flag (OsDetectWin9x restores the true one).
void OsForceWin9x(bool win9x);
#endif

// The module that module-relative paths refer to: null, the program's own executable.
OsModule OsGetInstance();

// maxChars must not be 0; results as the Windows calls give them.
int  OsGetWindowText(OsWindow window, wchar_t text[], int maxChars);
bool OsSetWindowText(OsWindow window, const wchar_t text[]);
// The system's text for a Windows error on one line; returns its length (0 when there is none).
int  OsFormatError(uint32_t code, wchar_t text[], int maxChars);
