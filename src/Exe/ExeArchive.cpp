// Opening, making new and closing the archive container, and reading its entries.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <cstring>
#include <string>

using namespace IArchive;

namespace {

constexpr uint32_t MAX_BLOCK_SIZE = 65536;

// `valid` means the header can be used to find the table; `needsCheck` asks for a repair pass even
// if that table loads.
struct HeaderState {
    bool valid;
    bool needsCheck;
};

HeaderState ReadHeader(CExeArchive * archive) {
    // Set first so that an unreadable header still leaves a usable block size for the repair.
    archive->blockSize = NEW_BLOCK_SIZE;
    ArchiveHeader & h = archive->header;
    if (archive->fileSize < sizeof(ArchiveHeader) ||
        !archive->callbacks.tableRead(archive->owner, &h, 0, sizeof h)) {
        h = {};
        return {false, false};
    }
    // The CRC covers only magic, header size and block size, so the tail can change without a new
    // CRC. The mask test accepts powers of two: 512 & 511 is 0, while 768 & 767 is 512. Zero would
    // pass it too, hence the separate test.
    bool valid = h.magic == ARCHIVE_MAGIC && h.headerSize >= sizeof(ArchiveHeader) && h.blockSize &&
                 h.blockSize <= MAX_BLOCK_SIZE && !(h.blockSize & (h.blockSize - 1)) &&
                 CrcUpdate(0, &h, 12) == h.crc;
    if (!valid) {
        h = {};
        return {false, false};
    }
    archive->blockSize = h.blockSize;
    // The first test keeps the subtraction from wrapping, and subtracting avoids an overflowing
    // sum. With a file of 1000 bytes, a table at 900 of size 200 is beyond, as only 100 bytes
    // remain.
    bool beyond = h.mftOffset > archive->fileSize || h.mftSize > archive->fileSize - h.mftOffset;
    // The changing flag alone asks for no check, because the header still names the last committed
    // table.
    bool needsCheck = beyond || (h.flags & ARCHIVE_FLAG_REPAIR);
    // Cleared in memory only; the file keeps them until the header is next written.
    h.flags &= ~(ARCHIVE_FLAG_CHANGING | ARCHIVE_FLAG_REPAIR);
    return {true, needsCheck};
}

void BuildHeader(CExeArchive * archive, uint64_t tableOffset, uint32_t tableSize, uint32_t flags) {
    ArchiveHeader & h = archive->header;
    h = {ARCHIVE_MAGIC, sizeof(ArchiveHeader), archive->blockSize, 0, tableOffset, tableSize, flags};
    h.crc = CrcUpdate(0, &h, 12);
}

// A new archive: header in block 0, the first table right after it once committed. False when
// the header could not be written.
bool ResetArchive(CExeArchive * archive) {
    archive->blockSize = NEW_BLOCK_SIZE;
    archive->space.Reset(NEW_BLOCK_SIZE);
    ResetTable(archive);
    BuildHeader(archive, 0, 0, ARCHIVE_FLAG_CHANGING);
    // Takes the header's space first, before the commit places the directory and the table.
    StoreData(archive, ENTRY_HEADER, sizeof(ArchiveHeader), 0, 0);
    if (!archive->callbacks.creationWrite(archive->owner, &archive->header, 0, sizeof(ArchiveHeader)))
        return false;
    ResetDirectory(archive);
    // Commit requires pending changes and the changing flag; BuildHeader has already set the flag,
    // so BeginChange is not needed.
    archive->changesPending = true;
    Commit(archive);
    return true;
}

// A table size of 0 fails here. That is what the header holds until the first commit of a new
// archive has put its table in place.
bool LoadArchive(CExeArchive * archive, uint64_t offset, uint32_t size) {
    uint32_t sequence;
    return size && LoadTable(archive, offset, size, &sequence) && LoadDirectoryOfTable(archive);
}

}  // namespace

CExeArchive * ExeArchiveOpen(bool create, const ArchiveCallbacks & callbacks, void * owner, uint64_t fileSize,
                             ArchiveProgressProc progress, bool check) {
    ASSERT(callbacks.tableRead && callbacks.streamRead);
    auto archive = new CExeArchive;
    archive->callbacks = callbacks;
    archive->owner = owner;
    archive->fileSize = fileSize;
    archive->progress = progress;
    // The commit code calls these callbacks without testing them, so write access needs all four.
    archive->writeAccess = create && callbacks.write && callbacks.flushRequest && callbacks.barrierRequest &&
                           callbacks.creationWrite;

    HeaderState header = ReadHeader(archive);
    bool loaded = header.valid && LoadArchive(archive, archive->header.mftOffset, archive->header.mftSize);
    if (loaded && !header.needsCheck && !check)
        return archive;
    // Whatever is left of an archive is searched before anything is made new.
    if (fileSize && Repair(archive, loaded)) {
        // A commit rewrites only the header's tail, so a bad front part has to be replaced here by
        // a whole new header.
        if (!header.valid && archive->writeAccess) {
            const MftEntry & table = archive->mft[ENTRY_TABLE];
            BuildHeader(archive, table.offset, table.size, 0);
            archive->callbacks.creationWrite(archive->owner, &archive->header, 0, sizeof(ArchiveHeader));
        }
        // Makes the repaired tables permanent through a normal commit, which BeginChange must
        // precede. Without write access this step is skipped.
        if (archive->writeAccess) {
            BeginChange(archive);
            Commit(archive);
        }
        return archive;
    }
    if (archive->writeAccess) {
        if (fileSize)
            LogPrintA(LOG_LEVEL_ERROR, "Archive has no recoverable table; making it new: its %s bytes and every "
                                       "file in them are lost; %s", std::to_string(fileSize).c_str(), ARCHIVE_LOSS_HINT);
        if (ResetArchive(archive))
            return archive;
    }
    delete archive;
    return nullptr;
}

uint64_t ExeArchiveClose(CExeArchive * archive) {
    ASSERT(archive);
    // Read before the delete, since the free-space record goes with the archive.
    uint64_t endMark = archive->space.EndMark();
    delete archive;
    return endMark;
}

bool ExeArchiveFindStream(CExeArchive * archive, uint32_t id, uint8_t stream, uint32_t * index) {
    ASSERT(archive && index);
    // Id 0 is never looked up, and index 0 stands for "not found".
    uint32_t head = id ? DirFind(archive, id) : 0;
    *index = head ? FindInChain(archive, head, stream) : 0;
    return *index != 0;
}

bool ExeArchiveGetStreamInfo(CExeArchive * archive, uint32_t id, uint8_t stream, uint32_t * index, uint32_t * size,
                             uint32_t * trailerLength) {
    ASSERT(size && trailerLength);
    if (!ExeArchiveFindStream(archive, id, stream, index)) {
        *size = *trailerLength = 0;
        return false;
    }
    const MftEntry & entry = archive->mft[*index];
    *size = entry.size;
    *trailerLength = entry.trailerLength;
    return true;
}

void ExeArchiveReadStream(CExeArchive * archive, uint32_t index, void * buffer, uint32_t * crc) {
    ASSERT(archive && buffer && crc);
    // Entries below the first file entry belong to the container itself and are not read this way.
    ASSERT(index >= FIRST_FILE_ENTRY && index < archive->mft.size());
    const MftEntry & entry = archive->mft[index];
    ASSERT((entry.flags & MFT_FLAG_USED) && entry.size);
    *crc = entry.crc;
    // The read is asynchronous: the CRC is handed out before the data arrives, and the buffer must
    // outlive this call.
    archive->callbacks.streamRead(archive->owner, buffer, entry.offset, entry.size);
}
