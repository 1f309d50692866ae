/*
 * Polls archive files until they are fully present. The first poll of an id enters it in the table
 * and requests its download; later polls open the file and check the open handle until it is
 * complete. Callers keep one table and repeat PendingFilesReady on it; once an entry is released,
 * the next poll requests that file again.
 */
#include "Ui/Shell/Services/UiPendingFile.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Net/Game/Download/Dn.h"

namespace IUiPendingFile {
namespace {

bool Ready(PendingFileTable * table, uint32_t id, uint32_t flags) {
    auto [it, added] = table->try_emplace(id);
    if (added)
        DnRequestFiles(1, &id, flags);
    PendingFile & record = it->second;
    if (record.complete)
        return true;
    if (!record.handle) {
        uint32_t error = 0;
        record.handle = FileOpenId(id, FILE_OPEN_READ, &error);
        if (!record.handle)
            return false;
    }
    if (!FileIsComplete(record.handle))
        return false;
    // The handle serves only the watching. Clearing it keeps PendingFileRelease from closing it a
    // second time.
    record.complete = true;
    HandleClose(record.handle);
    record.handle = nullptr;
    return true;
}

} // namespace
} // namespace IUiPendingFile

void PendingFileRelease(PendingFileTable * table, uint32_t file) {
    ASSERT(table);
    const auto it = table->find(file);
    if (it == table->end())
        return;
    if (it->second.handle)
        HandleClose(it->second.handle);
    table->erase(it);
}

void PendingFileReleaseAll(PendingFileTable * table) {
    ASSERT(table);
    // Each release erases the first record, so begin() is taken afresh every round.
    while (!table->empty())
        PendingFileRelease(table, table->begin()->first);
}

bool PendingFilesReady(PendingFileTable * table, const std::vector<uint32_t> & files, uint32_t flags) {
    ASSERT(table);
    // Each file is looked at, so that all are asked for at once.
    bool ready = !files.empty();
    for (uint32_t id : files)
        ready &= IUiPendingFile::Ready(table, id, flags);
    return ready;
}
