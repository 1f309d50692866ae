/*
 * Starts a hidden child process with its standard streams on three pipes, then lets the caller
 * read what it prints, end it and fetch its exit code. OsExecStartPiped builds the pipes with
 * MakePipe and, on success, hands over three handles that the caller must close: the process and
 * the read ends of output and error. The child gets no input. Two further functions fetch the
 * system folder and a temporary file name, and set an empty string when the result doesn't fit.
 */
#include "Os/OsExec.h"
#include "Base/rtl/Str.h"

#include <string>
#include <windows.h>

namespace IOsExec {

// A pipe whose one end the child inherits: the program's end is made not inheritable.
bool MakePipe(HANDLE * ours, HANDLE * theirs, bool childReads, const char ** failedStep) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) {
        *failedStep = "CreatePipe";
        return false;
    }
    // A reference, so the close below hits the inheritable original of the program's end. If the
    // child inherited that end of its own input, it would hold the pipe open itself and never read
    // an end.
    HANDLE & program = childReads ? write : read;
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), program, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        *failedStep = "DupHandle";
        CloseHandle(read);
        CloseHandle(write);
        return false;
    }
    CloseHandle(program);
    *ours = own;
    *theirs = childReads ? read : write;
    return true;
}

void CloseAll(std::initializer_list<HANDLE> handles) {
    for (HANDLE handle : handles)
        if (handle)
            CloseHandle(handle);
}

} // namespace IOsExec

bool OsExecStartPiped(const wchar_t commandLine[], OsPipedProcess * process, const char ** failedStep,
                      uint32_t * error) {
    using IOsExec::CloseAll;
    HANDLE input = nullptr, childInput = nullptr, output = nullptr, childOutput = nullptr;
    HANDLE errors = nullptr, childErrors = nullptr;
    bool ok = IOsExec::MakePipe(&input, &childInput, true, failedStep) &&
              IOsExec::MakePipe(&output, &childOutput, false, failedStep) &&
              IOsExec::MakePipe(&errors, &childErrors, false, failedStep);
    PROCESS_INFORMATION started{};
    if (ok) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        startup.wShowWindow = SW_HIDE;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childErrors;
        // CreateProcessW may write into its command line, so it gets a copy that can be changed.
        std::wstring line = commandLine;
        // Inheritance must be on for the child to receive its pipe ends. Suspended, it runs
        // nothing until the program has closed its copies of them.
        ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &started) != 0;
        if (!ok)
            *failedStep = "Exec";
    }
    *error = ok ? 0 : uint32_t(GetLastError());
    // The child holds its ends now; ours of its input closes, so it reads the end at once.
    CloseAll({childInput, childOutput, childErrors, input});
    if (!ok) {
        // The child's ends and the input are closed already; pipes that were never made are null
        // and skipped.
        CloseAll({output, errors});
        return false;
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    process->process = started.hProcess;
    process->output = output;
    process->error = errors;
    return true;
}

uint32_t OsExecReadPipe(OsHandle pipe, void * buffer, uint32_t bytes) {
    DWORD read = 0;
    // Once the last write end is closed ReadFile fails, so the end of the output and an error both
    // give 0.
    if (!ReadFile(pipe, buffer, bytes, &read, nullptr))
        return 0;
    return read;
}

void OsExecTerminate(OsHandle process, uint32_t exitCode) {
    TerminateProcess(process, exitCode);
}

bool OsExecExitCode(OsHandle process, uint32_t * exitCode) {
    DWORD code = 0;
    // A process that still runs reports STILL_ACTIVE; exitCode then stays untouched.
    if (!GetExitCodeProcess(process, &code) || code == STILL_ACTIVE)
        return false;
    *exitCode = code;
    return true;
}

bool OsGetSystemFolder(wchar_t out[], size_t size) {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // The length leaves out the terminator: a folder of 19 characters needs a size of at least 20.
    if (!length || length >= MAX_PATH || length >= size) {
        out[0] = 0;
        return false;
    }
    StrCopyW(out, folder, size);
    return true;
}

bool OsGetTempFileName(const wchar_t folder[], const wchar_t prefix[], wchar_t out[], size_t size) {
    wchar_t name[MAX_PATH];
    // With 0 as the number Windows picks an unused name and creates the file.
    if (!GetTempFileNameW(folder, prefix, 0, name) || StrLenW(name) >= size) {
        out[0] = 0;
        return false;
    }
    StrCopyW(out, name, size);
    return true;
}
