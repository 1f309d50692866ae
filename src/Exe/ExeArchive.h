// The data archive container: block layout, master file table, directory of file ids, free
// space, copy-on-write commits and repair. It does no I/O of its own: the owner (the file
// layer) hands it callbacks, reports every completed request back, and makes every call under
// its one lock.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

class CExeArchive;

constexpr uint32_t ARCHIVE_MAGIC = 0x1A4C5433;  // "3TL" 0x1A
constexpr uint32_t ARCHIVE_MFT_MAGIC = 0x1A74664D;  // "Mft" 0x1A
// What the log says after a loss: how the lost files come back.
constexpr char ARCHIVE_LOSS_HINT[] =
    "files the program fetches come again from the file servers, files imported into it must be imported again";

// On-disk records (little-endian).
#pragma pack(push, 1)
struct ArchiveHeader {
    uint32_t magic;
    uint32_t headerSize;
    uint32_t blockSize;
    uint32_t crc;        // of bytes 0-11
    uint64_t mftOffset;  // bytes 16-31: the tail, rewritten in place
    uint32_t mftSize;
    uint32_t flags;
};
static_assert(sizeof(ArchiveHeader) == 32);

struct MftEntry {
    uint64_t offset;
    uint32_t size;
    uint16_t trailerLength;
    uint8_t  flags;
    uint8_t  stream;
    uint32_t next;
    uint32_t crc;
};
static_assert(sizeof(MftEntry) == 24);

struct ArchiveDirSlot {
    uint32_t id;
    uint32_t index;
};
static_assert(sizeof(ArchiveDirSlot) == 8);

// One stream of a listing.
struct ArchiveListRecord {
    uint64_t offset;
    uint32_t weight;  // data size plus trailer length
    uint8_t  stream;
    uint8_t  mark;    // 0; the caller's working flags
    uint16_t zero;
    uint32_t lowestId;
    uint32_t highestId;
};
static_assert(sizeof(ArchiveListRecord) == 24);
#pragma pack(pop)

enum : uint32_t {
    ARCHIVE_FLAG_CHANGING = 1,  // a change batch is open
    ARCHIVE_FLAG_REPAIR   = 2,  // repair at the next open
};

enum : uint8_t {
    MFT_FLAG_USED  = 1,
    MFT_FLAG_FIRST = 2,
};

// Completion kinds reported to ExeArchiveOnIoComplete.
enum : uint32_t {
    ARCHIVE_IO_FLUSH   = 0,
    ARCHIVE_IO_READ    = 1,
    ARCHIVE_IO_BARRIER = 2,
    ARCHIVE_IO_WRITE   = 3,
};

// The owner's I/O. Each receives the owner's pointer first. An archive opened without write
// access gets null flush, barrier, write and creation write.
struct ArchiveCallbacks {
    void (*flushRequest)(void * owner);  // completes as ARCHIVE_IO_FLUSH
    void (*streamRead)(void * owner, void * buffer, uint64_t offset, uint32_t size);  // asynchronous
    bool (*tableRead)(void * owner, void * buffer, uint64_t offset, uint32_t size);   // at once
    void (*barrierRequest)(void * owner);  // completes as ARCHIVE_IO_BARRIER after all before it
    void (*write)(void * owner, const void * data, uint64_t offset, uint32_t size);  // asynchronous, ordered
    bool (*creationWrite)(void * owner, const void * data, uint64_t offset, uint32_t size);  // at once
};

using ArchiveProgressProc = void (*)(uint32_t step, uint32_t total);

// Null when the archive cannot be opened (and, with create, not made new either). With `check`
// every stored file is checked as by a repair, even when the archive loads whole.
CExeArchive * ExeArchiveOpen(bool create, const ArchiveCallbacks & callbacks, void * owner, uint64_t fileSize,
                             ArchiveProgressProc progress, bool check = false);
// Frees the archive without committing; returns the end mark the owner truncates to when changed.
uint64_t ExeArchiveClose(CExeArchive * archive);
// `failed`: the request, or a write queued before a flush, did not reach the disk. A failed
// commit leaves the header on the previous table and keeps the changes pending.
void     ExeArchiveOnIoComplete(CExeArchive * archive, uint32_t kind, bool failed);
// Whether the most recent commit failed (until one succeeds).
bool     ExeArchiveCommitFailed(CExeArchive * archive);
// Whether changes are pending or a commit is in flight.
bool     ExeArchiveIsBusy(CExeArchive * archive);

bool     ExeArchiveFindStream(CExeArchive * archive, uint32_t id, uint8_t stream, uint32_t * index);
bool     ExeArchiveGetStreamInfo(CExeArchive * archive, uint32_t id, uint8_t stream, uint32_t * index,
                                 uint32_t * size, uint32_t * trailerLength);
// Starts the read of an entry with data; *crc is the stored CRC for the owner to check.
void     ExeArchiveReadStream(CExeArchive * archive, uint32_t index, void * buffer, uint32_t * crc);
// Returns the table index of the stream's entry.
uint32_t ExeArchiveWriteStream(CExeArchive * archive, uint32_t id, uint8_t stream, const void * data,
                               uint32_t size, uint16_t trailerLength);
bool     ExeArchiveAliasId(CExeArchive * archive, uint32_t newId, uint32_t existingId);
bool     ExeArchiveDeleteId(CExeArchive * archive, uint32_t id);
bool     ExeArchiveGetIdRange(CExeArchive * archive, uint32_t id, uint32_t * lowest, uint32_t * highest);
void     ExeArchiveSetWriteThrough(CExeArchive * archive, bool on);
void     ExeArchiveListEntries(CExeArchive * archive, TArray<ArchiveListRecord> * records);
void     ExeArchiveRequestRepair(CExeArchive * archive);
