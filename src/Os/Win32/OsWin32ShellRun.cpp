/*
 * Starts programs through the shell and shows message boxes. OsShellExecute fills the wide or the
 * ANSI request from the same OsShellRun and then treats the process handle alike for both.
 * OsMessageBox reports the text to the log first and shows a box only when no answer has been
 * given there.
 */
#include "Os/OsInstall.h"
#include "Os/Win32/OsWin32Str.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogAlertAnswer.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace IOsShellRun {

#ifdef OV_DEV
void (*s_messageHook)(const char text[], const char caption[]);
#endif

std::string Ansi(const wchar_t text[]) {
    if (!text)
        return {};
    std::string ansi(2 * wcslen(text) + 1, '\0');  // double-byte code pages: 2 bytes a unit
    ansi.resize(size_t(OsToAnsi(ansi.data(), text, int(ansi.size()))));
    return ansi;
}

} // namespace IOsShellRun

bool OsShellExecute(const OsShellRun & run) {
    ASSERT(run.verb && run.file);
    // SEE_MASK_NOCLOSEPROCESS hands over a process handle that must be closed below. A hidden run
    // also suppresses the shell's error boxes, so a failure shows only in the result.
    const ULONG mask = SEE_MASK_NOCLOSEPROCESS | (run.hidden ? SEE_MASK_NO_CONSOLE | SEE_MASK_FLAG_NO_UI : 0);
    const int show = run.hidden ? SW_HIDE : SW_SHOWNORMAL;
    HANDLE process = nullptr;
    bool ok;
    if (!OsIsWin9x()) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = mask | SEE_MASK_UNICODE;
        info.lpVerb = run.verb;
        info.lpFile = run.file;
        info.lpParameters = run.parameters;
        info.lpDirectory = run.folder;
        info.nShow = show;
        ok = ShellExecuteExW(&info);
        process = info.hProcess;
    } else {
        // Kept in named strings because the request holds bare pointers, which must stay valid
        // during the call.
        const std::string verb = IOsShellRun::Ansi(run.verb), file = IOsShellRun::Ansi(run.file);
        const std::string parameters = IOsShellRun::Ansi(run.parameters), folder = IOsShellRun::Ansi(run.folder);
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = mask;
        info.lpVerb = verb.c_str();
        info.lpFile = file.c_str();
        // Ansi turns null into an empty string, so the original pointer is tested to keep null as
        // null.
        info.lpParameters = run.parameters ? parameters.c_str() : nullptr;
        info.lpDirectory = run.folder ? folder.c_str() : nullptr;
        info.nShow = show;
        ok = ShellExecuteExA(&info);
        process = info.hProcess;
    }
    // The handle can be null after a success, for instance when a running program took the
    // request. Closing it does not end the process.
    if (process) {
        if (run.idle)
            SetPriorityClass(process, IDLE_PRIORITY_CLASS);
        CloseHandle(process);
    }
    return ok;
}

void OsMessageBox(OsWindow owner, const char text[], const char caption[], uint32_t flags) {
    ASSERT(text && caption);
    LogAlert(text);
    if (LogAlertAnswered())
        return;
#ifdef OV_DEV
    if (IOsShellRun::s_messageHook) {
        IOsShellRun::s_messageHook(text, caption);
        return;
    }
#endif
    MessageBoxA(owner, text, caption, flags);
}

#ifdef OV_DEV
void OsMessageBoxSetHookForTest(void (*hook)(const char text[], const char caption[])) {
    IOsShellRun::s_messageHook = hook;
}
#endif
