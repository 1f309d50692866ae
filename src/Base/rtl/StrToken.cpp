#include "Base/rtl/Str.h"
#include "Base/rtl/EdError.h"

bool StrTokenW(const wchar_t ** text, wchar_t buffer[], size_t size, const wchar_t separators[]) {
    ASSERT(text && *text && separators);
    ASSERT(buffer || !size);
    const wchar_t * p = *text;

    // Skip separators; an opening double quote (when it is one of them) starts a quoted token.
    bool quoted = false;
    while (*p && StrChrW(separators, *p)) {
        if (*p++ == L'"') {
            quoted = true;
            break;
        }
    }

    size_t taken = 0;
    for (; *p; ++p) {
        if (quoted ? *p == L'"' : StrChrW(separators, *p) != nullptr)
            break;
        if (taken + 1 < size)
            buffer[taken] = *p;
        ++taken;
    }
    if (quoted && *p == L'"')
        ++p;
    if (size)
        buffer[taken < size ? taken : size - 1] = 0;
    *text = p;
    return taken > 0 || quoted;
}
