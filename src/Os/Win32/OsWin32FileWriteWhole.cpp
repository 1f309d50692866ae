/*
 * Writes one buffer as the whole content of a file, replacing what was there; after a failed write
 * the part already written stays on disk.
 */
#include "Base/rtl/EdError.h"
#include "Os/OsFileRead.h"
#include "Os/OsStrFile.h"

#include <algorithm>
#include <windows.h>

bool OsWriteWholeFile(const wchar_t path[], const void * bytes, size_t size) {
    ASSERT(path && (bytes || !size));
    OsHandle file = OsCreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == OS_INVALID_HANDLE)
        return false;
    auto * at = static_cast<const uint8_t *>(bytes);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        DWORD chunk = DWORD(std::min<size_t>(size - done, 1u << 20));
        DWORD written = 0;
        ok = WriteFile(file, at + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // Closing first releases the handle even when a write failed.
    return OsCloseHandle(file) && ok;
}
