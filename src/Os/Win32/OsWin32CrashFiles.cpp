/*
 * Writes the files and error output of a crash report. Text for a log or for standard error goes
 * through WriteAll, while the minidump is written by DbgHelp, loaded only for that call. Failures
 * are dropped silently, as no function here returns a result.
 */
#include "Os/OsCrash.h"
#include "Os/OsLibrary.h"
#include "Os/Win32/OsWin32Crash.h"

#include <windows.h>
#include <dbghelp.h>

namespace IOsCrashFiles {
void WriteAll(HANDLE file, const char text[], size_t size) {
    while (size) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so larger texts go in parts: 0x18000000 bytes become
        // 0x10000000, then 0x08000000.
        DWORD part = size > 0x10000000 ? 0x10000000 : DWORD(size);
        // A successful write of 0 bytes also ends the loop, which would otherwise never finish.
        if (!WriteFile(file, text, part, &written, nullptr) || !written)
            break;
        text += written;
        size -= written;
    }
}
} // namespace IOsCrashFiles

void OsCrashAppendFile(const wchar_t path[], const char text[], size_t size) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // OPEN_ALWAYS keeps existing content and starts at offset 0, so without this move old text
    // would be overwritten.
    SetFilePointer(file, 0, nullptr, FILE_END);
    IOsCrashFiles::WriteAll(file, text, size);
    CloseHandle(file);
}

void OsCrashWriteStdErr(const char text[], size_t size) {
    HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    if (stream && stream != INVALID_HANDLE_VALUE)
        IOsCrashFiles::WriteAll(stream, text, size);
}

void OsCrashWriteMinidump(const wchar_t path[], EXCEPTION_POINTERS * pointers) {
    HMODULE library = OsLoadSystemLibrary(L"DbgHelp.dll");
    if (!library)
        return;
    using WriteDumpFn = decltype(&MiniDumpWriteDump);
    FARPROC found = GetProcAddress(library, "MiniDumpWriteDump");
    if (found) {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            MINIDUMP_EXCEPTION_INFORMATION exception{};
            exception.ThreadId = GetCurrentThreadId();
            exception.ExceptionPointers = pointers;
            exception.ClientPointers = FALSE;
            // Must be alive during the dump call; its destructor puts the thread's bounds back at
            // the end of this block.
            IOsCrash::CLeftStackBounds overflowed;
            reinterpret_cast<WriteDumpFn>(reinterpret_cast<void *>(found))(
                GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithIndirectlyReferencedMemory,
                pointers ? &exception : nullptr, nullptr, nullptr);
            CloseHandle(file);
        }
    }
    FreeLibrary(library);
}
