// Copying streams between archives: what the destination lacks is copied as it is stored,
// under a temporary id, and renamed once the file's last stream has arrived; streams missing
// from a file the destination already holds in the same version are added to it directly, a
// file the destination holds in an older version is copied whole and replaces it, and one it
// holds in a newer version is left alone.
#include "Base/rtl/EdError.h"
#include "Exe/ExeFileInternal.h"

#include <algorithm>
#include <tuple>

namespace IExeFile {

enum : uint8_t {
    MARK_COPY     = 1,  // the destination lacks it
    MARK_RENAME   = 2,  // its file's last stream in offset order: rename after copying it
    MARK_IN_PLACE = 4,  // the destination holds its file's version: copy it under its own id
};

constexpr uint32_t TEMPORARY_ID = 0x80000000;
constexpr uint32_t COPY_QUEUE_LIMIT = 0x4000000;

auto ByIdStream(const ArchiveListRecord & r) {
    return std::make_tuple(r.lowestId, r.stream);
}

void SortByIdStream(TArray<ArchiveListRecord> & records) {
    std::sort(records.begin(), records.end(),
              [](const ArchiveListRecord & a, const ArchiveListRecord & b) { return ByIdStream(a) < ByIdStream(b); });
}

// The version in which the destination holds the file of a lowest id (its highest id), or 0.
// `d` walks the destination's listing, sorted like the source's.
uint32_t HeldVersion(const ArchiveListRecord *& d, const TArray<ArchiveListRecord> & destination, uint32_t lowestId) {
    while (d != destination.end() && d->lowestId < lowestId)
        ++d;
    uint32_t version = 0;
    for (const ArchiveListRecord * r = d; r != destination.end() && r->lowestId == lowestId; ++r)
        version = std::max(version, r->highestId);
    return version;
}

bool Holds(const ArchiveListRecord * d, const TArray<ArchiveListRecord> & destination, const ArchiveListRecord & record) {
    for (; d != destination.end() && d->lowestId == record.lowestId; ++d)
        if (d->stream == record.stream)
            return true;
    return false;
}

// Marks the source records and returns the bytes to copy.
uint64_t Mark(TArray<ArchiveListRecord> & source, const TArray<ArchiveListRecord> & destination) {
    uint64_t total = 0;
    const ArchiveListRecord * d = destination.begin();
    for (ArchiveListRecord * first = source.begin(); first != source.end();) {
        ArchiveListRecord * end = first;
        while (end != source.end() && end->highestId == first->highestId)
            ++end;
        const uint32_t held = HeldVersion(d, destination, first->lowestId);
        ArchiveListRecord * last = nullptr;  // the group's record with the highest offset
        for (ArchiveListRecord * record = first; record != end; ++record) {
            record->mark = 0;
            // A newer version at the destination stays as it is, with none of this one's streams.
            if (held > record->highestId)
                continue;
            // The same version keeps what it holds and gains the missing streams under its own
            // ids; an older version is replaced whole by the rename, so every stream is copied.
            if (held == record->highestId) {
                if (!Holds(d, destination, *record))
                    record->mark = MARK_COPY | MARK_IN_PLACE;
            } else {
                record->mark = MARK_COPY;
                if (!last || record->offset > last->offset)
                    last = record;
            }
            if (record->mark & MARK_COPY)
                total += record->weight;
        }
        if (last)
            last->mark |= MARK_RENAME;
        first = end;
    }
    return total;
}

// Replaces every id of the file with its two ids, now naming the copy.
void Rename(CExeFile * destination, const ArchiveListRecord & record) {
    CExeArchive * archive = destination->archive;
    uint32_t lowest = 0, highest = 0;
    while (ExeArchiveGetIdRange(archive, record.lowestId, &lowest, &highest)) {
        ExeArchiveDeleteId(archive, highest);
        ExeArchiveDeleteId(archive, highest | TEMPORARY_ID);
        if (lowest == highest)
            break;
    }
    const uint32_t temporary = record.highestId | TEMPORARY_ID;
    ExeArchiveAliasId(archive, record.highestId, temporary);
    ExeArchiveAliasId(archive, record.lowestId, temporary);
    ExeArchiveDeleteId(archive, temporary);
}

void CopyStreamRaw(CExeFile * source, uint32_t sourceId, CExeFile * destination, uint32_t id, uint8_t stream) {
    if (!OpenForReading(source, sourceId, stream))
        return;
    ExeStreamRecord * record = FindRecord(source, sourceId, stream);
    ASSERT(record);
    CExeFileData * data = record->data;
    UseData(data);
    if (data->state != EXE_FILE_DATA_FAILED && data->size) {
        ASSERT(!FindRecord(destination, id, stream));
        // A record of the destination that lends the container these bytes for its write.
        ExeStreamRecord copy;
        copy.owner = destination;
        copy.id = id;
        copy.stream = stream;
        copy.data = data;
        destination->current = &copy;
        ExeArchiveWriteStream(destination->archive, id, stream, data->Bytes(), data->size,
                              uint16_t(data->trailerLength));
        destination->current = nullptr;
        destination->modified = true;
    }
    EndUse(data);
    DropRecord(record);
    source->Release();
}

} // namespace IExeFile

void ExeFileCopyEntries(CExeFile * source, CExeFile * destination, TArray<ArchiveListRecord> * listing,
                        ExeFileCopyProgress progress, void * userData, bool * cancelled) {
    using namespace IExeFile;
    ASSERT(listing && !listing->Empty() && cancelled);
    COsLock hold(s_lock);
    Archive(source);
    Archive(destination);
    *cancelled = false;
    TArray<ArchiveListRecord> existing;
    ExeArchiveListEntries(destination->archive, &existing);
    SortByIdStream(*listing);
    SortByIdStream(existing);
    const uint64_t total = Mark(*listing, existing);
    std::sort(listing->begin(), listing->end(), [](const ArchiveListRecord & a, const ArchiveListRecord & b) {
        return std::make_tuple(a.offset, a.lowestId, a.stream) < std::make_tuple(b.offset, b.lowestId, b.stream);
    });

    destination->writeThrough = false;
    ExeArchiveSetWriteThrough(destination->archive, false);
    s_queueLimit = COPY_QUEUE_LIMIT;
    uint64_t done = 0;
    for (const ArchiveListRecord & record : *listing) {
        if (record.mark & MARK_COPY) {
            WaitForQueue();
            const uint32_t id = (record.mark & MARK_IN_PLACE) ? record.highestId : record.highestId | TEMPORARY_ID;
            CopyStreamRaw(source, record.highestId, destination, id, record.stream);
            done += record.weight;
            if (progress && !progress(userData, done, total)) {
                *cancelled = true;
                break;
            }
        }
        if ((record.mark & (MARK_COPY | MARK_RENAME)) == (MARK_COPY | MARK_RENAME))
            Rename(destination, record);
    }
    s_queueLimit = 0;
    destination->writeThrough = true;
    destination->modified = true;
    ExeArchiveSetWriteThrough(destination->archive, true);
}
