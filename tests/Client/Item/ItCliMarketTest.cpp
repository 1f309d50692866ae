// Market lists: committing pending entries and removing re-sent items.
#include "ItCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Support/TestLog.h"

namespace {

class ItCliMarket : public ItCliTest {
protected:
    // Entries are stamped by the calendar clock: a fixed one, a day after the epoch.
    ItCliMarket() { TimeSetThreadClock(0, TIME_EPOCH_FILETIME + 86400 * 10000000ull); }
};

std::vector<uint32_t> Keys(uint32_t list) {
    std::vector<uint32_t> keys;
    for (const ItemClient::MarketEntry & entry : ItCliMarketGetList(list)->entries)
        keys.push_back(entry.key);
    return keys;
}

TEST_F(ItCliMarket, CommitTakesThePendingEntries) {
    ItCliMarketAddPending(5, 10, 11, 0);
    ItCliMarketAddPending(6, 12, 13, 60);
    {
        CTestLogLines log;
        ItCliMarketCommit(6, 77);  // refused: the entries stay pending
        EXPECT_EQ(log.Lines(), (Lines{"Item market commit: list=6 value=77 refused: no such list"}));
    }
    EXPECT_EQ(Take(), Lines{});
    ItCliMarketCommit(2, 77);
    EXPECT_EQ(Take(), (Lines{"MARKET 2 2"}));
    const ItemClient::MarketList * list = ItCliMarketGetList(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->value, 77u);
    EXPECT_EQ(Keys(2), (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(list->entries[0].stamp - list->entries[1].stamp, 60u);
    EXPECT_EQ(ItCliMarketGetList(0), nullptr);
    // A second commit finds nothing pending: the list is emptied but kept.
    ItCliMarketCommit(2, 78);
    EXPECT_EQ(Take(), (Lines{"MARKET 2 0"}));
    ASSERT_EQ(ItCliMarketGetList(2), list);
    EXPECT_TRUE(list->entries.empty());
    EXPECT_EQ(list->value, 78u);
}

TEST_F(ItCliMarket, RemovingAKeyTakesItsFirstEntryOnly) {
    for (uint32_t key : {5u, 6u, 5u, 7u})
        ItCliMarketAddPending(key, 0, 0, 0);
    ItCliMarketCommit(1, 0);
    ItCliMarketAddPending(8, 0, 0, 0);
    ItCliMarketCommit(4, 0);
    Take();
    ItCliMarketRemoveItem(5);
    EXPECT_EQ(Take(), (Lines{"MARKET 1 3"}));
    EXPECT_EQ(Keys(1), (std::vector<uint32_t>{7, 6, 5}));
    ItCliMarketRemoveItem(9);
    EXPECT_EQ(Take(), Lines{});
    ItCliReset();
    EXPECT_EQ(Take(), (Lines{"MARKET 1 0", "MARKET 4 0"}));
    EXPECT_EQ(ItCliMarketGetList(1), nullptr);
}

} // namespace
