#include "Os/OsInstall.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsStrFile.h"

#include <windows.h>

namespace IOsInstallFile {

HANDLE OpenForWrite(const wchar_t path[]) {
    return OsCreateFile(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file in use can still be renamed: the first free numbered name takes it.
void MoveAside(const wchar_t path[]) {
    for (unsigned i = 0; i < 100; ++i) {
        wchar_t extension[8];
        wchar_t aside[MAX_PATH];
        StrPrintfW(extension, 8, L".%03u", i);
        PathSetExtension(aside, path, extension, MAX_PATH);
        OsDeleteFile(aside);
        if (OsMoveFile(path, aside))
            return;
    }
}

} // namespace IOsInstallFile

bool OsInstallWriteProgram(const wchar_t path[], const void * bytes, size_t size) {
    ASSERT(path && (bytes || !size));
    HANDLE file = IOsInstallFile::OpenForWrite(path);
    if (file == INVALID_HANDLE_VALUE) {
        IOsInstallFile::MoveAside(path);
        file = IOsInstallFile::OpenForWrite(path);
        if (file == INVALID_HANDLE_VALUE)
            return false;
    }
    const auto * data = static_cast<const uint8_t *>(bytes);
    size_t written = 0;
    bool ok = true;
    while (ok && written < size) {
        DWORD piece = DWORD(size - written < 0x10000 ? size - written : 0x10000);
        DWORD done = 0;
        ok = WriteFile(file, data + written, piece, &done, nullptr) && done == piece;
        written += done;
    }
    ok = ok && SetEndOfFile(file) && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    return ok;
}
