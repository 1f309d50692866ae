// The master file table: entries, chains and loading a stored table.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace IArchive {
namespace {

// Manages the table of entries, in which the first 16 are reserved and the rest form one linked
// chain per file, with one entry per stream. CreateEntry, StoreData and FreeEntries change entries
// and pass their extents to the space object. LoadTable replaces the table with a stored one after
// checking its head, CRC, extents and chains, and derives the free indexes and the free space from
// it. LoadDirectoryOfTable must follow, since it relies on the loaded entries.
constexpr uint32_t HEAD_ENTRIES = 16;

bool ValidReserved(const MftEntry & entry) {
    return (entry.flags & 3) == 3 && !entry.trailerLength && !entry.stream && !entry.next;
}

// Subtracting instead of adding avoids overflow with a huge offset. In a file of 1000 bytes,
// offset 900 with size 200 fails because 200 exceeds the 100 left.
bool WithinFile(uint64_t offset, uint64_t size, uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// Every used entry lies on exactly one path of `next` links inside the file entries, starting at
// a chain head (or, for entries no head reaches, at one without a predecessor), with each stream
// number once. A shared entry or a link into a head or an unused entry would later be freed twice.
bool ChainsValid(const std::vector<MftEntry> & mft) {
    const uint32_t n = uint32_t(mft.size());
    for (uint32_t i = 0; i < FIRST_FILE_ENTRY; ++i)
        if (mft[i].next)
            return false;  // the head and the reserved entries link nowhere
    std::vector<uint8_t> linked(n, 0);
    for (uint32_t i = FIRST_FILE_ENTRY; i < n; ++i) {
        uint32_t next = mft[i].next;
        if (!(mft[i].flags & MFT_FLAG_USED) || !next)
            continue;
        // The target must be a used file entry that is no head and has no other predecessor. With
        // one predecessor at most, the walks below cannot run in circles from a start.
        if (next < FIRST_FILE_ENTRY || next >= n || (mft[next].flags & 3) != MFT_FLAG_USED || linked[next])
            return false;
        linked[next] = 1;
    }
    // In a ring such as 20 -> 21 -> 20 both entries are linked, so neither serves as a start and
    // both stay unreached.
    std::vector<uint8_t> reached(n, 0);
    for (uint32_t i = FIRST_FILE_ENTRY; i < n; ++i) {
        if (!(mft[i].flags & MFT_FLAG_USED) || linked[i])
            continue;
        std::bitset<256> streams;
        for (uint32_t at = i; at; at = mft[at].next) {
            reached[at] = 1;
            if (streams.test(mft[at].stream))
                return false;  // a stream appears once in a file
            streams.set(mft[at].stream);
        }
    }
    // What is left are rings without a start.
    for (uint32_t i = FIRST_FILE_ENTRY; i < n; ++i)
        if ((mft[i].flags & MFT_FLAG_USED) && !reached[i])
            return false;
    return true;
}

// The space from the extents of a table; false when two overlap or one passes the file's end.
bool BuildSpace(CExeArchive * archive) {
    CSpace & space = archive->space;
    space.Reset(archive->blockSize);
    std::vector<Extent> used;
    for (const MftEntry & entry : archive->mft)
        if (entry.size)
            used.push_back({entry.offset, entry.size});
    // In offset order, comparing each extent with the end of the one before is enough to find an
    // overlap.
    std::sort(used.begin(), used.end(), [](const Extent & a, const Extent & b) { return a.offset < b.offset; });
    std::vector<Extent> gaps;
    uint64_t end = 0;
    for (const Extent & extent : used) {
        if (extent.offset < end || !WithinFile(extent.offset, extent.size, archive->fileSize))
            return false;
        if (extent.offset > end)
            gaps.push_back({end, extent.offset - end});
        // The end is rounded because space is handed out in whole blocks. After 1000 bytes at 0
        // with blocks of 512, the end is 1024, and a next extent at 2048 leaves a gap of 1024
        // bytes.
        end = extent.offset + space.Round(extent.size);
    }
    // The end mark must be set before the gaps are released: Release would take a gap at or above
    // the mark for the end of the file and lower the mark instead of storing the gap.
    space.SetEndMark(end);
    for (const Extent & gap : gaps)
        space.Release(gap.offset, gap.size);
    return true;
}

}  // namespace

MftHead & Head(CExeArchive * archive) {
    return *reinterpret_cast<MftHead *>(&archive->mft[0]);
}

uint32_t TableCrc(const CExeArchive * archive) {
    auto bytes = reinterpret_cast<const uint8_t *>(archive->mft.data());
    size_t total = archive->mft.size() * sizeof(MftEntry);
    // Leaves out entry 3, the table's own, because the result is stored there. With 24 bytes per
    // entry, the first 72 bytes are covered and the sum resumes at byte 96.
    uint32_t crc = CrcUpdate(0, bytes, 3 * sizeof(MftEntry));
    return CrcUpdate(crc, bytes + 4 * sizeof(MftEntry), total - 4 * sizeof(MftEntry));
}

bool IsChainHead(const MftEntry & entry) {
    return (entry.flags & 3) == 3;
}

// The head itself is searched too. The step count turns a ring into an assertion instead of an
// endless loop.
uint32_t FindInChain(const CExeArchive * archive, uint32_t head, uint8_t stream) {
    const auto & mft = archive->mft;
    for (uint32_t at = head, steps = 0; at; at = mft[at].next, ++steps) {
        ASSERT(at < mft.size() && steps < mft.size());
        if (mft[at].stream == stream)
            return at;
    }
    return 0;
}

uint32_t CreateEntry(CExeArchive * archive, uint8_t stream, uint32_t head) {
    auto & mft = archive->mft;
    uint32_t index;
    if (!archive->freeEntries.empty()) {
        index = archive->freeEntries.back();
        archive->freeEntries.pop_back();
    } else {
        // Keeps the byte size of the table within 32 bits.
        ASSERT(mft.size() < UINT32_MAX / sizeof(MftEntry));
        index = uint32_t(mft.size());
        mft.resize(index + 1);
    }
    ASSERT(index >= FIRST_FILE_ENTRY && index < mft.size() && !(mft[index].flags & MFT_FLAG_USED));
    // Taken after the resize, which may move the entries.
    MftEntry & entry = mft[index];
    entry = {};
    entry.stream = stream;
    if (!head) {
        entry.flags = MFT_FLAG_USED | MFT_FLAG_FIRST;
    } else {
        ASSERT(head < mft.size() && IsChainHead(mft[head]));
        ASSERT(!FindInChain(archive, head, stream));
        entry.flags = MFT_FLAG_USED;
        // The new entry goes right behind the head, so the index that the directory names stays
        // the same. Adding 25 to 20 -> 21 gives 20 -> 25 -> 21.
        entry.next = mft[head].next;
        mft[head].next = index;
    }
    return index;
}

void FreeChain(CExeArchive * archive, uint32_t head) {
    ASSERT(head >= FIRST_FILE_ENTRY && head < archive->mft.size() && IsChainHead(archive->mft[head]));
    FreeEntries(archive, head);
}

void FreeEntries(CExeArchive * archive, uint32_t first) {
    auto & mft = archive->mft;
    for (uint32_t at = first; at;) {
        ASSERT(at >= FIRST_FILE_ENTRY && at < mft.size() && (mft[at].flags & MFT_FLAG_USED));
        // Read before the entry is cleared, or the rest of the chain would be lost.
        uint32_t next = mft[at].next;
        if (mft[at].size)
            archive->space.Free(mft[at].offset, mft[at].size);
        mft[at] = {};
        // The last entry is cut off and others go to the free list. Freeing 28 -> 29 in a table of
        // 30 lists 28 and pops 29; index 28 still lies inside the table.
        if (at + 1 == mft.size())
            mft.pop_back();
        else
            archive->freeEntries.push_back(at);
        at = next;
    }
}

// Points an entry at a newly allocated extent. The old extent is only queued by Free, so Allocate
// cannot return the same place and the old data is not overwritten. A size of 0 leaves the entry
// without an extent.
void StoreData(CExeArchive * archive, uint32_t index, uint32_t size, uint16_t trailerLength, uint32_t crc) {
    ASSERT(index && index < archive->mft.size());
    MftEntry & entry = archive->mft[index];
    if (entry.size)
        archive->space.Free(entry.offset, entry.size);
    entry.offset = size ? archive->space.Allocate(size) : 0;
    entry.size = size;
    entry.trailerLength = trailerLength;
    entry.crc = index == ENTRY_HEADER ? 0 : crc;
    // The header must lie at offset 0, so it has to be stored first, while the space is still
    // empty.
    ASSERT(index != ENTRY_HEADER || entry.offset == 0);
}

// The unflagged reserved entries are not put on the free list, so CreateEntry cannot hand them
// out. The space and the directory are left alone.
void ResetTable(CExeArchive * archive) {
    archive->mft.assign(HEAD_ENTRIES, MftEntry{});
    archive->freeEntries.clear();
    Head(archive) = {ARCHIVE_MFT_MAGIC, 0, 0, HEAD_ENTRIES, 0};
    for (uint32_t index : {ENTRY_HEADER, ENTRY_TABLE, ENTRY_DIRECTORY})
        archive->mft[index].flags = MFT_FLAG_USED | MFT_FLAG_FIRST;
}

bool HasFileEntries(const CExeArchive * archive) {
    for (size_t i = FIRST_FILE_ENTRY; i < archive->mft.size(); ++i)
        if (archive->mft[i].flags & MFT_FLAG_USED)
            return true;
    return false;
}

// Once the new table is swapped in, a failure leaves the archive holding a rejected table; the
// caller must load another or reset.
bool LoadTable(CExeArchive * archive, uint64_t offset, uint32_t size, uint32_t * sequence) {
    if (size % sizeof(MftEntry) || size / sizeof(MftEntry) < HEAD_ENTRIES ||
        !WithinFile(offset, size, archive->fileSize))
        return false;
    const uint32_t n = size / sizeof(MftEntry);
    // The reserved entries are read and checked before room is made for the full table.
    std::vector<MftEntry> mft(HEAD_ENTRIES);
    if (!archive->callbacks.tableRead(archive->owner, mft.data(), offset, HEAD_ENTRIES * sizeof(MftEntry)))
        return false;
    MftHead head;
    std::memcpy(&head, &mft[0], sizeof head);
    if (head.magic != ARCHIVE_MFT_MAGIC || head.zero || head.count != n)
        return false;
    for (uint32_t index : {ENTRY_HEADER, ENTRY_DIRECTORY, ENTRY_TABLE})
        if (!ValidReserved(mft[index]))
            return false;
    // The table must name its own place, so an image copied to another offset is refused.
    if (mft[ENTRY_HEADER].offset || mft[ENTRY_HEADER].size != sizeof(ArchiveHeader) ||
        mft[ENTRY_TABLE].offset != offset || mft[ENTRY_TABLE].size != size)
        return false;
    mft.resize(n);
    if (n > HEAD_ENTRIES &&
        !archive->callbacks.tableRead(archive->owner, &mft[HEAD_ENTRIES], offset + HEAD_ENTRIES * sizeof(MftEntry),
                                      (n - HEAD_ENTRIES) * sizeof(MftEntry)))
        return false;
    archive->mft.swap(mft);
    // Runs after the swap because TableCrc works on the archive's table.
    if (TableCrc(archive) != archive->mft[ENTRY_TABLE].crc)
        return false;
    for (const MftEntry & entry : archive->mft)
        if (entry.size && (entry.offset % archive->blockSize ||
                           !WithinFile(entry.offset, entry.size, archive->fileSize)))
            return false;
    if (!ChainsValid(archive->mft))
        return false;
    archive->freeEntries.clear();
    // Counting down leaves the lowest index at the back, where CreateEntry takes it first. With 17
    // and 19 unused, the list is 19, 17.
    for (uint32_t i = n; i-- > FIRST_FILE_ENTRY;)
        if (!(archive->mft[i].flags & MFT_FLAG_USED))
            archive->freeEntries.push_back(i);
    if (!BuildSpace(archive))
        return false;
    *sequence = head.sequence;
    return true;
}

bool LoadDirectoryOfTable(CExeArchive * archive) {
    if (!HasFileEntries(archive)) {
        ResetDirectory(archive);
        return true;
    }
    const MftEntry entry = archive->mft[ENTRY_DIRECTORY];
    // Once there are file entries, an empty directory counts as a failure, since nothing would
    // name them.
    return entry.size && !entry.trailerLength && LoadDirectory(archive, entry);
}

}  // namespace IArchive
