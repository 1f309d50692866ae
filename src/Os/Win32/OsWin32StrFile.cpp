/*
 * Wraps the Win32 file and folder calls behind UTF-16 signatures. Each wrapper that handles text
 * passes its arguments straight to the "W" call, or on Windows 9x converts them, uses the "A" call
 * and converts the results back. A path that does not fit the ANSI buffer makes the wrapper return
 * its usual failure value without calling the system, and CAnsiPath has then set the last error.
 * Calls that take only a handle need no branch.
 */
#include "Os/OsStrFile.h"
#include "Os/Win32/OsWin32Str.h"
#include "Base/rtl/EdError.h"

#include <cwchar>
#include <shlobj.h>

using IOsStr::CAnsiPath;

namespace IOsStr {

static_assert(sizeof(OsFileTime) == sizeof(FILETIME));
// CopyFound copies or converts these names with fixed counts, which is valid only while the arrays
// have the same sizes as those of Windows.
static_assert(sizeof(OsFindData::name) == sizeof(WIN32_FIND_DATAW::cFileName));
static_assert(sizeof(OsFindData::shortName) == sizeof(WIN32_FIND_DATAW::cAlternateFileName));

OsFileTime FromFileTime(const FILETIME & time) {
    return {time.dwLowDateTime, time.dwHighDateTime};
}

// The parameter is auto because the wide and the ANSI find structures are different types whose
// fields here have the same names. The file names differ in character type, so the CopyFound
// overloads handle them.
void CopyFindFields(OsFindData * data, const auto & found) {
    data->attributes = found.dwFileAttributes;
    data->creationTime = FromFileTime(found.ftCreationTime);
    data->lastAccessTime = FromFileTime(found.ftLastAccessTime);
    data->lastWriteTime = FromFileTime(found.ftLastWriteTime);
    data->sizeHigh = found.nFileSizeHigh;
    data->sizeLow = found.nFileSizeLow;
    data->reserved0 = found.dwReserved0;
    data->reserved1 = found.dwReserved1;
}

void CopyFound(OsFindData * data, const WIN32_FIND_DATAW & found) {
    CopyFindFields(data, found);
    wmemcpy(data->name, found.cFileName, OS_PATH_CHARS);
    wmemcpy(data->shortName, found.cAlternateFileName, 14);
}

void CopyFound(OsFindData * data, const WIN32_FIND_DATAA & found) {
    CopyFindFields(data, found);
    // The ANSI names are converted rather than copied; the count is the room in the target,
    // terminator included.
    OsToWide(data->name, found.cFileName, OS_PATH_CHARS);
    OsToWide(data->shortName, found.cAlternateFileName, 14);
}

// A folder query of the "A" forms (GetTempPathA, GetCurrentDirectoryA) into a UTF-16 buffer.
uint32_t AnsiFolder(DWORD (WINAPI * query)(DWORD, LPSTR), uint32_t size, wchar_t buffer[]) {
    char ansi[MAX_PATH] = {};
    DWORD result = query(MAX_PATH, ansi);
    // These queries return the text length when it fits, and the size they need when it does not.
    // A result of 30 is converted; a result of 300 gives the caller an empty string, and the 300
    // is still returned.
    ToWideResult(buffer, size, ansi, result > 0 && result < MAX_PATH);
    return result;
}

} // namespace IOsStr

uint32_t OsGetModuleFileName(OsModule module, wchar_t fileName[], uint32_t size) {
    if (!OsIsWin9x())
        return GetModuleFileNameW(module, fileName, size);
    char ansi[MAX_PATH] = {};
    DWORD result = GetModuleFileNameA(module, ansi, MAX_PATH);
    IOsStr::ToWideResult(fileName, size, ansi, result > 0);
    return result;
}

uint32_t OsGetFullPathName(const wchar_t fileName[], uint32_t size, wchar_t buffer[], wchar_t ** filePart) {
    if (!OsIsWin9x())
        return GetFullPathNameW(fileName, size, buffer, filePart);
    CAnsiPath name(fileName);
    char ansi[MAX_PATH] = {};
    char * ansiPart = nullptr;
    // A name that could not be converted counts as a result of 0, so the buffer becomes empty and
    // the file part null.
    DWORD result = name.Ok() ? GetFullPathNameA(name.Get(), MAX_PATH, ansi, &ansiPart) : 0;
    // A result of MAX_PATH or more is the size needed, and ansi then holds no usable path.
    bool fits = result > 0 && result < MAX_PATH;
    IOsStr::ToWideResult(buffer, size, ansi, fits);
    // ansiPart points into the ANSI text, so its byte offset has to be turned into UTF-16 units.
    // In a path such as C:\X\a.txt where X takes two bytes, the file name starts at byte 6 but at
    // unit 5. The pointer is null when the path has no file part or when that part would start
    // beyond the caller's buffer.
    if (filePart) {
        // The same character position in the UTF-16 text (double-byte characters are one unit).
        int offset = fits && ansiPart ? MultiByteToWideChar(CP_ACP, 0, ansi, int(ansiPart - ansi), nullptr, 0) : -1;
        *filePart = offset >= 0 && uint32_t(offset) < size ? buffer + offset : nullptr;
    }
    return result;
}

uint32_t OsGetTempPath(uint32_t size, wchar_t buffer[]) {
    if (!OsIsWin9x())
        return GetTempPathW(size, buffer);
    return IOsStr::AnsiFolder(GetTempPathA, size, buffer);
}

uint32_t OsGetPersonalFolder(wchar_t path[], uint32_t chars) {
    // The wide shell call takes no buffer size and may write up to MAX_PATH characters, so the
    // room has to be checked beforehand.
    ASSERT(path && chars >= OS_PATH_CHARS);
    bool ok;
    if (!OsIsWin9x()) {
        // TRUE asks the shell to create the folder if it does not exist yet.
        ok = SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, TRUE);
    } else {
        char ansi[MAX_PATH] = {};
        ok = SHGetSpecialFolderPathA(nullptr, ansi, CSIDL_PERSONAL, TRUE);
        IOsStr::ToWideResult(path, chars, ansi, ok);
    }
    // A failure on either branch gives an empty path and length 0.
    if (!ok) {
        path[0] = 0;
        return 0;
    }
    return uint32_t(wcslen(path));
}

uint32_t OsGetCurrentDirectory(uint32_t size, wchar_t buffer[]) {
    if (!OsIsWin9x())
        return GetCurrentDirectoryW(size, buffer);
    return IOsStr::AnsiFolder(GetCurrentDirectoryA, size, buffer);
}

bool OsSetCurrentDirectory(const wchar_t path[]) {
    ASSERT(path);
    if (!OsIsWin9x())
        return SetCurrentDirectoryW(path);
    CAnsiPath ansi(path);
    // When the path did not fit, the && skips the system call and the function returns false.
    return ansi.Ok() && SetCurrentDirectoryA(ansi.Get());
}

// Starts a search and fills data with the first match; on failure data is left as it was. The
// handle goes on to OsFindNextFile and must finally be given to OsFindClose, not to OsCloseHandle.
OsHandle OsFindFirstFile(const wchar_t pattern[], OsFindData * data) {
    ASSERT(data);
    HANDLE find;
    if (!OsIsWin9x()) {
        WIN32_FIND_DATAW found;
        find = FindFirstFileW(pattern, &found);
        if (find != INVALID_HANDLE_VALUE)
            IOsStr::CopyFound(data, found);
    } else {
        CAnsiPath ansi(pattern);
        // This is the value FindFirstFile itself returns on failure, so callers need only one
        // test.
        if (!ansi.Ok())
            return INVALID_HANDLE_VALUE;
        WIN32_FIND_DATAA found;
        find = FindFirstFileA(ansi.Get(), &found);
        if (find != INVALID_HANDLE_VALUE)
            IOsStr::CopyFound(data, found);
    }
    return find;
}

// Returns false both at the end of the search and on an error; the last error tells them apart,
// with ERROR_NO_MORE_FILES for the end. In both cases data keeps the previous match.
bool OsFindNextFile(OsHandle find, OsFindData * data) {
    ASSERT(data);
    if (!OsIsWin9x()) {
        WIN32_FIND_DATAW found;
        if (!FindNextFileW(find, &found))
            return false;
        IOsStr::CopyFound(data, found);
    } else {
        WIN32_FIND_DATAA found;
        if (!FindNextFileA(find, &found))
            return false;
        IOsStr::CopyFound(data, found);
    }
    return true;
}

bool OsFindClose(OsHandle find) {
    return FindClose(find);
}

bool OsCreateDirectory(const wchar_t path[], void * security) {
    // The pointer must be null or lead to a SECURITY_ATTRIBUTES; null gives the default security.
    auto * attributes = static_cast<SECURITY_ATTRIBUTES *>(security);
    if (!OsIsWin9x())
        return CreateDirectoryW(path, attributes);
    CAnsiPath ansi(path);
    return ansi.Ok() && CreateDirectoryA(ansi.Get(), attributes);
}

bool OsRemoveDirectory(const wchar_t path[]) {
    if (!OsIsWin9x())
        return RemoveDirectoryW(path);
    CAnsiPath ansi(path);
    return ansi.Ok() && RemoveDirectoryA(ansi.Get());
}

uint32_t OsGetFileAttributes(const wchar_t path[]) {
    if (!OsIsWin9x())
        return GetFileAttributesW(path);
    CAnsiPath ansi(path);
    // INVALID_FILE_ATTRIBUTES is also what the system call returns on failure. Zero would not do,
    // as it reads like a set of attributes with no bits on.
    return ansi.Ok() ? GetFileAttributesA(ansi.Get()) : INVALID_FILE_ATTRIBUTES;
}

bool OsSetFileAttributes(const wchar_t path[], uint32_t attributes) {
    if (!OsIsWin9x())
        return SetFileAttributesW(path, attributes);
    CAnsiPath ansi(path);
    return ansi.Ok() && SetFileAttributesA(ansi.Get(), attributes);
}

OsHandle OsCreateFile(const wchar_t path[], uint32_t access, uint32_t share, void * security,
                      uint32_t creation, uint32_t flags, OsHandle templateFile) {
    auto * attributes = static_cast<SECURITY_ATTRIBUTES *>(security);
    if (!OsIsWin9x())
        return CreateFileW(path, access, share, attributes, creation, flags, templateFile);
    CAnsiPath ansi(path);
    // Failure is INVALID_HANDLE_VALUE here, not null, as with CreateFile itself.
    if (!ansi.Ok())
        return INVALID_HANDLE_VALUE;
    return CreateFileA(ansi.Get(), access, share, attributes, creation, flags, templateFile);
}

bool OsCloseHandle(OsHandle handle) {
    return CloseHandle(handle);
}

bool OsDeleteFile(const wchar_t path[]) {
    if (!OsIsWin9x())
        return DeleteFileW(path);
    CAnsiPath ansi(path);
    return ansi.Ok() && DeleteFileA(ansi.Get());
}

bool OsMoveFile(const wchar_t from[], const wchar_t to[]) {
    if (!OsIsWin9x())
        return MoveFileW(from, to);
    CAnsiPath ansiFrom(from);
    CAnsiPath ansiTo(to);
    // Both paths must have been converted before anything is moved; if either one did not fit, the
    // file stays where it is.
    return ansiFrom.Ok() && ansiTo.Ok() && MoveFileA(ansiFrom.Get(), ansiTo.Get());
}
