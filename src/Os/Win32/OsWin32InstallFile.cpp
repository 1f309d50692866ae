/*
 * Writes a complete program file, opening it in place or, if that fails, moving the old file aside
 * and trying once more.
 */
#include "Os/OsInstall.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStrFile.h"
#include "Os/Win32/OsWin32FileWrite.h"

#include <windows.h>

namespace IOsInstallFile {

HANDLE OpenForWrite(const wchar_t path[]) {
    return OsCreateFile(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace IOsInstallFile

bool OsInstallWriteProgram(const wchar_t path[], const void * bytes, size_t size) {
    ASSERT(path && (bytes || !size));
    HANDLE file = IOsInstallFile::OpenForWrite(path);
    if (file == INVALID_HANDLE_VALUE) {
        OsWin32MoveAside(path);
        file = IOsInstallFile::OpenForWrite(path);
        if (file == INVALID_HANDLE_VALUE)
            return false;
    }
    // OPEN_ALWAYS keeps old contents, so the end is cut: 60 bytes written over 100 would otherwise
    // leave 40 old ones.
    bool ok = OsWin32WriteAll(file, bytes, size) && SetEndOfFile(file) && FlushFileBuffers(file);
    // CloseHandle stands first so that it runs even after a failed write.
    ok = CloseHandle(file) && ok;
    return ok;
}
