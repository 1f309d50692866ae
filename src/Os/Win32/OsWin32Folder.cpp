/*
 * Finds the running program's path and creates folders.
 */
#include "Os/OsFolder.h"

#include <windows.h>

void OsFolderGetProgramFile(wchar_t out[], unsigned chars) {
    if (!chars)
        return;
    DWORD length = GetModuleFileNameW(nullptr, out, chars);
    // A length equal to chars means a truncated path.
    if (!length || length >= chars)
        out[0] = 0;
}

bool OsFolderCreate(const wchar_t path[]) {
    return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
