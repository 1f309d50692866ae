#include "Base/rtl/Str.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"

namespace IStr {

// Formats with the run-time's formatter (which returns the length the whole text needs,
// negative when it cannot format at all) and applies the cut rule.
template <typename C, typename Formatter>
size_t Format(C buffer[], size_t size, const C format[], va_list args, Formatter formatter) {
    ASSERT(format);
    if (!size)
        return 0;
    ASSERT(buffer);
    int needed = formatter(buffer, size, format, args);
    if (needed < 0) {
        buffer[0] = 0;
        return 0;
    }
    if (size_t(needed) >= size) {
        buffer[size - 1] = 0;
        return size - 1;
    }
    return size_t(needed);
}

} // namespace IStr

size_t StrPrintfVA(char buffer[], size_t size, const char format[], va_list args) {
    return IStr::Format(buffer, size, format, args, OsVsnprintfA);
}

size_t StrPrintfVW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args) {
    return IStr::Format(buffer, size, format, args, OsVsnprintfW);
}

size_t StrPrintfA(char buffer[], size_t size, const char format[], ...) {
    va_list args;
    va_start(args, format);
    size_t len = StrPrintfVA(buffer, size, format, args);
    va_end(args);
    return len;
}

size_t StrPrintfW(wchar_t buffer[], size_t size, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    size_t len = StrPrintfVW(buffer, size, format, args);
    va_end(args);
    return len;
}
