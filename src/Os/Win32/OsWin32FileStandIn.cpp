// Stands in for the Win32 file back end: no file opens, so no file request can arrive.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/Win32/OsWin32Io.h"

// Buffers still come from the program's allocator, so code that allocates one before it opens a
// file works.
void * W9xFileAllocBuffer(size_t size) {
    return ALLOC(size, 0);
}

void W9xFileFreeBuffer(void * buffer) {
    FREE(buffer);
}

// The caller gets an error class and no object; the size and time outputs stay untouched.
ExeIoFile * W9xFileOpen(const wchar_t[], ExeIoFileCallback, uint32_t * result, uint32_t, uintptr_t, uint64_t *,
                        uint64_t *) {
    *result = EXE_IO_BAD_PATH;
    return nullptr;
}

ExeIoFile * W9xFileOpenEx(const wchar_t[], ExeIoFileCallback, uint32_t * result, uint32_t, uint32_t, uint32_t,
                          uint32_t, uintptr_t, uint64_t *, uint64_t *) {
    *result = EXE_IO_BAD_PATH;
    return nullptr;
}

// This and the functions below need a file object, which neither open function hands out, so a
// call is a program error.
void W9xFileClose(ExeIoFile *, int64_t) {
    FATAL("No file back end");
}

// No value follows FATAL here or below, so it must not return.
uint32_t W9xFileRead(ExeIoFile *, void *, uint64_t, uint32_t, uint32_t, uintptr_t) {
    FATAL("No file back end");
}

uint32_t W9xFileWrite(ExeIoFile *, const void *, uint64_t, uint32_t, uint32_t, uintptr_t) {
    FATAL("No file back end");
}

uint32_t W9xFileFlush(ExeIoFile *, uint32_t, int64_t, uintptr_t) {
    FATAL("No file back end");
}

uint32_t W9xFileQueueDone(ExeIoFile *, uint32_t, uintptr_t) {
    FATAL("No file back end");
}

bool W9xFileSetTime(ExeIoFile *, uint64_t) {
    FATAL("No file back end");
}
