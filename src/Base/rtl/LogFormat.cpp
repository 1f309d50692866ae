#include "Base/rtl/LogFormat.h"
#include "Os/OsStr.h"

namespace ILogFormat {
// The run-time answers with the length the whole text needs, or below zero on a bad format.
template <typename Char>
size_t Cut(Char buffer[], size_t size, int needed) {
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
} // namespace ILogFormat

size_t LogFormatVA(char buffer[], size_t size, const char format[], va_list args) {
    if (!size)
        return 0;
    return ILogFormat::Cut(buffer, size, OsVsnprintfA(buffer, size, format, args));
}

size_t LogFormatVW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args) {
    if (!size)
        return 0;
    return ILogFormat::Cut(buffer, size, OsVsnprintfW(buffer, size, format, args));
}
