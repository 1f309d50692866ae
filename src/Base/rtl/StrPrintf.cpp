#include "Base/rtl/Str.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"

namespace IStr {

// Applies the cut rule to the formatter's result (the length the whole text needs,
// negative when it could not format at all).
template <typename C> size_t Finish(C buffer[], size_t size, int needed) {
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
    ASSERT(format);
    if (!size)
        return 0;
    ASSERT(buffer);
    return IStr::Finish(buffer, size, OsVsnprintfA(buffer, size, format, args));
}

size_t StrPrintfVW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args) {
    ASSERT(format);
    if (!size)
        return 0;
    ASSERT(buffer);
    return IStr::Finish(buffer, size, OsVsnprintfW(buffer, size, format, args));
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
