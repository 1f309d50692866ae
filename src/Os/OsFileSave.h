// Writing a whole file at once from pieces in memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct OsFilePiece {
    const void * data;
    size_t size;
};

// Writes the pieces in order to a new file (an existing one is replaced). When the open, any
// write or the close fails, the partial file is removed and the result is false.
bool OsSaveFile(const wchar_t path[], const OsFilePiece pieces[], size_t count);

#ifdef OV_DEV
// Test seam: the next save's writes fail once this many bytes were written (0: off).
void OsDevFailNextSaveAfter(size_t bytes);
#endif
