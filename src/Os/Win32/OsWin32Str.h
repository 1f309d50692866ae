// Helpers of the Windows 9x branches of the OS wrappers (inside the Win32 layer only).
#pragma once
#include "Os/OsStr.h"

#include <windows.h>

namespace IOsStr {

// A UTF-16 path argument in the ANSI code page for an "A" call. A path whose ANSI form does not
// fit MAX_PATH is not cut (a cut path could name another file): Ok() is false and the error is set.
class CAnsiPath {
public:
    explicit CAnsiPath(const wchar_t path[]);
    CAnsiPath(const CAnsiPath &) = delete;
    CAnsiPath & operator=(const CAnsiPath &) = delete;
    bool Ok() const { return m_ok; }
    const char * Get() const { return m_path; }
private:
    char m_text[MAX_PATH];
    const char * m_path = nullptr;
    bool m_ok = true;
};

// Text an "A" call returned, converted into the caller's UTF-16 buffer (empty when the call failed).
void ToWideResult(wchar_t dst[], uint32_t dstChars, const char src[], bool succeeded);

} // namespace IOsStr
