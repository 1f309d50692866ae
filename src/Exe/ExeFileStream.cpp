// Streams of an archive: opened for reading (one record and one read per stream, shared by its
// readers), expanded on first read, compressed on write behind a trailer.
#include "Base/compress/CmpApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeFileInternal.h"

#include <cstring>

namespace IExeFile {

constexpr uint16_t TRAILER_SIZE = 0x8001;  // record {u16 8, u16 type, u32 uncompressed size}
// The length in a record's head counts the head itself, so 4 is the smallest valid length.
constexpr uint16_t TRAILER_RECORD_HEAD = 4;
constexpr uint16_t TRAILER_SIZE_RECORD = 8;
constexpr uint16_t TRAILER_FIRST_INVALID = 0x8000;  // types from here on other than TRAILER_SIZE
// The format codes at most 258 bytes in one symbol of at least one bit.
constexpr uint64_t MAX_EXPANSION = 258 * 8;

// Finds only streams that somebody holds open; null means no record exists for that index.
ExeStreamRecord * RecordAt(CExeFile * file, uint32_t index) {
    return HashFindKey4(&file->streams, index, &ExeStreamRecord::index);
}

// Null has two meanings: the archive has no such stream, or it has one that nobody holds open. The
// lookup goes through the container, so a record whose id was removed there is not found either.
ExeStreamRecord * FindRecord(CExeFile * file, uint32_t id, uint8_t stream) {
    uint32_t index = 0;
    if (!ExeArchiveFindStream(file->archive, id, stream, &index))
        return nullptr;
    return RecordAt(file, index);
}

// The index is the hash key, so it must not change while the record is in the table.
void EnterRecord(CExeFile * file, ExeStreamRecord * record, uint32_t index) {
    record->hasIndex = true;
    record->index = index;
    HashInsert(&file->streams, record, HashKey32(index));
}

// The last reference unlinks the record and gives up its hold on the data. A reader still using
// the bytes has a reference of its own, so they outlive the record. The archive's reference is
// left to the caller, who must drop it afterwards because the unlinking needs the owner.
void DropRecord(ExeStreamRecord * record) {
    ASSERT(record->refs);
    if (--record->refs)
        return;
    if (record->hasIndex)
        HashRemove(&record->owner->streams, record);
    record->data->Release();
    delete record;
}

// On true the caller owes one record reference and one archive reference, which
// ExeFileStreamRelease gives back; on false nothing was taken.
bool OpenForReading(CExeFile * file, uint32_t id, uint8_t stream) {
    uint32_t index = 0, size = 0, trailerLength = 0;
    if (!ExeArchiveGetStreamInfo(file->archive, id, stream, &index, &size, &trailerLength))
        return false;
    file->AddRef();
    if (ExeStreamRecord * record = RecordAt(file, index)) {
        ++record->refs;
        return true;
    }
    auto * record = new ExeStreamRecord;
    record->refs = 1;
    record->owner = file;
    record->id = id;
    record->stream = stream;
    EnterRecord(file, record, index);
    // The trailer is the tail of the stored bytes, so it cannot be longer than the whole.
    if (size > MAX_WHOLE_FILE || trailerLength > size) {
        // Never read: it reads as corrupt.
        record->data = CExeFileData::Make(0, 0);
        record->data->Fail();
        return true;
    }
    record->data = CExeFileData::Make(size, trailerLength);
    // An empty stream needs no read: its object stays good and idle, and Read returns zero bytes
    // at once.
    if (size) {
        uint32_t crc = 0;
        file->current = record;
        ExeArchiveReadStream(file->archive, index, record->data->Bytes(), &crc);
        file->current = nullptr;
        record->data->expectedCrc = crc;
    }
    return true;
}

// The uncompressed size from a trailer: 0 without a size record, -1 for an invalid trailer.
int64_t ParseTrailer(const uint8_t trailer[], uint32_t length) {
    int64_t size = 0;
    for (uint32_t at = 0; at < length;) {
        // One to three bytes left over cannot hold a head, which makes the whole trailer invalid.
        if (length - at < TRAILER_RECORD_HEAD)
            return -1;
        uint16_t recordLength, type;
        // Copied out because the trailer follows the packed bytes at any offset and may be
        // unaligned.
        std::memcpy(&recordLength, trailer + at, 2);
        std::memcpy(&type, trailer + at + 2, 2);
        // A length of 0 would keep the loop in place forever, and one beyond the rest would read
        // past the trailer.
        if (recordLength < TRAILER_RECORD_HEAD || recordLength > length - at)
            return -1;
        if (type == TRAILER_SIZE) {
            if (recordLength != TRAILER_SIZE_RECORD)
                return -1;
            uint32_t value;
            std::memcpy(&value, trailer + at + 4, 4);
            // A 64-bit result holds the full 32-bit range beside the -1; if there are several size
            // records, the last one counts.
            size = value;
        } else if (type >= TRAILER_FIRST_INVALID) {
            return -1;
        }
        // Types below TRAILER_FIRST_INVALID are skipped by their length alone.
        at += recordLength;
    }
    return size;
}

// Marks the stream corrupt: it reads as empty and the archive is repaired at its next open.
const uint8_t * Corrupt(CExeFile * file, ExeStreamRecord * record, CExeFileData * data, uint32_t * size) {
    LogPrintA(LOG_LEVEL_ERROR, "File 0x%x stream 0x%x is corrupt", record->id, record->stream);
    // The failed state stays on the record's data, so later readers of this record end up here
    // too.
    record->data->Fail();
    if (data != record->data)
        data->Fail();
    if (file->writeAccess) {
        ExeArchiveRequestRepair(file->archive);
        LogPrintA(LOG_LEVEL_ERROR, "File 0x%x reads as empty: the archive drops it when it is next opened; %s",
                  record->id, ARCHIVE_LOSS_HINT);
    }
    *size = 0;
    // Not null even though the size is 0: the use taken in Read passes to the caller, who ends it
    // through this pointer.
    return data->Bytes();
}

// Returns with one use of the data object held for the caller, so the bytes stay valid after the
// stream is closed or rewritten, until that use is ended.
const uint8_t * Read(CExeFile * file, ExeStreamRecord * record, uint32_t * size) {
    CExeFileData * data = record->data;
    UseData(data);
    // The wait in UseData can let other threads in, so the object waited for may no longer be the
    // record's. Repeats until both agree.
    while (data != record->data) {
        // Expanded by another reader meanwhile.
        EndUse(data);
        data = record->data;
        UseData(data);
    }
    if (data->state == EXE_FILE_DATA_FAILED || data->trailerLength > data->size)
        return Corrupt(file, record, data, size);
    // Stored as it is, or already expanded: expanded objects have no trailer, so later reads
    // return here.
    if (!data->trailerLength) {
        *size = data->size;
        return data->Bytes();
    }
    // With 100 bytes stored and a trailer of 8, the first 92 are the packed data.
    const uint32_t packed = data->size - data->trailerLength;
    const int64_t expanded = ParseTrailer(data->Bytes() + packed, data->trailerLength);
    if (expanded < 0)
        return Corrupt(file, record, data, size);
    CExeFileData * plain;
    if (expanded == 0) {
        // The bytes before the trailer, in an object of their own so that zeros follow them.
        plain = CExeFileData::Make(packed, 0);
        MemCopy(plain->Bytes(), data->Bytes(), packed);
    } else {
        const uint64_t length = uint64_t(expanded);
        // Checked before anything is allocated, so a wrong size cannot ask for a huge block. 92
        // packed bytes allow at most 92 * 2064 = 189888; the product is taken in 64 bits so it
        // cannot overflow.
        if (length < packed || length > MAX_WHOLE_FILE || length > uint64_t(packed) * MAX_EXPANSION)
            return Corrupt(file, record, data, size);
        plain = CExeFileData::Make(uint32_t(length), 0);
        if (!CmpDecompress(plain->Bytes(), uint32_t(length), data->Bytes(), packed, nullptr, 0)) {
            // Only the maker's reference exists so far, so this frees the block; the record still
            // has the packed data.
            plain->Release();
            return Corrupt(file, record, data, size);
        }
    }
    // Every later reader shares the expanded bytes.
    record->data = plain;
    // Drops the record's reference, while the use taken above still keeps the object alive for
    // EndUse. The maker's reference of the new object becomes the record's.
    data->Release();
    EndUse(data);
    UseData(plain);
    *size = plain->size;
    return plain->Bytes();
}

// An open record of the stream, also one whose id is gone (renamed while written).
ExeStreamRecord * FindOpenRecord(CExeFile * file, uint32_t id, uint8_t stream) {
    if (ExeStreamRecord * record = FindRecord(file, id, stream))
        return record;
    // The container no longer leads to the record, so compare the id and stream it was made with.
    for (ExeStreamRecord * record = file->streams.Head(); record; record = file->streams.Next(record)) {
        if (record->id == id && record->stream == stream)
            return record;
    }
    return nullptr;
}

// The bytes to store: compressed behind a size trailer when that saves room for it.
CExeFileData * Pack(const void * bytes, uint32_t size, bool raw) {
    CExeFileData * data = CExeFileData::Make(size, 0);
    uint32_t stored = size;
    if (!raw && size)
        CmpCompress(data->Bytes(), &stored, bytes, size, nullptr, 0, 0);
    ASSERT(stored <= size);
    // 1000 bytes packed to 600 get their head at 600 and size at 604, 608 in all. Packed to 995
    // they save only 5, less than the trailer's 8, and are stored plain. The trailer therefore
    // fits within the original size.
    if (stored < size && size - stored >= TRAILER_SIZE_RECORD) {
        const uint16_t head[2] = {TRAILER_SIZE_RECORD, TRAILER_SIZE};
        std::memcpy(data->Bytes() + stored, head, sizeof(head));
        std::memcpy(data->Bytes() + stored + sizeof(head), &size, sizeof(size));
        stored += TRAILER_SIZE_RECORD;
        data->trailerLength = TRAILER_SIZE_RECORD;
    } else if (size) {
        // Overwrites whatever the compressor left; trailerLength stays 0, which tells Read to
        // return the bytes unchanged.
        MemCopy(data->Bytes(), bytes, size);
        stored = size;
    }
    data->size = stored;
    // The two zero bytes must follow the stored bytes, which may end well before the block does.
    data->Bytes()[stored] = data->Bytes()[stored + 1] = 0;
    return data;
}

} // namespace IExeFile

bool ExeFileStreamExists(CExeFile * file, uint32_t id, uint8_t stream) {
    COsLock hold(IExeFile::s_lock);
    uint32_t index = 0;
    return ExeArchiveFindStream(IExeFile::Archive(file)->archive, id, stream, &index);
}

// Without a read or write flag this only asks whether the stream exists. Opening for writing alone
// succeeds without a lookup, and reading plus writing also succeeds for a missing stream. In both
// cases *opened stays false until the first write makes or joins a record.
bool ExeFileStreamOpen(CExeFile * file, uint32_t id, uint8_t stream, uint32_t flags, bool * opened) {
    using namespace IExeFile;
    ASSERT(opened && !*opened);
    COsLock hold(s_lock);
    Archive(file);
    if (!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE))) {
        uint32_t index = 0;
        return ExeArchiveFindStream(file->archive, id, stream, &index);
    }
    if (!(flags & FILE_OPEN_READ))
        return true;
    WaitForQueue();
    if (OpenForReading(file, id, stream)) {
        *opened = true;
        return true;
    }
    return (flags & FILE_OPEN_WRITE) != 0;
}

bool ExeFileStreamIsComplete(CExeFile * file, uint32_t id, uint8_t stream) {
    using namespace IExeFile;
    COsLock hold(s_lock);
    const ExeStreamRecord * record = FindRecord(Archive(file), id, stream);
    // Tests the I/O and not the outcome, so a failed read counts as complete, as does a stream
    // nobody has open.
    return !record || record->data->ioState != EXE_FILE_IO_READING;
}

const uint8_t * ExeFileStreamRead(CExeFile * file, uint32_t id, uint8_t stream, uint32_t * size) {
    using namespace IExeFile;
    ASSERT(size);
    COsLock hold(s_lock);
    ExeStreamRecord * record = FindRecord(Archive(file), id, stream);
    if (!record) {
        LogPrintA(LOG_LEVEL_ERROR, "File 0x%x stream 0x%x deleted while open for reading", id, stream);
        FATAL("Stream not open for reading");
    }
    return Read(file, record, size);
}

void ExeFileStreamWrite(CExeFile * file, uint32_t id, uint8_t stream, const void * bytes, uint32_t size,
                        uint32_t writeFlags, bool * opened) {
    using namespace IExeFile;
    ASSERT(id && opened && (bytes || !size));
    // Compressed before the lock is taken: coding a large stream would hold up every other
    // thread's use of the file layer (a download's receiving among them) for as long.
    CExeFileData * packed = Pack(bytes, size, writeFlags & EXE_FILE_WRITE_RAW);
    COsLock hold(s_lock);
    ASSERTMSG(Archive(file)->writeAccess && !file->writeRefusal, "Archive not open for writing");
    // May wait, so it comes before the lookup: a record found earlier could be gone afterwards.
    WaitForQueue();
    file->modified = true;
    ExeStreamRecord * record = FindRecord(file, id, stream);
    const bool isNew = !record;
    if (isNew) {
        ASSERT(!*opened);
        record = new ExeStreamRecord;
        record->owner = file;
        record->id = id;
        record->stream = stream;
    }
    // The first write opens the stream for this caller and takes the two references that
    // ExeFileStreamRelease returns; later writes take none.
    if (!*opened) {
        *opened = true;
        ++record->refs;
        file->AddRef();
    }
    // Readers still using the old bytes keep them through their own reference.
    if (record->data)
        record->data->Release();
    record->data = packed;
    file->current = record;
    const uint32_t index = ExeArchiveWriteStream(file->archive, id, stream, record->data->Bytes(), record->data->size,
                                                 uint16_t(record->data->trailerLength));
    file->current = nullptr;
    // A new stream learns its index from the write, so it can be entered only now. An existing one
    // must keep its index, the key it is hashed under.
    if (isNew)
        EnterRecord(file, record, index);
    else
        ASSERT(record->index == index);
}

// Does nothing when *opened is false, so it may follow an open that took no record.
void ExeFileStreamRelease(CExeFile * file, uint32_t id, uint8_t stream, bool * opened) {
    using namespace IExeFile;
    ASSERT(opened);
    COsLock hold(s_lock);
    if (!*opened)
        return;
    ExeStreamRecord * record = FindOpenRecord(Archive(file), id, stream);
    ASSERT(record);
    *opened = false;
    // Before the archive's release, which may free the table this record is linked in.
    DropRecord(record);
    file->Release();
}
