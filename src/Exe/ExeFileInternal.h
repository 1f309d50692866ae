// Objects of the file layer, shared by its sources. Everything here runs under the file-layer
// lock unless it says otherwise.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeIo.h"
#include "Os/OsCritSect.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

class CExeFileObject;

// One file's or stream's bytes, allocated in one block with them and followed by two zero bytes.
class CExeFileData : public CRefCounted {
public:
    // Starts with the maker's reference; the bytes themselves are not cleared.
    static CExeFileData * Make(uint32_t size, uint32_t trailerLength);
    static CExeFileData * Of(const void * bytes);
    static void operator delete(void * block);

    uint8_t * Bytes() { return reinterpret_cast<uint8_t *>(this + 1); }
    // Marks it failed: nothing to read.
    void Fail();

    uint32_t state = 0;           // 0 good, 1 failed
    uint32_t expectedCrc = 0;     // checked when the read completes (0 = none)
    uint32_t trailerLength = 0;
    ExeIoFile * io = nullptr;
    uint32_t requestId = 0;       // of the request in flight
    uint32_t users = 0;           // a user holds one reference while above 0
    CExeFileObject * file = nullptr;  // the object its I/O works for
    uint32_t size = 0;
    uint32_t ioState = 0;         // 0 idle, 1 read in flight, 2 write in flight
    uint32_t seq = 0;             // an archive write's place among the archive's requests

private:
    CExeFileData() = default;
    static void * operator new(size_t objectSize, uint32_t dataSize);
};
static_assert(sizeof(CExeFileData) % 8 == 0);

enum : uint32_t {
    EXE_FILE_DATA_GOOD   = 0,
    EXE_FILE_DATA_FAILED = 1,
};
enum : uint32_t {
    EXE_FILE_IO_IDLE    = 0,
    EXE_FILE_IO_READING = 1,
    EXE_FILE_IO_WRITING = 2,
};

// The common part of an open disk file and an open archive.
class CExeFileObject {
public:
    enum Kind : uint32_t { DISK = 0, ARCHIVE = 1 };

    CExeFileObject(Kind kind, const wchar_t fullPath[]) : kind(kind), path(fullPath) {}
    virtual ~CExeFileObject() = default;
    // A completed request of this file (back-end operation code; failed: its result was not 0).
    virtual void OnIoComplete(uint32_t op, uintptr_t userWord, bool failed) = 0;

    void AddRef() { ++refs; }
    // The last reference closes the file and frees the object.
    void Release();
    // While busy the object holds one reference.
    void BusyUp();
    void BusyDown();

    const Kind kind;
    const std::wstring path;
    CHashLink tableLink;  // in the open-file table
    std::atomic<uint32_t> refs{1};
    uint32_t busy = 0;
    ExeIoFile * io = nullptr;
    uint32_t writeRefusal = 0;  // 0 when open for writing
    uint64_t writeTime = 0;
    uint64_t sizeAtOpen = 0;
};

struct ExeDiskQueueItem {
    bool flush;             // a truncate-and-flush at `offset`
    bool followFlush;       // a write that waits for a flush of what came before
    CExeFileData * data;    // write: the object, of which `bytes` from `offset` go to `offset`
    uint64_t offset;
    uint32_t bytes;
};

class CExeDiskFile : public CExeFileObject {
public:
    explicit CExeDiskFile(const wchar_t fullPath[]) : CExeFileObject(DISK, fullPath) {}
    ~CExeDiskFile() override;
    void OnIoComplete(uint32_t op, uintptr_t userWord, bool failed) override;

    CExeFileData * contents = nullptr;
    uint32_t flushes = 0;  // in flight
    uint32_t writes = 0;   // in flight (0 or 1)
    std::deque<ExeDiskQueueItem> queue;
    uint64_t highestEnd = 0;
    uint64_t currentSize = 0;
};

struct ExeStreamRecord {
    CHashLink link;  // in its archive's open-stream table, by table index
    uint32_t refs = 0;
    bool hasIndex = false;
    uint32_t index = 0;
    CExeFile * owner = nullptr;
    uint32_t id = 0;
    uint8_t stream = 0;
    CExeFileData * data = nullptr;
};

// A request of an archive (write, flush or barrier) whose completion is not passed on yet.
struct ExeArchivePending {
    uint32_t op;
    bool done;
    bool failed;
};

class CExeFile : public CExeFileObject {
public:
    explicit CExeFile(const wchar_t fullPath[]) : CExeFileObject(ARCHIVE, fullPath) {}
    ~CExeFile() override;
    void OnIoComplete(uint32_t op, uintptr_t userWord, bool failed) override;
    // Places an archive request among the others; returns its sequence number.
    uint32_t Track(uint32_t op);

    CExeArchive * archive = nullptr;
    THashTable<ExeStreamRecord> streams{&ExeStreamRecord::link};
    ExeStreamRecord * current = nullptr;  // set only around calls into the container
    bool writeAccess = false;
    bool modified = false;
    bool writeThrough = true;
    // Completions are passed to the container in the order of their requests, so a failed
    // write reaches it with the flush or barrier that follows.
    std::deque<ExeArchivePending> pending;
    uint32_t firstPendingSeq = 0;
    bool writeFailed = false;  // a write passed on since the last flush or barrier failed
};

namespace IExeFile {

extern COsCritSect s_lock;
// Bytes of reads and writes in flight, and the limit at which writers wait.
extern uint64_t s_outstanding;
extern uint32_t s_queueLimit;
// Requests issued and not completed, and queued disk writes (for the idle wait).
extern uint32_t s_activity;

// Leaves the lock for a wait; the caller holds it exactly once.
class CUnlocked {
public:
    CUnlocked() { s_lock.Leave(); }
    ~CUnlocked() { s_lock.Enter(); }
    CUnlocked(const CUnlocked &) = delete;
    CUnlocked & operator=(const CUnlocked &) = delete;
};

// The open-file table.
CExeFileObject * FindOpen(const wchar_t fullPath[]);
void             EnterOpen(CExeFileObject * file);
void             LeaveOpen(CExeFileObject * file);
bool             AnyOpen(const wchar_t fullPath[]);
// Shares an open object of this kind or opens the disk file (userData = the new object);
// null with *error set. `make` builds the new object.
CExeFileObject * OpenShared(const wchar_t fullPath[], uint32_t flags, CExeFileObject::Kind kind,
                            CExeFileObject * (*make)(const wchar_t fullPath[]), uint32_t * error, bool * isNew);

// Data objects.
void StartRead(CExeFileData * data, CExeFileObject * file, ExeIoFile * io, uint64_t offset);
// Writes `bytes` of the object from `from` at `offset`.
void StartWrite(CExeFileData * data, CExeFileObject * file, ExeIoFile * io, uint64_t offset, uint32_t from,
                uint32_t bytes);
// One more use; waits for a read in flight.
void UseData(CExeFileData * data);
void EndUse(CExeFileData * data);
// Waits while the queue limit is reached.
void WaitForQueue();
// Issues a flush or completion-only request that reports to the file object.
void Issue(CExeFileObject * file, uint32_t op, int64_t truncateAt, uintptr_t userWord);
void NoteIssue(uint32_t op, uint64_t offset, uint32_t bytes);

// The back end's completion callback of every file of the layer.
void Completed(ExeIoFile * io, uint32_t op, void * request, uintptr_t * userData);

// Archives.
CExeFile *        Archive(CExeFile * file);  // checks an open archive
ExeStreamRecord * FindRecord(CExeFile * file, uint32_t id, uint8_t stream);
void              DropRecord(ExeStreamRecord * record);
bool              OpenForReading(CExeFile * file, uint32_t id, uint8_t stream);
void              CopyStreamRaw(CExeFile * source, uint32_t sourceId, CExeFile * destination, uint32_t id,
                                uint8_t stream);

// Whole files and streams are read into one block.
constexpr uint64_t MAX_WHOLE_FILE = 0x7FFF0000;

#ifdef OV_DEV
// Test seams of the kept blocks: a replacement millisecond clock (null: the real one) and the
// bytes kept now.
void   TestSetBlockClock(uint32_t (*clock)());
size_t TestKeptBytes();
#endif

} // namespace IExeFile
