// Change batches and the copy-on-write commit: tables first, flush, header tail, flush, barrier.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IArchive {
namespace {

// The tail starts after the checksummed front part, so rewriting its 16 bytes leaves the stored
// CRC valid.
constexpr uint32_t TAIL_OFFSET = 16;

// The header keeps pointing at the previous table; what the batch freed stays unusable.
void FailCommit(CExeArchive * archive) {
    LogPrintA(LOG_LEVEL_ERROR, "Archive commit failed; changes stay pending");
    archive->space.AbortCommit();
    archive->commitState = 0;
    archive->commitIoFailed = false;
    archive->commitFailed = true;
    // Commit cleared this at its start. Setting it again, with the changing flag still on in the
    // header, lets a later Commit retry.
    archive->changesPending = true;
}

void FinishCommit(CExeArchive * archive) {
    archive->space.FinishCommit();
    archive->commitState = 0;
    archive->commitFailed = false;
    // Changes made while the commit was in flight have set this again. They form the next batch,
    // so the changing flag stays on for them.
    if (!archive->changesPending) {
        archive->header.flags &= ~ARCHIVE_FLAG_CHANGING;
        // No flush follows: if this write is lost, the header only keeps the changing flag, which
        // does not force a check at the next open.
        WriteTail(archive);
    } else if (archive->writeThrough) {
        Commit(archive);
    }
}

}  // namespace

void WriteTail(CExeArchive * archive) {
    if (!archive->callbacks.write)
        return;
    auto bytes = reinterpret_cast<const uint8_t *>(&archive->header);
    archive->callbacks.write(archive->owner, bytes + TAIL_OFFSET, TAIL_OFFSET, sizeof(ArchiveHeader) - TAIL_OFFSET);
}

void BeginChange(CExeArchive * archive) {
    ASSERT(archive->writeAccess);
    archive->changesPending = true;
    // During a commit the flag is already on, and the tail is left to the commit's own steps.
    if (archive->commitState == 0) {
        archive->header.flags |= ARCHIVE_FLAG_CHANGING;
        WriteTail(archive);
    }
}

void Commit(CExeArchive * archive) {
    ASSERT(archive->writeAccess);
    ASSERT(archive->changesPending && archive->commitState == 0 && (archive->header.flags & ARCHIVE_FLAG_CHANGING));
    // Cleared before anything is written, so that changes arriving during the commit can be told
    // from those it covers.
    archive->changesPending = false;
    archive->space.StartCommit();

    const auto & slots = archive->slots;
    uint32_t dirSize = uint32_t(slots.size() * sizeof(ArchiveDirSlot));
    // The directory is placed before the table, because the table holds the directory's entry with
    // its new offset and CRC.
    StoreData(archive, ENTRY_DIRECTORY, dirSize, 0, CrcUpdate(0, slots.data(), dirSize));
    if (dirSize)
        archive->callbacks.write(archive->owner, slots.data(), archive->mft[ENTRY_DIRECTORY].offset, dirSize);

    MftHead & head = Head(archive);
    // Wraps from the largest value to 1, skipping 0.
    head.sequence = head.sequence == UINT32_MAX ? 1 : head.sequence + 1;
    head.count = uint32_t(archive->mft.size());
    uint32_t tableSize = uint32_t(archive->mft.size() * sizeof(MftEntry));
    StoreData(archive, ENTRY_TABLE, tableSize, 0, TableCrc(archive));
    const MftEntry & table = archive->mft[ENTRY_TABLE];
    // Kept aside until the flush completes; the header must not name a table that may not be on
    // disk yet.
    archive->newTableOffset = table.offset;
    archive->newTableSize = tableSize;
    archive->callbacks.write(archive->owner, archive->mft.data(), table.offset, tableSize);

    archive->commitState = 1;
    archive->commitIoFailed = false;
    archive->callbacks.flushRequest(archive->owner);
}

void CommitIfIdle(CExeArchive * archive) {
    // With write-through off, changes gather until ExeArchiveSetWriteThrough is called. During a
    // commit, FinishCommit picks them up.
    if (archive->commitState == 0 && archive->writeThrough)
        Commit(archive);
}

}  // namespace IArchive

using namespace IArchive;

// Drives the commit from the owner's completions. State 0 is idle, state 1 waits for the flush of
// the tables, and state 2 for the header tail's flush and the barrier behind it. Other
// completions, such as reads, change nothing.
void ExeArchiveOnIoComplete(CExeArchive * archive, uint32_t kind, bool failed) {
    ASSERT(archive);
    if (archive->commitState == 1 && kind == ARCHIVE_IO_FLUSH) {
        if (failed)
            return FailCommit(archive);
        // The new tables are on disk now, so the header may point at them. A crash before this
        // point leaves the previous table in use.
        archive->header.mftOffset = archive->newTableOffset;
        archive->header.mftSize = archive->newTableSize;
        WriteTail(archive);
        archive->commitState = 2;
        archive->callbacks.flushRequest(archive->owner);
        archive->callbacks.barrierRequest(archive->owner);
    } else if (archive->commitState == 2 && kind == ARCHIVE_IO_FLUSH) {
        // Only noted: the commit ends at the barrier, so no barrier is left outstanding to be
        // taken for a later commit's.
        archive->commitIoFailed |= failed;
    } else if (archive->commitState == 2 && kind == ARCHIVE_IO_BARRIER) {
        if (failed || archive->commitIoFailed)
            return FailCommit(archive);
        FinishCommit(archive);
    }
}

bool ExeArchiveCommitFailed(CExeArchive * archive) {
    ASSERT(archive);
    return archive->commitFailed;
}

bool ExeArchiveIsBusy(CExeArchive * archive) {
    ASSERT(archive);
    return archive->changesPending || archive->commitState != 0;
}

void ExeArchiveSetWriteThrough(CExeArchive * archive, bool on) {
    ASSERT(archive);
    archive->writeThrough = on;
    // Either value of `on` commits what is pending, so switching write-through off also works as a
    // one-time commit.
    if (archive->changesPending && archive->commitState == 0)
        Commit(archive);
}

uint32_t ExeArchiveWriteStream(CExeArchive * archive, uint32_t id, uint8_t stream, const void * data, uint32_t size,
                               uint16_t trailerLength) {
    ASSERT(archive && id && (data || !size));
    if (!archive->changesPending)
        BeginChange(archive);
    uint32_t head = DirFind(archive, id);
    if (!head) {
        head = CreateEntry(archive, stream, 0);
        DirInsert(archive, id, head);
    }
    // A new id's head was just created for this stream; another entry is needed only when an
    // existing id lacks the stream.
    uint32_t index = FindInChain(archive, head, stream);
    if (!index)
        index = CreateEntry(archive, stream, head);
    // Must precede the write: it places the data, and the entry's offset is read from the table
    // afterwards.
    StoreData(archive, index, size, trailerLength, size ? CrcUpdate(0, data, size) : 0);
    if (size)
        archive->callbacks.write(archive->owner, data, archive->mft[index].offset, size);
    CommitIfIdle(archive);
    return index;
}

bool ExeArchiveAliasId(CExeArchive * archive, uint32_t newId, uint32_t existingId) {
    ASSERT(archive && newId);
    uint32_t head = DirFind(archive, existingId);
    if (!head)
        return false;
    // Going on would remove the very id whose chain is to be shared.
    if (newId == existingId)
        return true;
    if (DirFind(archive, newId))
        DirRemoveAndFree(archive, newId);
    DirInsert(archive, newId, head);
    if (!archive->changesPending)
        BeginChange(archive);
    CommitIfIdle(archive);
    return true;
}

bool ExeArchiveDeleteId(CExeArchive * archive, uint32_t id) {
    ASSERT(archive);
    if (!id || !DirFind(archive, id))
        return false;
    DirRemoveAndFree(archive, id);
    if (!archive->changesPending)
        BeginChange(archive);
    CommitIfIdle(archive);
    return true;
}

void ExeArchiveRequestRepair(CExeArchive * archive) {
    ASSERT(archive);
    archive->header.flags |= ARCHIVE_FLAG_REPAIR;
    // During a commit the flag waits in memory and goes out with the next tail write. FinishCommit
    // clears only the changing flag, so the request survives it.
    if (archive->commitState == 0)
        WriteTail(archive);
}
