// Copying streams between archives: what the destination lacks is copied as it is stored,
// under a temporary id, and renamed once the file's last stream has arrived; streams missing
// from a file the destination already holds in the same version are added to it directly, and
// a file the destination holds in an older version is copied whole and replaces it.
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

// Marks the source records and returns the bytes to copy.
uint64_t Mark(TArray<ArchiveListRecord> & source, const TArray<ArchiveListRecord> & destination) {
    uint64_t total = 0;
    const ArchiveListRecord * d = destination.begin();
    ArchiveListRecord * first = nullptr;  // of the group
    ArchiveListRecord * last = nullptr;   // of the group: its record with the highest offset
    bool sameVersion = false;             // the destination holds some of the group's streams under its ids
    auto closeGroup = [&](ArchiveListRecord * end) {
        // Renaming would delete the streams the destination already holds: the missing ones join them.
        if (sameVersion) {
            for (ArchiveListRecord * record = first; record != end; ++record)
                record->mark = uint8_t((record->mark & MARK_COPY) ? MARK_COPY | MARK_IN_PLACE : 0);
        } else if (last) {
            last->mark |= MARK_RENAME;
        }
        first = last = nullptr;
        sameVersion = false;
    };
    for (ArchiveListRecord & record : source) {
        if (!first || record.highestId != first->highestId) {
            if (first)
                closeGroup(&record);
            first = last = &record;
        } else if (last && record.offset > last->offset) {
            last = &record;
        }
        record.mark = MARK_COPY;
        while (d != destination.end() && ByIdStream(*d) < ByIdStream(record))
            ++d;
        // An older version at the destination is replaced whole by the rename, so its streams are
        // copied too; only the same or a newer version keeps what the destination holds.
        if (d != destination.end() && ByIdStream(*d) == ByIdStream(record) && record.highestId <= d->highestId) {
            record.mark &= ~MARK_COPY;
            // The destination holds a newer version: this file stays as it is there.
            if (record.highestId < d->highestId)
                last = nullptr;
            sameVersion = sameVersion || record.highestId == d->highestId;
        }
        if (record.mark & MARK_COPY)
            total += record.weight;
    }
    if (first)
        closeGroup(source.end());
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
