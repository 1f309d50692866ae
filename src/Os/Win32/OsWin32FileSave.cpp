/*
 * Writes a list of memory pieces one after the other into a new file, replacing an old one of that
 * name. OsSaveFile stops at the first failed piece and then deletes the file, so a failed save
 * leaves nothing under the path.
 */
#include "Os/OsFileSave.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStrFile.h"

#include <algorithm>
#include <windows.h>

namespace IOsFileSave {

#ifdef OV_DEV
// Total bytes after which the next save fails; 0 turns this off, and OsSaveFile resets it when it
// ends.
size_t s_failAfter;
#endif

// Writes one piece whole, in chunks that a DWORD counts.
bool WriteAll(HANDLE file, const OsFilePiece & piece, size_t * written) {
    ASSERT(piece.data || !piece.size);
    const auto * at = static_cast<const uint8_t *>(piece.data);
    size_t left = piece.size;
    while (left) {
        DWORD chunk = DWORD(std::min<size_t>(left, 1u << 20));
#ifdef OV_DEV
        if (s_failAfter) {
            if (*written >= s_failAfter)
                return false;
            // With a limit of 10, a piece of 16 bytes writes 10 and fails on the next round.
            chunk = DWORD(std::min<size_t>(chunk, s_failAfter - *written));
        }
#endif
        DWORD done = 0;
        if (!WriteFile(file, at, chunk, &done, nullptr) || done != chunk)
            return false;
        at += done;
        left -= done;
        *written += done;
    }
    return true;
}

} // namespace IOsFileSave

bool OsSaveFile(const wchar_t path[], const OsFilePiece pieces[], size_t count) {
    ASSERT(path && (pieces || !count));
    OsHandle file = OsCreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != OS_INVALID_HANDLE;
    if (ok) {
        size_t written = 0;
        for (size_t i = 0; ok && i < count; ++i)
            ok = IOsFileSave::WriteAll(file, pieces[i], &written);
        // The close comes first in the expression, so it also happens after a failed write.
        ok = OsCloseHandle(file) && ok;
        if (!ok)
            OsDeleteFile(path);
    }
#ifdef OV_DEV
    IOsFileSave::s_failAfter = 0;
#endif
    return ok;
}

#ifdef OV_DEV
void OsDevFailNextSaveAfter(size_t bytes) {
    IOsFileSave::s_failAfter = bytes;
}
#endif
