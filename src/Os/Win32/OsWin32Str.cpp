#include "Os/OsStr.h"
#include "Base/rtl/EdError.h"

#include <cstdio>
#include <cwchar>
#include <windows.h>

int OsWideToMultiByte(char dst[], const wchar_t src[], int dstSize, uint32_t codePage) {
    ASSERT(dst && dstSize != -1);
    if (dstSize <= 0)
        return 0;
    int written = WideCharToMultiByte(codePage, 0, src, -1, dst, dstSize, nullptr, nullptr);
    if (written > 0)
        return written - 1;
    // Did not fit: keep what was written and cut it.
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        dst[dstSize - 1] = 0;
        return dstSize - 1;
    }
    dst[0] = 0;
    return 0;
}

int OsMultiByteToWide(wchar_t dst[], const char src[], int dstChars, uint32_t codePage) {
    ASSERT(dst && dstChars != -1);
    if (dstChars <= 0)
        return 0;
    int written = MultiByteToWideChar(codePage, 0, src, -1, dst, dstChars);
    if (written > 0)
        return written - 1;
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        dst[dstChars - 1] = 0;
        return dstChars - 1;
    }
    dst[0] = 0;
    return 0;
}

int OsToWide(wchar_t dst[], const char src[], int dstChars) {
    return OsMultiByteToWide(dst, src, dstChars, CP_ACP);
}

int OsToAnsi(char dst[], const wchar_t src[], int dstSize) {
    return OsWideToMultiByte(dst, src, dstSize, CP_ACP);
}

int OsVsnprintfA(char buffer[], size_t size, const char format[], va_list args) {
    return std::vsnprintf(buffer, size, format, args);
}

int OsVsnprintfW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args) {
    return std::vswprintf(buffer, size, format, args);
}
