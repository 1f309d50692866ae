// The item file table's requests and files-ready reports, and the book text table.
#include "ItCliTestSupport.h"
#include "AgentView/Composite/CpsData.h"
#include "Support/TestFolder.h"

#include <string>

namespace {

using ItCliFiles = ItCliTest;

// Looked up on each call instead of being kept, so a test still reads the current table after
// ItCliReset.
ItemClient::CFileTable * Files() {
    return &ItCliGetContext()->files;
}

void Add(uint32_t key, std::vector<FileId> ids) {
    ItCliFileTableAdd(Files(), key, uint32_t(ids.size()), ids.data());
}

TEST_F(ItCliFiles, NewItemsReportInArrivalOrderFromOneRegistration) {
    // Has to come before the adds: without it they request files but queue no report.
    ItCliSetFilesReadyNotify();
    Add(5, {100});
    Add(6, {100});                 // known: nothing requested, nothing queued
    Add(7, {100, 101});            // one new id: the whole list is asked for
    // Key 7 asks for its files but registers no second callback, as the one from key 5 is still
    // waiting.
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, [100])", "DnAddCompletionCallback(1)",
                             "DnRequestFiles(20, [100 101])"}));
    EXPECT_EQ(Files()->definitions.at(101).loaded, 0u);
    // The single callback serves both waiting keys. Key 6 stays silent because its only file was
    // already known when it was added.
    m_bench.CompleteDownloads();
    EXPECT_EQ(Take(), (Lines{"FILES_READY 5", "FILES_READY 7"}));
    EXPECT_EQ(Files()->definitions.at(100).loaded, 1u);
    // The registration ends once the reports are out.
    EXPECT_FALSE(Files()->callbackRegistered);
    // A file is asked for once per context life.
    Add(8, {101, 100});
    // Both files are known by now, so key 8 causes neither a request nor a report.
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(ItCliFiles, WithoutReportsNothingIsQueued) {
    Add(5, {100});
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, [100])"}));
    EXPECT_EQ(m_bench.Callbacks(), 0u);
}

TEST_F(ItCliFiles, ClearingUnregistersAndDropsTheKeys) {
    ItCliSetFilesReadyNotify();
    Add(5, {100});
    Take();
    ItCliReset();
    EXPECT_EQ(Take(), (Lines{"DnRemoveCompletionCallback"}));
    EXPECT_EQ(m_bench.Callbacks(), 0u);
    EXPECT_TRUE(Files()->pendingReports.empty());
    // The reset also switches reporting off, so the add below makes a request without registering
    // a callback.
    EXPECT_FALSE(Files()->reportFilesReady);
    // The definitions went too.
    Add(6, {100});
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, [100])"}));
}

// An item composite of the generated composite data file and the files its record names.
uint32_t GeneratedItemComposite(std::string * files) {
    const std::string bytes = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/composites/13290.bin");
    // 0 can stand for failure because the search below starts at id 1; the caller asserts on it.
    if (!CpsDataParse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()))
        return 0;
    uint32_t count = 0;
    const CpsRecord * records = CpsDataGetRecords(&count);
    for (uint32_t id = 1; id < count; ++id) {
        const CpsRecord & record = records[id];
        // Passes over non-items, development records and those whose low 11 header bits hold less
        // than 3.
        if (!CpsDataIsItem(id) || (record.header & CPS_HEADER_DEVELOPMENT) || (record.header & 0x7FF) < 3)
            continue;
        // Zero fields are left out and the order is kept: 12, 0, 15 becomes "12 15", the form in
        // which the request line prints its ids.
        for (uint32_t field : record.fields)
            if (field) {
                if (!files->empty())
                    *files += ' ';
                *files += std::to_string(field);
            }
        return id;
    }
    return 0;
}

TEST_F(ItCliFiles, CompositePreloadAsksForTheCompositesFiles) {
    std::string files;
    const uint32_t composite = GeneratedItemComposite(&files);
    ASSERT_NE(composite, 0u);
    ItCliBag * bag = ItCliBagAlloc();
    ItCliBagSetup(bag, ITCLI_BAG_CARRIED, 0, 20, 2, nullptr);
    ItCliInventory * own = ItCliInvCreate(1, false);
    ItCliInvAddBag(own, bag);
    ItCliItem * item = Item(5, 9, ITCLI_FLAG_COMPOSITE);
    // Set before the placing below, which is what triggers the request for the composite's files.
    item->info.file = composite;
    Take();
    ItCliInvPlaceItem(own, item, bag, 1);
    EXPECT_EQ(Take(), (Lines{"ADDED 1 5 0 1", "DnRequestFiles(16, [" + files + "])"}));
    // The composite data is global, so it is parsed again from nothing at the end.
    CpsDataParse(nullptr, 0);
}

TEST_F(ItCliFiles, BookCellsGrowTheTable) {
    const uint16_t word[] = {'a', 'b', 0};
    const uint16_t * texts[4] = {word, nullptr, word, nullptr};
    ItCliBookTextSet(3, 5, texts);
    const auto & rows = ItCliGetContext()->bookTexts;
    // Setting cell 5 of row 3 makes four rows, but only row 3 gets cells, 0 to 5.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].size(), 6u);
    EXPECT_TRUE(rows[2].empty());
    const uint16_t * read[4];
    ASSERT_TRUE(ItCliBookTextGet(3, 5, read));
    EXPECT_EQ(read[0][1], 'b');
    EXPECT_EQ(read[1], nullptr);
    // A cell that exists only through growth reads successfully, with null texts. The three
    // failures below are a cell past the row's end, a row past the table and a row without cells.
    ASSERT_TRUE(ItCliBookTextGet(3, 0, read));
    EXPECT_EQ(read[0], nullptr);
    EXPECT_FALSE(ItCliBookTextGet(3, 6, read));
    EXPECT_FALSE(ItCliBookTextGet(4, 0, read));
    EXPECT_FALSE(ItCliBookTextGet(2, 0, read));
}

} // namespace
