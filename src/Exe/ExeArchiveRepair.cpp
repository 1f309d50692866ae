// Repair: find the newest table that loads with its directory, then drop every chain whose
// stored data no longer matches its CRC.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace IArchive {
namespace {

// Recovers an archive in memory in two stages that share one progress count and one read buffer.
// If no table is loaded yet, SearchTable tries each possible table head in the file and settles on
// the newest that loads with its directory. CheckEntries then compares the stored data with the
// CRCs and drops whole chains through the directory. Repair runs the stages in this order and
// finally points the header at the table in use; it only reads from the file.
struct Steps {
    CExeArchive * archive;
    uint32_t total;
    void Report(uint32_t step) const {
        if (archive->progress)
            archive->progress(step, total);
    }
};

bool LoadCandidate(CExeArchive * archive, uint64_t offset, uint32_t size, uint32_t * sequence) {
    return LoadTable(archive, offset, size, sequence) && LoadDirectoryOfTable(archive);
}

// Scans the file for table heads; the archive is left holding the newest table that loads.
bool SearchTable(CExeArchive * archive, const Steps & steps, std::vector<uint8_t> & buffer) {
    bool found = false;
    bool holdsBest = false;
    uint32_t bestSequence = 0;
    uint64_t bestOffset = 0;
    uint32_t bestSize = 0;
    const uint64_t fileSize = archive->fileSize;
    uint32_t step = 0;
    for (uint64_t piece = 0; piece < fileSize; piece += REPAIR_PIECE, ++step) {
        steps.Report(step);
        uint32_t length = uint32_t(std::min<uint64_t>(REPAIR_PIECE, fileSize - piece));
        if (!archive->callbacks.tableRead(archive->owner, buffer.data(), piece, length))
            continue;
        // Table heads are looked for at block boundaries only. Repair asserts that a piece is a
        // whole number of blocks, so this grid continues unbroken from one piece to the next.
        for (uint32_t at = 0; at + sizeof(MftHead) <= length; at += archive->blockSize) {
            MftHead head;
            std::memcpy(&head, &buffer[at], sizeof head);
            // Cheap tests come before the costly load. The upper limit keeps the byte size within
            // 32 bits: an entry has 24 bytes, so a count of 16 gives 384.
            if (head.magic != ARCHIVE_MFT_MAGIC || head.zero || head.count < 16 ||
                head.count > UINT32_MAX / sizeof(MftEntry))
                continue;
            uint32_t sequence;
            // Even a failed load may replace the table, directory and space held by the archive,
            // so holdsBest is cleared before the result is looked at.
            bool loaded = LoadCandidate(archive, piece + at, uint32_t(head.count * sizeof(MftEntry)), &sequence);
            holdsBest = false;
            if (!loaded)
                continue;
            // The signed difference survives a wrap of the sequence number: 1 after 0xFFFFFFFE
            // gives 3 and counts as newer. On a tie the first one found stays.
            if (!found || int32_t(sequence - bestSequence) > 0) {
                found = holdsBest = true;
                bestSequence = sequence;
                bestOffset = piece + at;
                bestSize = uint32_t(head.count * sizeof(MftEntry));
            }
        }
    }
    if (!found)
        return false;
    uint32_t sequence;
    // A later candidate may have overwritten the best one, which is then loaded again from its
    // place in the file.
    return holdsBest || LoadCandidate(archive, bestOffset, bestSize, &sequence);
}

uint32_t DataCrc(CExeArchive * archive, const MftEntry & entry, std::vector<uint8_t> & buffer) {
    uint64_t fileSize = archive->fileSize;
    // The offset is tested first so that the subtraction cannot wrap. An entry within the file
    // also never needs more than the buffer, which is the smaller of a piece and the file size.
    if (!entry.size || entry.offset > fileSize || entry.size > fileSize - entry.offset)
        return 0;
    uint32_t crc = 0;
    for (uint32_t done = 0; done < entry.size;) {
        uint32_t length = std::min<uint32_t>(REPAIR_PIECE, entry.size - done);
        // The complement differs from the stored CRC whatever its value, so the comparison in
        // CheckEntries must fail.
        if (!archive->callbacks.tableRead(archive->owner, buffer.data(), entry.offset + done, length))
            return ~entry.crc;  // unreadable counts as damaged
        crc = CrcUpdate(crc, buffer.data(), length);
        done += length;
    }
    return crc;
}

// Frees the chain that holds `index` and every id that names it; adds those ids to `dropped`.
void DropChainOf(CExeArchive * archive, uint32_t index, const std::vector<uint32_t> & previous,
                 std::vector<uint32_t> * dropped) {
    // Damage may sit in the middle of a chain, but the ids name its head. In 20 -> 25 -> 22,
    // damage in 22 leads back over 25 to 20. The step limit ends the walk even if the links formed
    // a ring.
    uint32_t first = index;
    for (size_t steps = 0; previous[first] && steps < previous.size(); ++steps)
        first = previous[first];
    if (!DirNamed(archive, first)) {
        FreeEntries(archive, first);
        return;
    }
    // The chain is freed together with the last of these ids; until then DirRemove returns 0.
    for (uint32_t id : DirAliases(archive, first)) {
        DirRemoveAndFree(archive, id);
        dropped->push_back(id);
    }
}

// What a repair lost, said where a person sees it: the ids of the files dropped (the first few).
void ReportDropped(const std::vector<uint32_t> & dropped) {
    constexpr size_t LISTED = 8;
    std::string ids;
    for (size_t i = 0; i < dropped.size() && i < LISTED; ++i) {
        // The longest text, ", 0xffffffff", takes 13 bytes with its terminator.
        char id[16];
        std::snprintf(id, sizeof id, "%s0x%x", i ? ", " : "", unsigned(dropped[i]));
        ids += id;
    }
    if (dropped.size() > LISTED)
        ids += ", ...";
    LogPrintA(LOG_LEVEL_ERROR, "Archive repair dropped damaged files: %u (ids %s); %s", unsigned(dropped.size()),
              ids.c_str(), ARCHIVE_LOSS_HINT);
}

void CheckEntries(CExeArchive * archive, const Steps & steps, uint32_t firstStep, uint32_t checkSteps,
                  std::vector<uint8_t> & buffer) {
    const uint32_t n = uint32_t(archive->mft.size());
    std::vector<uint32_t> previous(n, 0);
    for (uint32_t i = FIRST_FILE_ENTRY; i < n; ++i)
        if ((archive->mft[i].flags & MFT_FLAG_USED) && archive->mft[i].next)
            previous[archive->mft[i].next] = i;
    uint32_t step = firstStep;
    std::vector<uint32_t> dropped;
    // Dropping a chain clears its entries, so its later members are skipped, and it may shrink the
    // table, so the size is read anew. The previous array and n keep the original size.
    for (uint32_t i = FIRST_FILE_ENTRY; i < archive->mft.size(); ++i) {
        // Compares the share of entries visited with the share of steps reported, at most one step
        // per entry. With n = 100 and 10 steps, entries 16 and 17 report the first two steps and
        // entry 20 the third.
        if (step < firstStep + checkSteps &&
            uint64_t(i) * 65536 / n >= uint64_t(step - firstStep) * 65536 / checkSteps)
            steps.Report(step++);
        const MftEntry entry = archive->mft[i];
        if ((entry.flags & MFT_FLAG_USED) && DataCrc(archive, entry, buffer) != entry.crc)
            DropChainOf(archive, i, previous, &dropped);
    }
    if (!dropped.empty())
        ReportDropped(dropped);
    else
        LogPrintA(LOG_LEVEL_ERROR, "Archive checked: every stored file is whole");
}

}  // namespace

bool Repair(CExeArchive * archive, bool loaded) {
    LogPrintA(LOG_LEVEL_INFO, "Repairing corrupt archive");
    ASSERT(REPAIR_PIECE % archive->blockSize == 0);
    const uint64_t pieces = (archive->fileSize + REPAIR_PIECE - 1) / REPAIR_PIECE;
    const uint32_t searchSteps = loaded ? 0 : uint32_t(pieces);
    // At least 10 steps, which also rules out a division by zero in CheckEntries. A file of 2.5
    // MiB has 3 pieces, so a full repair counts 3 + 10 steps.
    const uint32_t checkSteps = uint32_t(std::max<uint64_t>(pieces, 10));
    const Steps steps{archive, searchSteps + checkSteps};
    std::vector<uint8_t> buffer(std::min<uint64_t>(REPAIR_PIECE, archive->fileSize));
    if (!loaded) {
        if (!SearchTable(archive, steps, buffer))
            return false;
        LogPrintA(LOG_LEVEL_ERROR, "Archive table damaged: the newest whole table found is used; files stored "
                                   "after it are gone; %s", ARCHIVE_LOSS_HINT);
    }
    CheckEntries(archive, steps, searchSteps, checkSteps, buffer);
    steps.Report(steps.total);
    // LoadTable accepts a table only if this entry states the offset and size it was read from.
    const MftEntry & table = archive->mft[ENTRY_TABLE];
    archive->header.mftOffset = table.offset;
    archive->header.mftSize = table.size;
    return true;
}

}  // namespace IArchive
