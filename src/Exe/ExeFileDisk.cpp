// Disk files of the file layer: read whole at open, rewritten whole through a write queue that
// keeps one write in flight and, for ordered writes, puts flushes between the parts.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeFileInternal.h"

#include <algorithm>

namespace IExeFile {

// Keeps the whole contents of a disk file in one data object and brings the disk into line with
// it. A write swaps in a new object at once, so later reads see it before the disk does, and
// passes its parts to Enqueue, which issues or queues them. After that, completions drive the
// queue: OnIoComplete issues the flush a part needs first, or the next part. currentSize is the
// length the file should have and highestEnd how far the disk file may reach; the destructor cuts
// off any surplus.
CExeFileObject * MakeDisk(const wchar_t fullPath[]) {
    return new CExeDiskFile(fullPath);
}

CExeDiskFile * Disk(CExeDiskFile * file) {
    ASSERT(file && file->kind == CExeFileObject::DISK);
    return file;
}

void RequestFlush(CExeDiskFile * file, int64_t truncateAt) {
    ++file->flushes;
    Issue(file, EXE_IO_FILE_FLUSH, truncateAt, 0);
}

void IssueItem(CExeDiskFile * file, const ExeDiskQueueItem & item) {
    if (item.flush) {
        // A flush item carries the new length in `offset`. The flush cuts the file there, so the
        // destructor need not cut it again.
        file->highestEnd = item.offset;
        RequestFlush(file, int64_t(item.offset));
        return;
    }
    ++file->writes;
    file->highestEnd = std::max(file->highestEnd, item.offset + item.bytes);
    // Object and file share their offsets: when 100 bytes grow to 160, the tail is 60 bytes from
    // 100 in both.
    StartWrite(item.data, file, file->io, item.offset, uint32_t(item.offset), item.bytes);
}

void Enqueue(CExeDiskFile * file, const ExeDiskQueueItem & item) {
    const bool idle = !file->writes && !file->flushes;
    if (idle && file->queue.empty()) {
        IssueItem(file, item);
        return;
    }
    // A queue with items holds one reference to the file, so the file outlives its last user until
    // OnIoComplete has emptied the queue.
    if (file->queue.empty())
        file->AddRef();
    if (item.data)
        item.data->AddRef();
    file->queue.push_back(item);
    ++s_activity;
    if (item.followFlush && idle)
        RequestFlush(file, -1);
}

} // namespace IExeFile

CExeDiskFile::~CExeDiskFile() {
    ASSERT(queue.empty());
    if (contents)
        contents->Release();
    // An unordered write that shrinks the file from 160 to 100 bytes leaves highestEnd at 160, and
    // the cut to 100 happens here.
    if (io)
        ExeIoFileClose(io, currentSize < highestEnd ? int64_t(currentSize) : -1);
}

void CExeDiskFile::OnIoComplete(uint32_t op, uintptr_t, bool failed) {
    using namespace IExeFile;
    if (op == EXE_IO_FILE_FLUSH) {
        ASSERT(flushes);
        --flushes;
    } else if (op == EXE_IO_FILE_WRITE) {
        ASSERT(writes);
        --writes;
    } else {
        return;
    }
    if (failed)
        LogPrintW(LOG_LEVEL_ERROR, L"File %ls failed: %ls", op == EXE_IO_FILE_FLUSH ? L"flush" : L"write",
                  path.c_str());
    // The next item waits until nothing is in flight, as one data object may serve several items
    // but can carry only one request.
    if (queue.empty() || writes || flushes)
        return;
    // The front item may start only when the write just finished is on the disk. The flush's own
    // completion comes back with a different op and falls through to issue the item.
    if (op == EXE_IO_FILE_WRITE && queue.front().followFlush) {
        RequestFlush(this, -1);
        return;
    }
    const ExeDiskQueueItem item = queue.front();
    queue.pop_front();
    --s_activity;
    IssueItem(this, item);
    // IssueItem has taken the write's own reference by now, so the queue's can go.
    if (item.data)
        item.data->Release();
    // Drops the queue's reference; Completed still holds one, so the object survives this call.
    if (queue.empty())
        Release();
}

CExeDiskFile * ExeFileDiskOpen(const wchar_t fullPath[], uint32_t flags, uint32_t * error) {
    using namespace IExeFile;
    ASSERT(fullPath && error);
    COsLock hold(s_lock);
    // Done before the lookup because it may let go of the lock; from there to the return the lock
    // stays held, so no other caller sees a new file half set up.
    WaitForQueue();
    bool isNew = false;
    auto * file = static_cast<CExeDiskFile *>(OpenShared(fullPath, flags, CExeFileObject::DISK, MakeDisk, error,
                                                         &isNew));
    if (!file)
        return nullptr;
    if (isNew)
        file->currentSize = file->highestEnd = file->sizeAtOpen;
    if ((flags & FILE_OPEN_READ) && !file->contents) {
        if (file->currentSize > MAX_WHOLE_FILE) {
            LogPrintW(LOG_LEVEL_ERROR, L"File too large to read whole: %ls", fullPath);
            file->Release();
            *error = EXE_IO_BAD_PATH;
            return nullptr;
        }
        // An empty file gets an object but no read, so ExeFileDiskRead returns a valid pointer
        // with size 0 rather than null.
        file->contents = CExeFileData::Make(uint32_t(file->currentSize), 0);
        if (file->currentSize)
            StartRead(file->contents, file, file->io, 0);
    }
    return file;
}

void ExeFileDiskRelease(CExeDiskFile * file) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::Disk(file)->Release();
}

bool ExeFileDiskDelete(const wchar_t fullPath[], uint32_t * error) {
    using namespace IExeFile;
    ASSERT(fullPath && error);
    COsLock hold(s_lock);
    // The lock is held from this check through the deletion, so no open through this layer can
    // come between.
    if (AnyOpen(fullPath))
        *error = EXE_FILE_ERROR_IN_USE;
    else if (!ExeIoDeleteFile(fullPath))
        *error = EXE_FILE_ERROR_DELETE;
    else
        *error = 0;
    return *error == 0;
}

uint64_t ExeFileDiskGetWriteTime(CExeDiskFile * file) {
    COsLock hold(IExeFile::s_lock);
    return IExeFile::Disk(file)->writeTime;
}

bool ExeFileDiskIsComplete(CExeDiskFile * file) {
    COsLock hold(IExeFile::s_lock);
    const CExeFileData * contents = IExeFile::Disk(file)->contents;
    // A file without contents counts as complete, and so does one whose read failed.
    return !contents || contents->ioState != EXE_FILE_IO_READING;
}

const uint8_t * ExeFileDiskRead(CExeDiskFile * file, uint32_t * size) {
    using namespace IExeFile;
    ASSERT(size);
    COsLock hold(s_lock);
    *size = 0;
    CExeFileData * data = Disk(file)->contents;
    if (!data)
        return nullptr;
    // The use keeps this object alive even if a write replaces the file's contents during the
    // wait.
    UseData(data);
    if (data->state == EXE_FILE_DATA_FAILED) {
        LogPrintW(LOG_LEVEL_ERROR, L"File read failed: %ls", file->path.c_str());
        EndUse(data);
        return nullptr;
    }
    *size = data->size;
    return data->Bytes();
}

bool ExeFileDiskWrite(CExeDiskFile * file, const void * bytes, uint32_t size, bool ordered) {
    using namespace IExeFile;
    ASSERT(bytes || !size);
    COsLock hold(s_lock);
    Disk(file);
    WaitForQueue();
    CExeFileData * data = CExeFileData::Make(size, 0);
    if (size)
        MemCopy(data->Bytes(), bytes, size);
    // Requests and readers still using the old contents hold references of their own.
    if (file->contents)
        file->contents->Release();
    // Takes over the reference from Make, so there is no release here.
    file->contents = data;

    const uint64_t current = file->currentSize;
    auto write = [&](uint64_t offset, uint64_t count, bool followFlush) {
        Enqueue(file, {false, followFlush, data, offset, uint32_t(count)});
    };
    // With the size unchanged there is no tail to secure first, so an ordered write is then a
    // single plain write.
    if (!ordered || size == current) {
        if (size)
            write(0, size, false);
    } else if (size < current || current >= 0x100000000ull) {
        // Whole, then cut and flushed.
        if (size)
            write(0, size, false);
        Enqueue(file, {true, false, nullptr, size, 0});
    } else {
        // The new tail first; the old part is overwritten only once the tail is on the disk.
        write(current, size - current, false);
        // Growing from 100 to 160 bytes writes 100 to 160, flushes, then writes 0 to 100, so a
        // stop before the flush ends leaves the old 100 bytes untouched. A file that was empty
        // needs only the first write.
        if (current)
            write(0, current, true);
    }
    file->currentSize = size;
    return true;
}
