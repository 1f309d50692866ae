#include "Os/OsCmd.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"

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

const std::wstring & Line() {
    static const std::wstring s_line = ChooseLine(GetCommandLineW(), GetCommandLineA());
    return s_line;
}

// Kept from the start of the process.
const struct Init {
    Init() { Line(); }
} s_init;

#ifdef OV_DEV
const wchar_t * s_testLine = nullptr;
#endif

} // namespace IOsCmd

const wchar_t * OsCmdGetLine() {
#ifdef OV_DEV
    if (IOsCmd::s_testLine)
        return IOsCmd::s_testLine;
#endif
    return IOsCmd::Line().c_str();
}

#ifdef OV_DEV
void OsCmdSetLineForTest(const wchar_t line[]) {
    IOsCmd::s_testLine = line;
}

std::wstring OsCmdChooseLineForTest(const wchar_t wide[], const char ansi[]) {
    return IOsCmd::ChooseLine(wide, ansi);
}
#endif
