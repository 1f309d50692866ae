/*
 * Reads a whole file into a byte vector, unless it is larger than the caller's limit. On failure
 * the vector is empty, so no partial content gets out.
 */
#include "Os/OsFileRead.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStrFile.h"

#include <algorithm>
#include <windows.h>

bool OsReadWholeFile(const wchar_t path[], size_t maxBytes, std::vector<uint8_t> * bytes) {
    ASSERT(path && bytes);
    bytes->clear();
    OsHandle file = OsCreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == OS_INVALID_HANDLE)
        return false;
    // GetFileSize rather than the Ex form, which Windows 9x lacks.
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    uint64_t size = uint64_t(high) << 32 | low;
    // A low word of 0xFFFFFFFF can be part of a real size, so the last error decides.
    bool ok = (low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR) && size <= maxBytes;
    if (ok) {
        bytes->resize(size_t(size));
        size_t done = 0;
        while (ok && done < bytes->size()) {
            // Reads of at most 1 MiB: a file of 2.5 MiB takes three.
            DWORD chunk = DWORD(std::min<size_t>(bytes->size() - done, 1u << 20));
            DWORD read = 0;
            ok = ReadFile(file, bytes->data() + done, chunk, &read, nullptr) && read == chunk;
            done += read;
        }
    }
    OsCloseHandle(file);
    if (!ok)
        bytes->clear();
    return ok;
}
