/*
 * Resolves, checks and changes paths through the Os wrappers of the Windows calls. The functions
 * that return a bool and fill a buffer share one contract: true with a complete path, or false
 * with an empty string, never a cut one. Length results are tested against the buffer size, mostly
 * by Fits. PathGetTempDir differs, since it answers with a length and writes a fallback folder on
 * failure.
 */
#include "Os/Win32/OsWin32Path.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

#include <windows.h>

namespace IOsPath {

// Stand-in for the log (LogPrintVW at level 2) until that module is linked in: lines logged
// with no handler installed are dropped, as here.
void LogWarning(const wchar_t[], ...) {}

// Edits the path in place by ending it where its last component starts: C:\a\b.txt becomes C:\a\.
void CutToFolder(wchar_t path[]) {
    path[PathFindFileName(path) - path] = 0;
}

// True when a Windows call's length result describes text that fit into size characters.
inline bool Fits(uint32_t result, size_t size) {
    // A result equal to size is refused too, because the terminator would have no room: with size
    // 260, 259 passes and 260 does not.
    return result > 0 && result < size;
}

} // namespace IOsPath

bool PathGetModuleFile(OsModule module, wchar_t out[], size_t size) {
    ASSERT(out && size);
    out[0] = 0;
    wchar_t file[OS_PATH_CHARS];
    if (!IOsPath::Fits(OsGetModuleFileName(module, file, OS_PATH_CHARS), OS_PATH_CHARS)) {
        IOsPath::LogWarning(L"GetModuleName() failed %#x", unsigned(GetLastError()));
        return false;
    }
    if (!IOsPath::Fits(OsGetFullPathName(file, uint32_t(size), out, nullptr), size)) {
        IOsPath::LogWarning(L"GetFullPathName() failed %#x", unsigned(GetLastError()));
        // The call was handed out itself, so whatever it may have left there is wiped again.
        out[0] = 0;
        return false;
    }
    return true;
}

bool PathGetExeFile(wchar_t out[], size_t size) {
    return PathGetModuleFile(OsGetInstance(), out, size);
}

// The path is resolved into a local buffer first, so path and out may be the same buffer.
bool PathGetFullPath(wchar_t out[], const wchar_t path[], size_t size) {
    ASSERT(out && path && size);
    wchar_t full[OS_PATH_CHARS];
    uint32_t length = OsGetFullPathName(path, OS_PATH_CHARS, full, nullptr);
    if (!IOsPath::Fits(length, OS_PATH_CHARS) || length >= size) {
        // Length 0 means that the call failed and its own last error stands. Any other length here
        // is a path that was too long, which gets an error code of its own because
        // PathCreateDirectory reads the last error after a failure.
        if (length)
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
        out[0] = 0;
        return false;
    }
    StrCopyW(out, full, size);
    return true;
}

bool PathGetFullPathFrom(wchar_t out[], const wchar_t path[], size_t size, const wchar_t folder[]) {
    ASSERT(out && path && size && folder);
    wchar_t saved[OS_PATH_CHARS];
    if (!IOsPath::Fits(OsGetCurrentDirectory(OS_PATH_CHARS, saved), OS_PATH_CHARS) ||
        !OsSetCurrentDirectory(folder)) {
        out[0] = 0;
        return false;
    }
    // The current directory belongs to the process, so until it is put back, relative paths of
    // other threads resolve against folder as well.
    bool ok = PathGetFullPath(out, path, size);
    OsSetCurrentDirectory(saved);
    return ok;
}

bool GetDir(wchar_t out[], size_t size) {
    ASSERT(out && size);
    if (!IOsPath::Fits(OsGetCurrentDirectory(uint32_t(size), out), size)) {
        IOsPath::LogWarning(L"GetDir() failed %#x", unsigned(GetLastError()));
        out[0] = 0;
        return false;
    }
    return true;
}

bool PathSetCurrentDir(const wchar_t path[]) {
    return OsSetCurrentDirectory(path);
}

bool PathSetCurrentToExeFolder() {
    wchar_t exe[OS_PATH_CHARS];
    if (!PathGetExeFile(exe, OS_PATH_CHARS))
        return false;
    IOsPath::CutToFolder(exe);
    return OsSetCurrentDirectory(exe);
}

size_t PathGetTempDir(wchar_t out[], size_t size) {
    ASSERT(out && size);
    uint32_t length = OsGetTempPath(uint32_t(size), out);
    if (!IOsPath::Fits(length, size)) {
        // A return of 0 therefore means that out holds this fallback, not that it is empty.
        StrCopyW(out, L"C:\\temp\\", size);
        return 0;
    }
    return length;
}

bool GetPersonalDir(wchar_t out[], size_t size) {
    ASSERT(out && size);
    wchar_t folder[OS_PATH_CHARS];
    uint32_t length = OsGetPersonalFolder(folder, OS_PATH_CHARS);
    if (!length || length >= size) {
        IOsPath::LogWarning(L"GetPersonalDir() failed %#x", unsigned(GetLastError()));
        out[0] = 0;
        return false;
    }
    StrCopyW(out, folder, size);
    return true;
}

bool PathFileExists(const wchar_t path[]) {
    uint32_t attributes = OsGetFileAttributes(path);
    // False also covers a folder of that name and attributes that could not be read, so it does
    // not prove that the name is free.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathDeleteFile(const wchar_t path[]) {
    return OsDeleteFile(path);
}
