#include "App/InstLaunch.h"
#include "Base/rtl/Str.h"
#include "Os/OsCmd.h"
#include "Os/OsInstall.h"
#include "Os/OsStrFile.h"

#include <string>

// The installer has already written the program file; it is started with this run's arguments.
bool InLaunchUpdate(const void * bytes, size_t size, const wchar_t program[], bool imageFlag) {
    (void)bytes;
    (void)size;
    const wchar_t * arguments = OsCmdGetLine();
    wchar_t name[OS_PATH_CHARS];
    StrTokenW(&arguments, name, OS_PATH_CHARS, L" \"\t\r\n\x1a");
    std::wstring parameters = arguments;
    if (imageFlag)
        parameters += L" -image";
    return OsShellExecute({L"open", program, parameters.c_str(), nullptr, false, false});
}
