// The Win32 file back end: requests run in queue order on the worker threads with ordinary
// blocking calls, or at once on the caller's thread; each file serialises them with its lock,
// and their completions are called back in the order they ran.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Base/rtl/Mem.h"
#include "Os/OsMemory.h"
#include "Os/OsStrFile.h"
#include "Os/OsThread.h"
#include "Os/Win32/OsWin32Io.h"

#include <windows.h>

struct ExeIoFile : CW9xWork {
    ExeIoFile(HANDLE file, ExeIoFileCallback callback, uintptr_t userData)
        : handle(file), callback(callback), userData(userData) {}
    ~ExeIoFile() override {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }

    void Run(uintptr_t param, COsCritSect & poolLock, uint32_t id) override;
    void Done(uintptr_t param) override;

    COsCritSect lock;
    HANDLE handle;
    uint32_t waiting = 0;  // queued requests not run yet (under the lock)
    uint32_t ran = 0;      // queued requests run so far (under the lock)
    // Two workers may run one file's requests back to back: the second waits for the first's
    // callback, without holding the file's lock, which a callback may need. A condition of a
    // critical section, not of the thread library: that one's waits and wake-ups are calls to the
    // Wine server, whose hand-over took 0.1-3 ms while both workers stood still.
    COsCritSect turnLock;
    COsCondition turnTaken;
    uint32_t calledBack = 0;  // requests past their callback turn (under turnLock)
    ExeIoFileCallback callback;
    uintptr_t userData;
};

namespace IW9xFile {

struct Request {
    uint32_t op;
    bool notify;
    ExeIoFileRequest fields;
};

// The full disk ends the program: nothing it writes from now on could be kept.
[[noreturn]] void DiskFull() {
    constexpr char TEXT[] = "Disk full!";
    LogAlert(TEXT);
    if (!LogAlertAnswered())
        MessageBoxA(nullptr, TEXT, "Error", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    LogPrintA(LOG_LEVEL_ERROR, "Run ended: the disk is full");
    EdMarkCrashed();
    OsExitProcessNow(1);
}

bool Seek(HANDLE file, uint64_t offset) {
    // The 32-bit form with a high word: Windows 9x lacks SetFilePointerEx.
    LONG high = LONG(offset >> 32);
    DWORD low = SetFilePointer(file, LONG(uint32_t(offset)), &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

// Truncation and flush share the rule: a failed seek skips the truncation.
uint32_t Truncate(HANDLE file, int64_t at) {
    if (at == -1)
        return EXE_IO_OK;
    if (!Seek(file, uint64_t(at)) || !SetEndOfFile(file))
        return ExeIoMapLastError();
    return EXE_IO_OK;
}

uint32_t Read(HANDLE file, ExeIoFileRequest & r) {
    auto * buffer = static_cast<uint8_t *>(r.buffer);
    DWORD got = 0;
    uint32_t result = EXE_IO_OK;
    if (!Seek(file, r.offset) || !ReadFile(file, buffer, r.bytes, &got, nullptr)) {
        result = ExeIoMapLastError();
        got = 0;
    }
    // Past the end of the file (or after a failure) the buffer reads as zeros.
    if (got < r.bytes)
        MemZero(buffer + got, r.bytes - got);
    return result;
}

uint32_t Write(HANDLE file, const ExeIoFileRequest & r) {
    DWORD put = 0;
    if (!Seek(file, r.offset))
        return ExeIoMapLastError();
    if (!WriteFile(file, r.buffer, r.bytes, &put, nullptr)) {
        if (GetLastError() == ERROR_DISK_FULL)
            DiskFull();
        return ExeIoMapLastError();
    }
    if (put != r.bytes) {
        LogPrintA(LOG_LEVEL_ERROR, "File write stopped after %lu of %u bytes", put, r.bytes);
        return EXE_IO_BAD_PATH;
    }
    return EXE_IO_OK;
}

// Under the file's lock.
uint32_t Execute(HANDLE file, uint32_t op, ExeIoFileRequest & r) {
    switch (op) {
    case EXE_IO_FILE_FLUSH: {
        uint32_t result = Truncate(file, int64_t(r.offset));
        if (!FlushFileBuffers(file) && result == EXE_IO_OK)
            result = ExeIoMapLastError();
        return result;
    }
    case EXE_IO_FILE_READ:
        return Read(file, r);
    case EXE_IO_FILE_WRITE:
        return Write(file, r);
    default:
        return EXE_IO_OK;
    }
}

uint32_t Queue(ExeIoFile * file, uint32_t op, bool notify, const ExeIoFileRequest & fields) {
    ASSERT(file);
    ASSERT(!notify || file->callback);
    auto * request = new Request{op, notify, fields};
    {
        COsLock hold(file->lock);
        ++file->waiting;
    }
    return W9xQueueWork(file, reinterpret_cast<uintptr_t>(request));
}

// A transfer now (on the caller's thread) or queued.
uint32_t Transfer(ExeIoFile * file, uint32_t op, void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                  uintptr_t userWord) {
    ExeIoFileRequest fields{userWord, 0, EXE_IO_OK, offset, buffer, bytes};
    if (flags & EXE_IO_REQ_NOW) {
        COsLock hold(file->lock);
        return Execute(file->handle, op, fields);
    }
    return Queue(file, op, flags & EXE_IO_REQ_NOTIFY, fields);
}

// The class of a failed open; a folder counts as not found, as devices do.
uint32_t OpenFailure(const wchar_t path[]) {
    DWORD error = GetLastError();
    uint32_t attributes = OsGetFileAttributes(path);
    if (attributes != OS_INVALID_FILE_ATTRIBUTES && (attributes & OS_FILE_ATTRIBUTE_DIRECTORY))
        return EXE_IO_NOT_FOUND;
    SetLastError(error);
    return ExeIoMapLastError();
}

// Checks an open handle and makes the file object; null (with the class) when it fails.
ExeIoFile * Finish(HANDLE handle, ExeIoFileCallback callback, uint32_t * result, uint32_t refusal,
                   uintptr_t userData, uint64_t * size, uint64_t * fileTime) {
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *result = EXE_IO_NOT_FOUND;
        return nullptr;
    }
    if (size) {
        // GetFileSize rather than the Ex form, which Windows 9x lacks.
        DWORD high = 0;
        DWORD low = GetFileSize(handle, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
            *result = ExeIoMapLastError();
            CloseHandle(handle);
            return nullptr;
        }
        *size = uint64_t(high) << 32 | low;
    }
    if (fileTime) {
        FILETIME written{};
        if (!GetFileTime(handle, nullptr, nullptr, &written)) {
            *result = ExeIoMapLastError();
            CloseHandle(handle);
            return nullptr;
        }
        *fileTime = uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    }
    auto * file = new ExeIoFile(handle, callback, userData);
    file->AddRef();  // the caller's
    *result = refusal;
    return file;
}

} // namespace IW9xFile

void ExeIoFile::Run(uintptr_t param, COsCritSect & poolLock, uint32_t id) {
    auto * request = reinterpret_cast<IW9xFile::Request *>(param);
    lock.Enter();
    poolLock.Leave();
    request->fields.result = IW9xFile::Execute(handle, request->op, request->fields);
    --waiting;
    const uint32_t turn = ran++;
    lock.Leave();
    {
        COsLock hold(turnLock);
        while (calledBack != turn)
            turnTaken.Wait(turnLock, OS_WAIT_INFINITE);
    }
    if (request->notify) {
        request->fields.requestId = id;
        callback(this, request->op, &request->fields, &userData);
    }
    {
        COsLock hold(turnLock);
        ++calledBack;
    }
    turnTaken.WakeAll();
}

void ExeIoFile::Done(uintptr_t param) {
    delete reinterpret_cast<IW9xFile::Request *>(param);
}

void * W9xFileAllocBuffer(size_t size) {
    return ALLOC(size, 0);
}

void W9xFileFreeBuffer(void * buffer) {
    FREE(buffer);
}

ExeIoFile * W9xFileOpen(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result, uint32_t mode,
                        uintptr_t userData, uint64_t * size, uint64_t * fileTime) {
    ASSERT(path && result);
    ASSERT(!((mode & EXE_IO_OPEN_CREATE) && (mode & EXE_IO_OPEN_READONLY)));
    HANDLE handle = INVALID_HANDLE_VALUE;
    uint32_t refusal = EXE_IO_ACCESS_DENIED;
    if (!(mode & EXE_IO_OPEN_READONLY)) {
        bool create = (mode & EXE_IO_OPEN_CREATE) && !(mode & EXE_IO_OPEN_EXISTING);
        handle = OsCreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        refusal = handle == INVALID_HANDLE_VALUE ? IW9xFile::OpenFailure(path) : EXE_IO_OK;
        if (handle == INVALID_HANDLE_VALUE && (mode & EXE_IO_OPEN_CREATE)) {
            *result = refusal;
            return nullptr;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // Reading may still be allowed: a read-only file, or one that others read.
        handle = OsCreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            *result = IW9xFile::OpenFailure(path);
            return nullptr;
        }
    }
    return IW9xFile::Finish(handle, callback, result, refusal, userData, size, fileTime);
}

ExeIoFile * W9xFileOpenEx(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result, uint32_t access,
                          uint32_t share, uint32_t disposition, uint32_t attributes, uintptr_t userData,
                          uint64_t * size, uint64_t * fileTime) {
    ASSERT(path && result);
    HANDLE handle = OsCreateFile(path, access, share, nullptr, disposition, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *result = IW9xFile::OpenFailure(path);
        return nullptr;
    }
    return IW9xFile::Finish(handle, callback, result, EXE_IO_OK, userData, size, fileTime);
}

void W9xFileClose(ExeIoFile * file, int64_t truncateAt) {
    ASSERT(file);
    {
        COsLock hold(file->lock);
        if (truncateAt != -1) {
            if (uint32_t result = IW9xFile::Truncate(file->handle, truncateAt))
                LogPrintA(LOG_LEVEL_ERROR, "File truncation failed [%u]", result);
        }
        // A worker lets go of a request it has run only after the completion callback, when the
        // caller may already open the file again: with nothing left to run, the handle goes now.
        if (!file->waiting) {
            CloseHandle(file->handle);
            file->handle = INVALID_HANDLE_VALUE;
        }
    }
    file->Release();
}

uint32_t W9xFileRead(ExeIoFile * file, void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                     uintptr_t userWord) {
    ASSERT(file && buffer);
    return IW9xFile::Transfer(file, EXE_IO_FILE_READ, buffer, offset, bytes, flags, userWord);
}

uint32_t W9xFileWrite(ExeIoFile * file, const void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                      uintptr_t userWord) {
    ASSERT(file && buffer);
    return IW9xFile::Transfer(file, EXE_IO_FILE_WRITE, const_cast<void *>(buffer), offset, bytes, flags, userWord);
}

uint32_t W9xFileFlush(ExeIoFile * file, uint32_t notify, int64_t truncateAt, uintptr_t userWord) {
    return IW9xFile::Queue(file, EXE_IO_FILE_FLUSH, notify,
                           {userWord, 0, EXE_IO_OK, uint64_t(truncateAt), nullptr, 0});
}

uint32_t W9xFileQueueDone(ExeIoFile * file, uint32_t notify, uintptr_t userWord) {
    return IW9xFile::Queue(file, EXE_IO_FILE_DONE, notify, {userWord, 0, EXE_IO_OK, 0, nullptr, 0});
}

bool W9xFileSetTime(ExeIoFile * file, uint64_t fileTime) {
    ASSERT(file);
    FILETIME written{uint32_t(fileTime), uint32_t(fileTime >> 32)};
    COsLock hold(file->lock);
    return SetFileTime(file->handle, nullptr, nullptr, &written);
}
