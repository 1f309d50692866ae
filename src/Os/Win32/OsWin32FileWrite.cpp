/*
 * Writes a buffer to an open file in pieces, and renames a file out of the way so that its path
 * becomes free.
 */
#include "Os/Win32/OsWin32FileWrite.h"
#include "Os/OsPatch.h"
#include "Os/OsStrFile.h"

#include <algorithm>
#include <cstdint>

namespace IOsFileWrite {

constexpr size_t PIECE = 65536;
constexpr unsigned ASIDE_NAMES = 100;

} // namespace IOsFileWrite

bool OsWin32WriteAll(HANDLE file, const void * data, size_t size) {
    const auto * bytes = static_cast<const uint8_t *>(data);
    for (size_t done = 0; done < size;) {
        // 150,000 bytes go out as 65,536, 65,536 and 18,928.
        const DWORD piece = DWORD(std::min(size - done, IOsFileWrite::PIECE));
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, piece, &written, nullptr) || written != piece)
            return false;
        done += written;
    }
    return true;
}

void OsWin32MoveAside(const wchar_t path[]) {
    for (unsigned i = 0; i < IOsFileWrite::ASIDE_NAMES; ++i) {
        const std::wstring aside = OsPatchNumbered(path, i);
        // An old aside file would block the rename. If it can't be deleted, the move fails and the
        // next number is tried.
        OsDeleteFile(aside.c_str());
        if (OsMoveFile(path, aside.c_str()))
            return;
    }
}
