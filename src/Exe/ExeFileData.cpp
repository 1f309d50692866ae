// Data objects of the file layer, the layer's lock, its byte count in flight and the back
// end's completion callback.
#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeFileInternal.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace IExeFile {

// Carries the layer's requests from start to completion. StartRead and StartWrite tie a data
// object, a file object and a back-end request together, with references that keep both objects
// alive; Completed later undoes this under the lock and lets the file react through OnIoComplete.
// Waiters let go of the lock meanwhile, since no completion can be handled without it. The bytes
// in flight hold writers back, and the activity count tells ExeFileWaitIdle when nothing is left.
COsCritSect s_lock;
uint64_t s_outstanding;
uint32_t s_queueLimit;
// Requests in flight plus the items waiting in disk files' queues.
uint32_t s_activity;

// The last requests completed: their work items still hold the back end's file for a moment.
constexpr size_t RECENT_REQUESTS = 8;
uint32_t s_recentRequests[RECENT_REQUESTS];
size_t s_recentNext;

#ifdef OV_DEV
ExeFileTestIssueHook s_issueHook;
bool s_failArchiveWrites;
#endif

void NoteIssue([[maybe_unused]] uint32_t op, [[maybe_unused]] uint64_t offset, [[maybe_unused]] uint32_t bytes) {
#ifdef OV_DEV
    if (s_issueHook)
        s_issueHook(op, offset, bytes);
#endif
}

// Both references belong to the request, and FinishIo gives them back.
void StartIo(CExeFileData * data, CExeFileObject * file, ExeIoFile * io, uint32_t bytes) {
    ASSERT(data->ioState == EXE_FILE_IO_IDLE);
    data->AddRef();
    file->AddRef();
    data->file = file;
    data->io = io;
    data->state = EXE_FILE_DATA_GOOD;
    s_outstanding += bytes;
    ++s_activity;
}

void StartRead(CExeFileData * data, CExeFileObject * file, ExeIoFile * io, uint64_t offset) {
    StartIo(data, file, io, data->size);
    NoteIssue(EXE_IO_FILE_READ, offset, data->size);
    data->requestId = ExeIoFileRead(io, data->Bytes(), offset, data->size, EXE_IO_REQ_NOTIFY,
                                    reinterpret_cast<uintptr_t>(data));
    ASSERT(data->requestId);
    // Set after the call without a race: Completed needs the lock, which the caller holds.
    data->ioState = EXE_FILE_IO_READING;
}

void StartWrite(CExeFileData * data, CExeFileObject * file, ExeIoFile * io, uint64_t offset, uint32_t from,
                uint32_t bytes) {
    ASSERT(!data->expectedCrc);
    // Added in 64 bits, so that 0xFFFFFFF0 + 0x20 fails here instead of wrapping to 0x10.
    ASSERT(from + uint64_t(bytes) <= data->size);
    StartIo(data, file, io, bytes);
    NoteIssue(EXE_IO_FILE_WRITE, offset, bytes);
    data->requestId = ExeIoFileWrite(io, data->Bytes() + from, offset, bytes, EXE_IO_REQ_NOTIFY,
                                     reinterpret_cast<uintptr_t>(data));
    ASSERT(data->requestId);
    data->ioState = EXE_FILE_IO_WRITING;
}

void FinishIo(CExeFileData * data, const ExeIoFileRequest & request, bool failed) {
    // Taken from the request, not the data object, because a write may cover only part of the
    // object.
    s_outstanding -= request.bytes;
    data->requestId = 0;
    const bool read = data->ioState == EXE_FILE_IO_READING;
    data->ioState = EXE_FILE_IO_IDLE;
    // Only a read can spoil the object; after a failed write the bytes in memory are still good.
    // An expectedCrc of 0 means there is nothing to check.
    if (read && (failed || (data->expectedCrc && CrcUpdate(0, data->Bytes(), data->size) != data->expectedCrc)))
        data->Fail();
    data->expectedCrc = 0;
    // Fetched first, as the release below may free the data object.
    CExeFileObject * file = data->file;
    data->Release();
    file->Release();
}

void Issue(CExeFileObject * file, uint32_t op, int64_t truncateAt, uintptr_t userWord) {
    // A flush or barrier has no data object to carry its references, so the file is marked busy
    // until Completed calls BusyDown.
    file->BusyUp();
    ++s_activity;
    NoteIssue(op, uint64_t(truncateAt), 0);
    uint32_t id = op == EXE_IO_FILE_FLUSH ? ExeIoFileFlush(file->io, 1, truncateAt, userWord)
                                          : ExeIoFileQueueDone(file->io, 1, userWord);
    ASSERT(id);
}

void Completed(ExeIoFile *, uint32_t op, void * request, uintptr_t * userData) {
    const auto & fields = *static_cast<const ExeIoFileRequest *>(request);
    COsLock hold(s_lock);
    auto * file = reinterpret_cast<CExeFileObject *>(*userData);
    // FinishIo gives back the request's reference, possibly the last, yet the file is still needed
    // for OnIoComplete.
    file->AddRef();
    bool failed = fields.result != EXE_IO_OK;
#ifdef OV_DEV
    failed = failed || (s_failArchiveWrites && op == EXE_IO_FILE_WRITE && file->kind == CExeFileObject::ARCHIVE);
#endif
    s_recentRequests[s_recentNext++ % RECENT_REQUESTS] = fields.requestId;
    if (op == EXE_IO_FILE_READ || op == EXE_IO_FILE_WRITE) {
        auto * data = reinterpret_cast<CExeFileData *>(fields.userWord);
        // Saved now because FinishIo may free the object.
        const uint32_t seq = data->seq;
        FinishIo(data, fields, failed);
        file->OnIoComplete(op, seq, failed);
    } else {
        file->OnIoComplete(op, fields.userWord, failed);
        file->BusyDown();
    }
    --s_activity;
    file->Release();
}

// All uses together hold a single reference: three readers make users 3 but add one reference,
// dropped by the last EndUse.
void UseData(CExeFileData * data) {
    if (data->users++ == 0)
        data->AddRef();
    // Checked again after each wait, since the state changes only once Completed has had the lock.
    while (data->ioState == EXE_FILE_IO_READING) {
        const uint32_t id = data->requestId;
        CUnlocked unlocked;
        ExeIoWaitRequest(id, EXE_WAIT_FOREVER);
    }
}

void EndUse(CExeFileData * data) {
    ASSERT(data->users);
    if (--data->users == 0)
        data->Release();
}

// Lets go of the lock while waiting, so callers must not rely on shared state read before it. A
// request may overshoot the limit: with limit 100 and 99 bytes in flight, the next one passes
// whatever its size.
void WaitForQueue() {
    uint32_t sleep = 0;
    while (s_queueLimit && s_outstanding >= s_queueLimit) {
        CUnlocked unlocked;
        ExeIoSleep(sleep);
        sleep = 1;
    }
}

} // namespace IExeFile

CExeFileData * CExeFileData::Make(uint32_t size, uint32_t trailerLength) {
    auto * data = new (size) CExeFileData;
    data->size = size;
    data->trailerLength = trailerLength;
    // Beyond `size`, in the two extra bytes the allocation adds, so even an empty object has them.
    data->Bytes()[size] = data->Bytes()[size + 1] = 0;
    data->AddRef();
    return data;
}

// The object lies directly before its bytes, so this works only for the pointer Bytes() returned,
// not for one further in.
CExeFileData * CExeFileData::Of(const void * bytes) {
    ASSERT(bytes);
    return reinterpret_cast<CExeFileData *>(const_cast<uint8_t *>(static_cast<const uint8_t *>(bytes))) - 1;
}

void CExeFileData::Fail() {
    state = EXE_FILE_DATA_FAILED;
    size = 0;
    trailerLength = 0;
    Bytes()[0] = Bytes()[1] = 0;
}

void ExeFileFreeData(const void * bytes) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::EndUse(CExeFileData::Of(bytes));
}

void ExeFileSetQueueLimit(uint32_t bytes) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::s_queueLimit = bytes;
}

void ExeFileWaitIdle() {
    uint32_t recent[IExeFile::RECENT_REQUESTS];
    for (;;) {
        {
            COsLock hold(IExeFile::s_lock);
            if (!IExeFile::s_activity) {
                // Copied under the lock because Completed overwrites this ring; the waits below
                // run without the lock.
                std::copy(std::begin(IExeFile::s_recentRequests), std::end(IExeFile::s_recentRequests), recent);
                break;
            }
        }
        ExeIoSleep(1);
    }
    // Until their work items have let the files go (closing them).
    for (uint32_t id : recent)
        ExeIoWaitRequest(id, EXE_WAIT_FOREVER);
}

#ifdef OV_DEV
void ExeFileTestFailArchiveWrites(bool fail) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::s_failArchiveWrites = fail;
}

void ExeFileTestSetIssueHook(ExeFileTestIssueHook hook) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::s_issueHook = hook;
}
#endif
