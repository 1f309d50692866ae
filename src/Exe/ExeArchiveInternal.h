// Inside of the archive container: the object and the helpers its source files share.
#pragma once
#include "Base/rtl/BTree.h"
#include "Exe/ExeArchive.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace IArchive {

constexpr uint32_t FIRST_FILE_ENTRY = 16;
constexpr uint32_t ENTRY_HEADER = 1;
constexpr uint32_t ENTRY_DIRECTORY = 2;
constexpr uint32_t ENTRY_TABLE = 3;
constexpr uint32_t NEW_BLOCK_SIZE = 512;
constexpr uint32_t REPAIR_PIECE = 0x100000;

// Entry 0 of a table.
#pragma pack(push, 1)
struct MftHead {
    uint32_t magic;
    uint32_t sequence;
    uint32_t zero;
    uint32_t count;
    uint64_t reserved;
};
static_assert(sizeof(MftHead) == sizeof(MftEntry));
#pragma pack(pop)

struct Extent {
    uint64_t offset;
    uint64_t size;  // whole blocks; gaps of a large file may pass 4 GiB
};

// Free space: best fit through a tree ordered by size, neighbour merging through one ordered by
// offset. Freed space waits in the pending list, then in the committing list until the barrier
// of the commit that took it there.
class CSpace {
public:
    CSpace();
    ~CSpace();
    CSpace(const CSpace &) = delete;
    CSpace & operator=(const CSpace &) = delete;

    void     Reset(uint32_t blockSize);
    uint64_t Allocate(uint32_t size);
    void     Free(uint64_t offset, uint32_t size);
    // Space that is free at once (gaps found when the space is built from a table).
    void     Release(uint64_t offset, uint64_t size);
    void     StartCommit();
    void     FinishCommit();
    void     AbortCommit();
    uint64_t EndMark() const { return m_endMark; }
    void     SetEndMark(uint64_t endMark) { m_endMark = endMark; }
    uint64_t Round(uint64_t size) const { return (size + m_blockSize - 1) & ~uint64_t(m_blockSize - 1); }

    // Tests and checks: every free extent in ascending offset order.
    std::vector<Extent> FreeExtents();

private:
    void Insert(const Extent & extent);
    void Remove(const Extent & extent);

    uint32_t m_blockSize = NEW_BLOCK_SIZE;
    uint64_t m_endMark = 0;
    BTree m_bySize;
    BTree m_byOffset;
    std::vector<Extent> m_pending;
    std::vector<Extent> m_committing;
};

}  // namespace IArchive

class CExeArchive {
public:
    ArchiveCallbacks callbacks{};
    void * owner = nullptr;
    uint64_t fileSize = 0;
    ArchiveProgressProc progress = nullptr;
    bool writeAccess = false;

    ArchiveHeader header{};
    uint32_t blockSize = IArchive::NEW_BLOCK_SIZE;

    // The table image (entry 0 holds the count only when stored) and the free indexes.
    std::vector<MftEntry> mft;
    std::vector<uint32_t> freeEntries;

    // Directory: the stored slots, free slot positions, id -> slot, and the aliases of each table
    // index as a list through the slots (positions + 1, 0 ends).
    std::vector<ArchiveDirSlot> slots;
    std::vector<uint32_t> freeSlots;
    std::unordered_map<uint32_t, uint32_t> slotOfId;
    std::vector<uint32_t> aliasFirst;  // by table index
    std::vector<uint32_t> aliasNext;   // by slot position

    IArchive::CSpace space;

    bool writeThrough = true;
    bool changesPending = false;
    uint32_t commitState = 0;
    bool commitFailed = false;
    bool commitIoFailed = false;  // a flush of the current commit failed after the tail went out
    uint64_t newTableOffset = 0;
    uint32_t newTableSize = 0;
};

namespace IArchive {

MftHead &       Head(CExeArchive * archive);
uint32_t        TableCrc(const CExeArchive * archive);
bool            IsChainHead(const MftEntry & entry);
// Index of a chain's entry for `stream`, or 0.
uint32_t        FindInChain(const CExeArchive * archive, uint32_t head, uint8_t stream);
uint32_t        CreateEntry(CExeArchive * archive, uint8_t stream, uint32_t head);
void            FreeChain(CExeArchive * archive, uint32_t head);
// Frees the entries from `first` along `next`.
void            FreeEntries(CExeArchive * archive, uint32_t first);
void            StoreData(CExeArchive * archive, uint32_t index, uint32_t size, uint16_t trailerLength,
                          uint32_t crc);
// Loads a table (and the space from it); the sequence number is reported.
bool            LoadTable(CExeArchive * archive, uint64_t offset, uint32_t size, uint32_t * sequence);
// Loads the directory of a loaded table, or resets it when the table has no file entries.
bool            LoadDirectoryOfTable(CExeArchive * archive);
bool            HasFileEntries(const CExeArchive * archive);
void            ResetTable(CExeArchive * archive);

void            ResetDirectory(CExeArchive * archive);
uint32_t        DirFind(const CExeArchive * archive, uint32_t id);  // table index, or 0 when unknown
void            DirInsert(CExeArchive * archive, uint32_t id, uint32_t index);
bool            DirNamed(const CExeArchive * archive, uint32_t index);
std::vector<uint32_t> DirAliases(const CExeArchive * archive, uint32_t index);
// Returns the table index when its last alias went, else 0.
uint32_t        DirRemove(CExeArchive * archive, uint32_t id);
// Removes the id and frees its chain when no other id names it.
void            DirRemoveAndFree(CExeArchive * archive, uint32_t id);
bool            LoadDirectory(CExeArchive * archive, const MftEntry & entry);

void            BeginChange(CExeArchive * archive);
void            Commit(CExeArchive * archive);
void            WriteTail(CExeArchive * archive);
// After a change: commit when idle and writing through.
void            CommitIfIdle(CExeArchive * archive);

bool            Repair(CExeArchive * archive, bool loaded);

}  // namespace IArchive
