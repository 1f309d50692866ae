/*
 * Loads, finds symbols in and frees dynamic libraries, and writes the files they are loaded from.
 * A library can be unpacked by reserving a unique name with OsLibraryMakeTempFile, filling it with
 * OsLibraryWriteFile and loading it with OsLibraryLoadVerified, which checks the signature first.
 * System libraries are loaded by full path from the system folder. Failures come back as Windows
 * error codes, a null module or false.
 */
#include "Base/rtl/EdError.h"
#include "Os/OsLibrary.h"
#include "Os/OsPath.h"
#include "Os/OsGuard.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <iterator>
#include <windows.h>

// Returns 0 or a Windows error code. An existing file is replaced, and after a failure a partly
// written one stays on disk.
uint32_t OsLibraryWriteFile(const wchar_t path[], const void * bytes, size_t size) {
    ASSERT(path && (bytes || !size));
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    auto * at = static_cast<const uint8_t *>(bytes);
    uint32_t error = 0;
    for (size_t done = 0; !error && done < size;) {
        // Pieces of at most 1 MiB keep the length within a DWORD: 2.5 MiB goes out as 1, 1 and
        // 0.5.
        const DWORD chunk = DWORD(std::min<size_t>(size - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, at + done, chunk, &written, nullptr) || written != chunk)
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        done += written;
    }
    if (!CloseHandle(file) && !error)
        error = GetLastError();
    return error;
}

// On success out names an empty file that now exists, and the caller must fill or delete it.
// Creating with CREATE_NEW tests and claims the name in one step, so two processes cannot both get
// it.
bool OsLibraryMakeTempFile(const wchar_t prefix[], wchar_t out[], size_t size) {
    static std::atomic<uint32_t> s_counter;
    wchar_t folder[OS_PATH_CHARS];
    PathGetTempDir(folder, OS_PATH_CHARS);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter makes names differ between calls in the same tick.
        const uint32_t unique = (GetTickCount() * 2654435761u) ^ (GetCurrentProcessId() << 16) ^ ++s_counter;
        const int length = std::swprintf(out, size, L"%ls%ls%08X.dll", folder, prefix, unique);
        if (length <= 0 || size_t(length) >= size)
            return false;
        // No security descriptor: the file takes the folder's default.
        HANDLE file = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        // Only a name already taken is worth another try; other errors would repeat.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// A null result with *error at 0 means the signature check refused the file; otherwise *error
// tells why it could not be opened or loaded.
OsModule OsLibraryLoadVerified(const wchar_t path[], OsSignatureResult * signature, uint32_t * error) {
    *error = 0;
    // Held from the check until the load, so that the checked bytes are the loaded ones.
    HANDLE hold = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (hold == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        *signature = OS_SIGNATURE_UNREADABLE;
        return nullptr;
    }
    HMODULE module = nullptr;
    if (OsSignatureMayLoad(path, signature)) {
        module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module)
            *error = GetLastError();
    }
    CloseHandle(hold);
    return module;
}

OsModule OsLoadSystemLibrary(const wchar_t name[]) {
    ASSERT(name && *name);
    // No formatting and no heap: the crash reporter loads its libraries through here too.
    wchar_t path[MAX_PATH + 64];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // A buffer too small makes the call return the size it needs, so a length of MAX_PATH or more
    // means the path was not written.
    if (!length || length >= MAX_PATH)
        return nullptr;
    path[length++] = L'\\';
    for (size_t i = 0; name[i]; ++i) {
        // Keeps one place free for the terminator.
        if (length + 1 >= std::size(path))
            return nullptr;
        path[length++] = name[i];
    }
    path[length] = 0;
    return LoadLibraryW(path);
}

void * OsLibraryFind(OsModule library, const char name[]) {
    return reinterpret_cast<void *>(GetProcAddress(library, name));
}

bool OsLibraryFree(OsModule library, uint32_t * error) {
    struct Call {
        HMODULE library;
        BOOL freed;
        DWORD error;
    } call{library, FALSE, 0};
    const bool completed = OsCallGuarded(
        [](void * argument) {
            auto * c = static_cast<Call *>(argument);
            c->freed = FreeLibrary(c->library);
            // Read right after FreeLibrary, inside the guarded call, before other code can change
            // it.
            c->error = c->freed ? 0 : GetLastError();
        },
        &call);
    *error = completed ? call.error : GetLastError();
    return completed && call.freed;
}

void OsDebugOutput(const wchar_t text[]) {
    OutputDebugStringW(text);
}

OsModule OsLibraryLoadInstalled(const wchar_t path[]) {
    // No error boxes for a damaged or missing dependency of the library.
    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // The error mode belongs to the whole process, so the earlier one is put back whether or not
    // the load worked.
    SetErrorMode(before);
    return module;
}
