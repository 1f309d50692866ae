// The item file table's requests and files-ready reports, and the book text table.
#include "ItCliTestSupport.h"

namespace {

using ItCliFiles = ItCliTest;

ItemClient::CFileTable * Files() {
    return &ItCliGetContext()->files;
}

void Add(uint32_t key, std::vector<FileId> ids) {
    ItCliFileTableAdd(Files(), key, uint32_t(ids.size()), ids.data());
}

TEST_F(ItCliFiles, NewItemsReportInArrivalOrderFromOneRegistration) {
    ItCliSetFilesReadyNotify();
    Add(5, {100});
    Add(6, {100});                 // known: nothing requested, nothing queued
    Add(7, {100, 101});            // one new id: the whole list is asked for
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, [100])", "DnAddCompletionCallback(1)",
                             "DnRequestFiles(20, [100 101])"}));
    EXPECT_EQ(Files()->definitions.at(101).loaded, 0u);
    m_bench.CompleteDownloads();
    EXPECT_EQ(Take(), (Lines{"FILES_READY 5", "FILES_READY 7"}));
    EXPECT_EQ(Files()->definitions.at(100).loaded, 1u);
    EXPECT_FALSE(Files()->callbackRegistered);
    // A file is asked for once per context life.
    Add(8, {101, 100});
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
    EXPECT_FALSE(Files()->reportFilesReady);
    // The definitions went too.
    Add(6, {100});
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, [100])"}));
}

TEST_F(ItCliFiles, CompositePreloadAsksForTheCompositesFiles) {
    CpsDevSetComposite(900, {31, 32});
    ItCliBag * bag = ItCliBagAlloc();
    ItCliBagSetup(bag, ITCLI_BAG_CARRIED, 0, 20, 2, nullptr);
    ItCliInventory * own = ItCliInvCreate(1, false);
    ItCliInvAddBag(own, bag);
    ItCliItem * item = Item(5, 9, ITCLI_FLAG_COMPOSITE);
    item->info.file = 900;
    Take();
    ItCliInvPlaceItem(own, item, bag, 1);
    EXPECT_EQ(Take(), (Lines{"ADDED 1 5 0 1", "CpsPreloadComposites(900)", "DnRequestFiles(16, [31 32])"}));
    CpsDevSetComposite(900, {});
}

TEST_F(ItCliFiles, BookCellsGrowTheTable) {
    const uint16_t word[] = {'a', 'b', 0};
    const uint16_t * texts[4] = {word, nullptr, word, nullptr};
    ItCliBookTextSet(3, 5, texts);
    const auto & rows = ItCliGetContext()->bookTexts;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].size(), 6u);
    EXPECT_TRUE(rows[2].empty());
    const uint16_t * read[4];
    ASSERT_TRUE(ItCliBookTextGet(3, 5, read));
    EXPECT_EQ(read[0][1], 'b');
    EXPECT_EQ(read[1], nullptr);
    ASSERT_TRUE(ItCliBookTextGet(3, 0, read));
    EXPECT_EQ(read[0], nullptr);
    EXPECT_FALSE(ItCliBookTextGet(3, 6, read));
    EXPECT_FALSE(ItCliBookTextGet(4, 0, read));
    EXPECT_FALSE(ItCliBookTextGet(2, 0, read));
}

} // namespace
