#include "Os/OsShell.h"

#include <windows.h>
#include <shellapi.h>

bool OsShellOpen(const wchar_t target[]) {
    HINSTANCE result = ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;  // values up to 32 are error codes
}
