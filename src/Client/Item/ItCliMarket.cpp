// The six market lists, filled from pending entries in two steps.
#include "Client/Item/ItCliInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"

// Gathers entries in one pending batch, which ItCliMarketCommit then moves into a numbered list in
// place of its old contents. The batch is shared by all lists, so it has to be committed before
// entries for another list are added. Ages become time stamps on entry: at second 1000, an age of
// 60 is stored as 940.
void ItCliMarketAddPending(uint32_t key, uint32_t first, uint32_t second, uint32_t ageSeconds) {
    ItCliGetContext()->market.pending.push_back({key, first, second, TimeGetSeconds() - ageSeconds});
}

void ItCliMarketCommit(uint32_t number, uint32_t value) {
    // The list number comes from the server: the pending entries wait for a list that exists.
    if (number >= ITCLI_MARKET_LISTS) {
        LogPrintA(LOG_LEVEL_ERROR, "Item market commit: list=%u value=%u refused: no such list", number, value);
        return;
    }
    ItemClient::Market & market = ItCliGetContext()->market;
    auto & list = market.lists[number];
    if (!list)
        list = std::make_unique<ItemClient::MarketList>();
    // The old entries go even when nothing is pending, so such a commit empties the list.
    list->entries.clear();
    list->value = 0;
    if (!market.pending.empty()) {
        list->entries = std::move(market.pending);
        market.pending = {};
    }
    list->value = value;
    ItCliPost(UI_MSG_ITEM_MARKET_CHANGED, ItCliNotifyMarket{number, uint32_t(list->entries.size())});
}

void ItCliMarketRemoveItem(uint32_t key) {
    ItemClient::Market & market = ItCliGetContext()->market;
    for (uint32_t number = 0; number < ITCLI_MARKET_LISTS; ++number) {
        ItemClient::MarketList * list = market.lists[number].get();
        if (!list)
            continue;
        auto & entries = list->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].key != key)
                continue;
            // The last entry fills the gap, so order is not kept. At most one entry with the key
            // leaves each list.
            entries[i] = entries.back();
            entries.pop_back();
            ItCliPost(UI_MSG_ITEM_MARKET_CHANGED, ItCliNotifyMarket{number, uint32_t(entries.size())});
            break;
        }
    }
}

void ItCliMarketClear(ItemClient::Market * market) {
    ASSERT(market);
    for (uint32_t number = 0; number < ITCLI_MARKET_LISTS; ++number) {
        if (!market->lists[number])
            continue;
        market->lists[number].reset();
        ItCliPost(UI_MSG_ITEM_MARKET_CHANGED, ItCliNotifyMarket{number, 0});
    }
    // Uncommitted entries are dropped too and cannot turn up in a later commit.
    market->pending = {};
}

// Null until the list is first committed, and again after a clear.
const ItemClient::MarketList * ItCliMarketGetList(uint32_t number) {
    ASSERT(number < ITCLI_MARKET_LISTS);
    return ItCliGetContext()->market.lists[number].get();
}
