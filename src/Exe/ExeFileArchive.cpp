// Archives of the file layer: the disk file under the container, the I/O the container asks
// for, and its completions passed back in request order with any failed write attached.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeFileInternal.h"

#include <string>

namespace IExeFile {

// Connects an archive container to one shared disk file. Opening hands the container a set of
// callbacks whose owner is the CExeFile itself; its stream reads, writes, flushes and barriers go
// to the back end as requests, while table reads and creation writes run at once. Each queued
// write, flush or barrier is entered in the file's pending list by Track, and OnIoComplete takes
// them off in that order before the container hears of a flush or barrier. The layer's lock guards
// the container as well as the file object.
CExeFileObject * MakeArchive(const wchar_t fullPath[]) {
    return new CExeFile(fullPath);
}

CExeFile * Owner(void * owner) {
    return static_cast<CExeFile *>(owner);
}

// The number from Track travels as the user word, by which OnIoComplete finds the entry again; -1
// asks for no cut of the file.
void FlushRequest(void * owner) {
    CExeFile * file = Owner(owner);
    Issue(file, EXE_IO_FILE_FLUSH, -1, file->Track(EXE_IO_FILE_FLUSH));
}

void BarrierRequest(void * owner) {
    CExeFile * file = Owner(owner);
    Issue(file, EXE_IO_FILE_DONE, -1, file->Track(EXE_IO_FILE_DONE));
}

// The container must ask while `current` names the stream's record, so that the bytes land
// directly in that record's data object. Reads are not tracked, as they play no part in the order
// of a commit.
void StreamRead(void * owner, void * buffer, uint64_t offset, uint32_t size) {
    CExeFile * file = Owner(owner);
    ExeStreamRecord * record = file->current;
    ASSERT(record && buffer == record->data->Bytes() && size == record->data->size);
    StartRead(record->data, file, file->io, offset);
}

bool TableRead(void * owner, void * buffer, uint64_t offset, uint32_t size) {
    return ExeIoFileRead(Owner(owner)->io, buffer, offset, size, EXE_IO_REQ_NOW, 0) == EXE_IO_OK;
}

// The current stream's data object is written as it is; other bytes (the tables) as a copy.
void Write(void * owner, const void * bytes, uint64_t offset, uint32_t size) {
    CExeFile * file = Owner(owner);
    ExeStreamRecord * record = file->current;
    CExeFileData * data = record ? record->data : nullptr;
    // The stream's object can be lent only if it holds exactly these bytes, has no request running
    // (it can carry one at a time) and has no checksum waiting, which StartWrite asserts.
    if (data && bytes == data->Bytes() && size == data->size && data->ioState == EXE_FILE_IO_IDLE &&
        !data->expectedCrc) {
        data->AddRef();
    } else {
        data = CExeFileData::Make(size, 0);
        MemCopy(data->Bytes(), bytes, size);
    }
    // Completed reads this number back from the data object to tell OnIoComplete which entry has
    // finished.
    data->seq = file->Track(EXE_IO_FILE_WRITE);
    StartWrite(data, file, file->io, offset, 0, size);
    // StartWrite took a reference of its own that lasts until completion, so this one can go now.
    data->Release();
}

bool CreationWrite(void * owner, const void * bytes, uint64_t offset, uint32_t size) {
    return ExeIoFileWrite(Owner(owner)->io, bytes, offset, size, EXE_IO_REQ_NOW, 0) == EXE_IO_OK;
}

CExeFile * Archive(CExeFile * file) {
    ASSERT(file && file->kind == CExeFileObject::ARCHIVE && file->archive);
    return file;
}

} // namespace IExeFile

CExeFile::~CExeFile() {
    if (!streams.Empty()) {
        std::string text;
        for (ExeStreamRecord * record = streams.Head(); record; record = streams.Next(record)) {
            char line[32];
            StrPrintfA(line, sizeof(line), "File 0x%x:0x%x", record->id, record->stream);
            text += line;
        }
        EdWriteSection("Open files", text.c_str());
        FATAL("Archive closed with open streams");
    }
    // The container is closed before the file because it returns where its data ends. A modified
    // archive is cut there; otherwise -1 leaves the length alone.
    const uint64_t end = archive ? ExeArchiveClose(archive) : 0;
    if (io)
        ExeIoFileClose(io, archive && modified ? int64_t(end) : -1);
}

// Returns the sequence number of the new entry. With firstPendingSeq 5 and entries 5 and 6
// waiting, the third entry gets 5 + 3 - 1 = 7.
uint32_t CExeFile::Track(uint32_t op) {
    pending.push_back({op, false, false});
    return firstPendingSeq + uint32_t(pending.size()) - 1;
}

// Completions may come in any order, but entries leave only from the front. If 7 finishes while 5
// is still running, it is just marked done, and it is handled once 5 and 6 are done too.
void CExeFile::OnIoComplete(uint32_t op, uintptr_t userWord, bool failed) {
    if (op == EXE_IO_FILE_READ)
        return;
    // Unsigned subtraction keeps the index right even after the sequence numbers wrap past zero.
    const uint32_t index = uint32_t(userWord) - firstPendingSeq;
    ASSERT(index < pending.size() && pending[index].op == op);
    pending[index].done = true;
    pending[index].failed = failed;
    while (!pending.empty() && pending.front().done) {
        // Copied and removed before the container is told, so requests it makes from that call can
        // be appended by Track without disturbing this one.
        const ExeArchivePending request = pending.front();
        pending.pop_front();
        ++firstPendingSeq;
        // A write's failure is held back for the next flush or barrier: if write 5 fails and flush
        // 7 succeeds, the flush is still passed on as failed, and the flag starts afresh after it.
        if (request.op == EXE_IO_FILE_WRITE) {
            writeFailed = writeFailed || request.failed;
            continue;
        }
        const bool commitFailed = request.failed || writeFailed;
        writeFailed = false;
        if (commitFailed)
            LogPrintW(LOG_LEVEL_ERROR, L"Archive write failed: %ls", path.c_str());
        if (archive)
            ExeArchiveOnIoComplete(archive, request.op == EXE_IO_FILE_FLUSH ? ARCHIVE_IO_FLUSH : ARCHIVE_IO_BARRIER,
                                   commitFailed);
    }
}

CExeFile * ExeFileOpenArchive(const wchar_t fullPath[], uint32_t flags, uint32_t * error,
                              ArchiveProgressProc progress) {
    using namespace IExeFile;
    ASSERT(fullPath && fullPath[0] && error);
    COsLock hold(s_lock);
    bool isNew = false;
    auto * file = static_cast<CExeFile *>(OpenShared(fullPath, flags, CExeFileObject::ARCHIVE, MakeArchive, error,
                                                     &isNew));
    // Only the first open of a path builds the container; a later one gets the shared object as it
    // stands, and its flags change neither writeAccess nor the callbacks here.
    if (!file || !isNew)
        return file;
    file->writeAccess = (flags & FILE_OPEN_WRITE) != 0;
    ArchiveCallbacks callbacks{FlushRequest, StreamRead, TableRead, BarrierRequest, Write, CreationWrite};
    // With these four callbacks null, the container is left with only the two that read.
    if (file->writeRefusal) {
        callbacks.flushRequest = nullptr;
        callbacks.barrierRequest = nullptr;
        callbacks.write = nullptr;
        callbacks.creationWrite = nullptr;
    }
    file->archive = ExeArchiveOpen(file->writeAccess, callbacks, file, file->sizeAtOpen, progress,
                                   (flags & FILE_OPEN_CHECK) != 0);
    if (!file->archive) {
        file->Release();
        *error = EXE_FILE_ERROR_ARCHIVE;
        return nullptr;
    }
    return file;
}

void ExeFileArchiveAddRef(CExeFile * file) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::Archive(file)->AddRef();
}

void ExeFileArchiveRelease(CExeFile * file) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::Archive(file)->Release();
}

uint64_t ExeFileArchiveGetWriteTime(CExeFile * file) {
    COsLock hold(IExeFile::s_lock);
    return IExeFile::Archive(file)->writeTime;
}

bool ExeFileAliasId(CExeFile * file, uint32_t newId, uint32_t existingId) {
    COsLock hold(IExeFile::s_lock);
    // Set whatever the container answers; the destructor then sets the file's length to the
    // archive's end.
    IExeFile::Archive(file)->modified = true;
    return ExeArchiveAliasId(file->archive, newId, existingId);
}

bool ExeFileDeleteId(CExeFile * file, uint32_t id) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::Archive(file)->modified = true;
    return ExeArchiveDeleteId(file->archive, id);
}

bool ExeFileGetIdRange(CExeFile * file, uint32_t id, uint32_t * lowest, uint32_t * highest) {
    COsLock hold(IExeFile::s_lock);
    return ExeArchiveGetIdRange(IExeFile::Archive(file)->archive, id, lowest, highest);
}

void ExeFileSetWriteThrough(CExeFile * file, bool on) {
    COsLock hold(IExeFile::s_lock);
    IExeFile::Archive(file)->writeThrough = on;
    ExeArchiveSetWriteThrough(file->archive, on);
}

bool ExeFileArchiveWaitCommit(CExeFile * file) {
    using namespace IExeFile;
    COsLock hold(s_lock);
    Archive(file);
    uint32_t sleep = 0;
    while (ExeArchiveIsBusy(file->archive)) {
        if (file->pending.empty()) {
            // Changes wait for a commit: after a failed one for the caller to retry, else start it.
            if (ExeArchiveCommitFailed(file->archive))
                return false;
            ExeArchiveSetWriteThrough(file->archive, file->writeThrough);
            continue;
        }
        // Completed needs the lock to take entries off the pending list, so it must be free during
        // the sleep. The first sleep is passed 0, later ones 1.
        CUnlocked unlocked;
        ExeIoSleep(sleep);
        sleep = 1;
    }
    return !ExeArchiveCommitFailed(file->archive);
}

void ExeFileListEntries(CExeFile * file, TArray<ArchiveListRecord> * records) {
    ASSERT(records);
    COsLock hold(IExeFile::s_lock);
    ExeArchiveListEntries(IExeFile::Archive(file)->archive, records);
}
