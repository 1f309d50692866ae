/*
 * Opens, writes and reads whole files for patching, coping with targets that are read-only or in
 * use. Writing clears the read-only attribute, opens the file with a move aside and timed retries
 * if needed, replaces the content and then sets the user access. Reading makes a single attempt
 * and moves nothing.
 */
#include "Os/OsPatch.h"
#include "Os/OsSystem.h"
#include "Os/Win32/OsWin32FileWrite.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <windows.h>

namespace IOsPatchFile {

constexpr uint32_t RETRY_SLEEP_MS = 50;

// Writing shares the file with nobody and keeps an existing file's content, which is why
// OsPatchWriteFile cuts the length afterwards.
OsHandle Open(const wchar_t path[], bool forWrite) {
    return forWrite ? OsCreateFile(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                    : OsCreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A name in use (a running copy) is renamed out of the way.
void MoveAside(const wchar_t path[]) {
    if (OsPatchMayTouch(path))  // numbered names are deleted there
        OsWin32MoveAside(path);
}

} // namespace IOsPatchFile

OsHandle OsPatchOpenFile(const wchar_t path[], bool forWrite, uint32_t retryMs) {
    OsHandle file = IOsPatchFile::Open(path, forWrite);
    // Only a name about to be written is moved: the file to be read must stay where it is.
    if (file == OS_INVALID_HANDLE && forWrite) {
        IOsPatchFile::MoveAside(path);
        file = IOsPatchFile::Open(path, forWrite);
    }
    uint32_t remaining = retryMs;
    // Only a sharing violation is waited out, as other errors will not pass with time. With
    // retryMs at 120 the sleeps are 50, 50 and 20 ms, each followed by another open; with 0 there
    // is no retry.
    while (file == OS_INVALID_HANDLE && GetLastError() == ERROR_SHARING_VIOLATION && remaining) {
        uint32_t ms = std::min(IOsPatchFile::RETRY_SLEEP_MS, remaining);
        Sleep(ms);
        remaining -= ms;
        file = IOsPatchFile::Open(path, forWrite);
    }
    return file;
}

bool OsPatchWriteFile(const wchar_t path[], const void * data, size_t size, uint32_t retryMs) {
    // Windows refuses to open a read-only file for writing, so the attribute goes first.
    uint32_t attributes = OsGetFileAttributes(path);
    if (attributes != OS_INVALID_FILE_ATTRIBUTES && (attributes & OS_FILE_ATTRIBUTE_READONLY))
        OsSetFileAttributes(path, attributes & ~OS_FILE_ATTRIBUTE_READONLY);
    OsHandle file = OsPatchOpenFile(path, true, retryMs);
    if (file == OS_INVALID_HANDLE)
        return false;
    bool ok = OsWin32WriteAll(file, data, size);
    if (!ok)
        LogPrintA(LOG_LEVEL_ERROR, "OsPatch: write failed [%u]", unsigned(GetLastError()));
    // Drops the tail of a longer old file: 600 bytes written over 1000 would otherwise leave the
    // last 400.
    if (ok)
        ok = SetEndOfFile(file) != 0;
    // A failed close counts as a failed write.
    if (!CloseHandle(file)) {
        LogPrintA(LOG_LEVEL_ERROR, "OsPatch: close failed [%u]", unsigned(GetLastError()));
        ok = false;
    }
    if (ok)
        OsSetFileUserAccess(path, false);
    return ok;
}

bool OsPatchReadFile(const wchar_t path[], std::vector<uint8_t> * bytes) {
    OsHandle file = OsPatchOpenFile(path, false, 0);
    if (file == OS_INVALID_HANDLE)
        return false;
    LARGE_INTEGER size{};
    // One ReadFile call takes a DWORD length, so larger files are refused.
    bool ok = GetFileSizeEx(file, &size) && uint64_t(size.QuadPart) <= SIZE_MAX && size.QuadPart < MAXDWORD;
    if (ok) {
        bytes->resize(size_t(size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read; a short read fails, and bytes then keeps its new
        // size.
        ok = (bytes->empty() || ReadFile(file, bytes->data(), DWORD(bytes->size()), &read, nullptr)) &&
             read == bytes->size();
    }
    CloseHandle(file);
    return ok;
}
