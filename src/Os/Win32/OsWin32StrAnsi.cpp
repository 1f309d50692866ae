/*
 * Carries UTF-16 text over to the "A" calls of Windows 9x and back. OsDetectWin9x stores the
 * platform in a flag that the wrappers read through OsIsWin9x, so it must run before them; until
 * then they take the wide branch. CAnsiPath converts paths on the way in, and ToWideResult
 * converts text on the way out.
 */
#include "Os/Win32/OsWin32Str.h"
#include "Base/rtl/EdError.h"

#include <cwchar>
#include <memory>

namespace IOsStr {

bool s_win9x = false;

CAnsiPath::CAnsiPath(const wchar_t path[]) {
    if (!path)
        return;  // the "A" call gets null as the wide one would
    m_text[0] = 0;
    m_path = m_text;
    // The length -1 includes the terminator, so at most MAX_PATH - 1 bytes of path fit. The call
    // returns 0 when they do not.
    if (!WideCharToMultiByte(CP_ACP, 0, path, -1, m_text, MAX_PATH, nullptr, nullptr)) {
        m_ok = false;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    }
}

void ToWideResult(wchar_t dst[], uint32_t dstChars, const char src[], bool succeeded) {
    // Without room for a terminator, nothing may be written.
    if (!dstChars)
        return;
    if (succeeded)
        OsToWide(dst, src, int(dstChars));
    else
        dst[0] = 0;
}

} // namespace IOsStr

bool OsDetectWin9x() {
    // GetVersion sets the top bit on Windows 9x and leaves it clear on the NT line.
    IOsStr::s_win9x = (GetVersion() & 0x80000000u) != 0;
    return IOsStr::s_win9x;
}

bool OsIsWin9x() {
    return IOsStr::s_win9x;
}

#ifdef OV_DEV
void OsForceWin9x(bool win9x) {
    IOsStr::s_win9x = win9x;
}
#endif

OsModule OsGetInstance() {
    return nullptr;
}

int OsGetWindowText(OsWindow window, wchar_t text[], int maxChars) {
    ASSERT(text && maxChars > 0);
    if (!OsIsWin9x())
        return GetWindowTextW(window, text, maxChars);
    // Three ANSI bytes are allowed for each UTF-16 unit, so 100 units get a buffer of 300 bytes.
    int bytes = 3 * maxChars;
    auto ansi = std::make_unique<char[]>(size_t(bytes));
    ansi[0] = 0;
    int result = GetWindowTextA(window, ansi.get(), bytes);
    IOsStr::ToWideResult(text, uint32_t(maxChars), ansi.get(), result > 0);
    return result;
}

bool OsSetWindowText(OsWindow window, const wchar_t text[]) {
    if (!OsIsWin9x())
        return SetWindowTextW(window, text) != 0;
    if (!text)
        return SetWindowTextA(window, nullptr) != 0;
    // The extra byte holds the terminator: 10 units get 31 bytes.
    int bytes = 3 * int(wcslen(text)) + 1;
    auto ansi = std::make_unique<char[]>(size_t(bytes));
    OsToAnsi(ansi.get(), text, bytes);
    return SetWindowTextA(window, ansi.get()) != 0;
}

int OsFormatError(uint32_t code, wchar_t text[], int maxChars) {
    ASSERT(text && maxChars > 0);
    // Always the "A" form: it exists everywhere and gives the text in the ANSI code page.
    DWORD bytes = DWORD(3 * maxChars);
    auto ansi = std::make_unique<char[]>(bytes);
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  ansi.get(), bytes, nullptr);
    if (!length) {
        text[0] = 0;
        return 0;
    }
    // System messages usually contain line breaks, often at the end. Each CR or LF becomes a
    // space, so the text stays on one line and its length does not change.
    for (DWORD i = 0; i < length; ++i) {
        if (ansi[i] == '\r' || ansi[i] == '\n')
            ansi[i] = ' ';
    }
    return OsToWide(text, ansi.get(), maxChars);
}
