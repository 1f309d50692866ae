/*
 * Holds a private, writable copy of the process command line. The copy is made on first use, at
 * the latest while this file's statics are initialised, and both reading and blanking go through
 * Current. Development builds can put a test line in its place.
 */
#include "Os/OsCmd.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"

#include <algorithm>
#include <string>
#include <windows.h>

namespace IOsCmd {

std::wstring ChooseLine(const wchar_t wide[], const char ansi[]) {
    if (wide && *wide)
        return wide;
    // Windows 9x: only the 8-bit line is filled. One unit per byte is always enough.
    ASSERT(ansi && *ansi);
    std::wstring line(size_t(lstrlenA(ansi)) + 1, L'\0');
    line.resize(size_t(OsMultiByteToWide(line.data(), ansi, int(line.size()), OS_CP_ACP)));
    return line;
}

// The function-local static lets another file's static initialiser ask for the line before s_init
// has run.
std::wstring & Line() {
    static std::wstring s_line = ChooseLine(GetCommandLineW(), GetCommandLineA());
    return s_line;
}

// Kept from the start of the process.
const struct Init {
    Init() { Line(); }
} s_init;

#ifdef OV_DEV
bool         s_testing = false;
std::wstring s_testLine;
#endif

std::wstring & Current() {
#ifdef OV_DEV
    if (s_testing)
        return s_testLine;
#endif
    return Line();
}

} // namespace IOsCmd

const wchar_t * OsCmdGetLine() {
    return IOsCmd::Current().c_str();
}

void OsCmdBlank(size_t first, size_t count) {
    std::wstring & line = IOsCmd::Current();
    // Subtracting avoids overflow in first + count: with size 10, first 8 and count 3, 3 <= 2
    // fails.
    ASSERT(first <= line.size() && count <= line.size() - first);
    std::fill_n(line.begin() + std::ptrdiff_t(first), count, L' ');
}

#ifdef OV_DEV
void OsCmdSetLineForTest(const wchar_t line[]) {
    // Null switches back to the real line, which keeps its earlier blanks.
    IOsCmd::s_testing = line != nullptr;
    IOsCmd::s_testLine = line ? line : L"";
}

std::wstring OsCmdChooseLineForTest(const wchar_t wide[], const char ansi[]) {
    return IOsCmd::ChooseLine(wide, ansi);
}
#endif
