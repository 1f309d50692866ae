#include "Os/OsStr.h"
#include "Base/rtl/EdError.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <windows.h>

namespace IOsStr {

// Bytes of the conversion of src's first count units (no terminator).
int MultiByteSize(const wchar_t src[], int count, uint32_t codePage) {
    return count ? WideCharToMultiByte(codePage, 0, src, count, nullptr, 0, nullptr, nullptr) : 0;
}

} // namespace IOsStr

int OsWideToMultiByte(char dst[], const wchar_t src[], int dstSize, uint32_t codePage) {
    ASSERT(dst && src && dstSize >= 0);
    if (!dstSize)
        return 0;
    int written = WideCharToMultiByte(codePage, 0, src, -1, dst, dstSize, nullptr, nullptr);
    if (written > 0)
        return written - 1;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        dst[0] = 0;
        return 0;
    }
    // The call leaves a character that does not fit wholly unwritten, so the cut is placed
    // after the longest prefix of the source that fits (found by halving).
    int fits = 0;
    int fails = int(wcslen(src));
    while (fails - fits > 1) {
        int mid = fits + (fails - fits) / 2;
        if (IOsStr::MultiByteSize(src, mid, codePage) <= dstSize - 1)
            fits = mid;
        else
            fails = mid;
    }
    if (fits && IS_HIGH_SURROGATE(src[fits - 1]))
        --fits;
    written = fits ? WideCharToMultiByte(codePage, 0, src, fits, dst, dstSize - 1, nullptr, nullptr) : 0;
    dst[written] = 0;
    return written;
}

int OsMultiByteToWide(wchar_t dst[], const char src[], int dstChars, uint32_t codePage) {
    ASSERT(dst && src && dstChars >= 0);
    if (!dstChars)
        return 0;
    int written = MultiByteToWideChar(codePage, 0, src, -1, dst, dstChars);
    if (written > 0)
        return written - 1;
    int needed = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? MultiByteToWideChar(codePage, 0, src, -1, nullptr, 0) : 0;
    if (needed <= 0) {
        dst[0] = 0;
        return 0;
    }
    // Convert the whole text aside and keep the units that fit.
    auto whole = std::make_unique<wchar_t[]>(size_t(needed));
    MultiByteToWideChar(codePage, 0, src, -1, whole.get(), needed);
    int kept = dstChars - 1;
    if (kept && IS_HIGH_SURROGATE(whole[kept - 1]))
        --kept;
    wmemcpy(dst, whole.get(), size_t(kept));
    dst[kept] = 0;
    return kept;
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
