#include "Os/OsCmd.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"

#include <string>
#include <windows.h>

namespace IOsCmd {

std::wstring ReadLine() {
    const wchar_t * wide = GetCommandLineW();
    if (wide && *wide)
        return wide;
    // Windows 9x: only the 8-bit line is filled. One unit per byte is always enough.
    const char * ansi = GetCommandLineA();
    ASSERT(ansi && *ansi);
    std::wstring line(lstrlenA(ansi) + 1, L'\0');
    line.resize(size_t(OsMultiByteToWide(line.data(), ansi, int(line.size()), OS_CP_ACP)));
    return line;
}

const std::wstring & Line() {
    static const std::wstring s_line = ReadLine();
    return s_line;
}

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
#endif
