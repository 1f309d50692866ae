/*
 * Starts a patched program with a command line built from the current one, and opens Media Center
 * where Windows has it. OsPatchExec first checks that the program may be touched, then tries
 * CreateProcess and falls back to WinExec.
 */
#include "Os/OsPatch.h"
#include "Os/OsCmd.h"
#include "Os/OsShell.h"
#include "Base/rtl/Log.h"

#include <string>
#include <windows.h>

namespace IOsPatchExec {

std::string Ansi(const std::wstring & text) {
    // Room for two bytes per character, as double-byte code pages need, and the terminator; the
    // string is then cut to the length OsToAnsi returns.
    std::string out(text.size() * 2 + 1, '\0');
    out.resize(size_t(OsToAnsi(out.data(), text.c_str(), int(out.size()))));
    return out;
}

// The line is not const because CreateProcessW may write into its buffer.
bool Create(const wchar_t program[], std::wstring & line) {
    PROCESS_INFORMATION process{};
    BOOL ok;
    if (OsIsWin9x()) {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        std::string ansiProgram = Ansi(program), ansiLine = Ansi(line);
        ok = CreateProcessA(ansiProgram.c_str(), ansiLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process);
    } else {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        ok = CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    }
    if (!ok)
        return false;
    // Closing the handles does not end the new process; it only gives up this side's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace IOsPatchExec

bool OsPatchExec(const wchar_t program[], bool imageFlag) {
    if (!OsPatchMayTouch(program)) {
        LogPrintW(LOG_LEVEL_ERROR, L"OsPatch: '%ls' is outside the program's folder", program);
        return false;
    }
    std::wstring line = OsPatchCommandLine(program, OsCmdGetLine(), imageFlag);
    // The arguments may hold the password: log lines name the program only.
    if (IOsPatchExec::Create(program, line))
        return true;
    LogPrintW(LOG_LEVEL_ERROR, L"CreateProcess(%ls) failed [%u]", program, unsigned(GetLastError()));
    // WinExec takes ANSI text only and reports failure by a value below 32.
    UINT result = WinExec(IOsPatchExec::Ansi(line).c_str(), SW_SHOW);
    if (result >= 32)
        return true;
    LogPrintW(LOG_LEVEL_ERROR, L"WinExec(%ls) failed [%u, %u]", program, unsigned(result), unsigned(GetLastError()));
    return false;
}

void OsLaunchMediaCenter() {
    if (!GetSystemMetrics(SM_MEDIACENTER))
        return;
    wchar_t shell[MAX_PATH] = {};
    DWORD length = ExpandEnvironmentStringsW(L"%SystemRoot%\\ehome\\ehshell.exe", shell, MAX_PATH);
    // The length counts the terminator, so MAX_PATH itself still fits and only more means the path
    // was cut off.
    if (!length || length > MAX_PATH || GetFileAttributesW(shell) == INVALID_FILE_ATTRIBUTES)
        return;
    OsShellOpen(shell);
}
