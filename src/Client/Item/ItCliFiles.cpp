// The item files waiting for the downloader, the composite preload and the book texts.
#include "Client/Item/ItCliModel.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Download/Dn.h"

namespace IItCliFiles {

// Requests item files, remembers which keys wait for them and broadcasts each key when the
// downloader finishes. ItCliFileTableAdd queues the key and registers one callback per round;
// OnDownloadsDone takes the queue, marks the definitions loaded and reports. The book texts are a
// separate grid that grows on demand.
constexpr uint32_t REQUEST_ITEM_FILES = DN_REQ_URGENT | DN_REQ_NO_DEPENDS;  // 20
constexpr uint32_t REQUEST_PRELOAD = DN_REQ_URGENT;                         // 16

// The downloader drops the callback once it has run.
void OnDownloadsDone() {
    ItemClient::CFileTable & table = ItCliGetContext()->files;
    // Keys queued from a listener land in the next round.
    std::vector<uint32_t> keys = std::move(table.pendingReports);
    table.pendingReports = {};
    // Reset before the broadcasts, so a listener that adds files can register the callback for a
    // new round.
    table.callbackRegistered = false;
    for (auto & [id, definition] : table.definitions)
        definition.loaded = 1;
    if (table.reportFilesReady) {
        // The key itself travels in the pointer argument; it is not an address to read.
        for (uint32_t key : keys)
            FrBroadcastMessage(UI_MSG_ITEM_FILES_READY, reinterpret_cast<const void *>(uintptr_t(key)), 0);
    }
}

} // namespace IItCliFiles

void ItCliFileTableAdd(ItemClient::CFileTable * table, uint32_t key, uint32_t count, const FileId ids[]) {
    ASSERT(table && (ids || !count));
    bool added = false;
    for (uint32_t i = 0; i < count; ++i)
        added |= table->definitions.try_emplace(ids[i], ItemClient::CFileTable::FileDef{ids[i], 0}).second;
    // With no new id there is no request and no report for this key. One new id is enough to
    // request the whole list.
    if (!added)
        return;
    DnRequestFiles(count, ids, IItCliFiles::REQUEST_ITEM_FILES);
    if (!table->reportFilesReady)
        return;
    // Queued before registering: the downloader runs the callback at once when nothing is pending.
    table->pendingReports.push_back(key);
    if (!table->callbackRegistered) {
        table->callbackRegistered = true;
        DnAddCompletionCallback(IItCliFiles::OnDownloadsDone, DN_LIST_SECONDARY);
    }
}

void ItCliFileTablePreloadComposite(ItemClient::CFileTable * table, FileId file) {
    ASSERT(table);
    table->composites.clear();
    CpsPreloadComposites(1, &file, &table->composites);
    if (!table->composites.empty())
        DnRequestFiles(uint32_t(table->composites.size()), table->composites.data(), IItCliFiles::REQUEST_PRELOAD);
}

void ItCliFileTableClear(ItemClient::CFileTable * table) {
    ASSERT(table);
    table->definitions = {};
    table->reportFilesReady = false;
    // The callback is withdrawn with the queue, so a later completion does not run it for a
    // cleared table.
    if (table->callbackRegistered) {
        DnRemoveCompletionCallback(IItCliFiles::OnDownloadsDone);
        table->callbackRegistered = false;
    }
    table->pendingReports = {};
}

void ItCliBookTextSet(uint32_t row, uint32_t column, const uint16_t * const texts[4]) {
    ASSERT(texts);
    auto & rows = ItCliGetContext()->bookTexts;
    // Widened before adding, so row 0xffffffff does not wrap to size 0.
    if (rows.size() <= row)
        rows.resize(size_t(row) + 1);
    auto & cells = rows[row];
    if (cells.size() <= column)
        cells.resize(size_t(column) + 1);
    for (uint32_t i = 0; i < 4; ++i)
        cells[column].texts[i].Set(texts[i]);
}

// The pointers lead into the stored texts, so setting the same cell again can invalidate them.
bool ItCliBookTextGet(uint32_t row, uint32_t column, const uint16_t * texts[4]) {
    ASSERT(texts);
    for (uint32_t i = 0; i < 4; ++i)
        texts[i] = nullptr;
    const auto & rows = ItCliGetContext()->bookTexts;
    if (row >= rows.size() || column >= rows[row].size())
        return false;
    for (uint32_t i = 0; i < 4; ++i)
        texts[i] = rows[row][column].texts[i].Get();
    return true;
}
