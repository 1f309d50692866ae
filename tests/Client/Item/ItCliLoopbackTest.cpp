// The item and trade clients on tools/game_server.py, run by tools/item_client_check.py: the
// server's item session builds the model (its notifications and dump go to the file in
// OV_ITEM_OUT for the script to compare with its fixture), then every item request and a trade
// go out for the server's codec to decode.
#include "ItCliTestSupport.h"
#include "Client/ClientLoopback.h"

#include <cstdlib>
#include <fstream>

namespace {

constexpr uint32_t OWN = 1;
constexpr uint32_t HERO = 2;

// Pumps the connection until the bench saw the line; every line so far goes to `seen`.
// Every request once or more, with the cases that must send nothing among them.
void SendEveryItemRequest() {
    const uint32_t items[] = {5, 6, 7};
    const uint32_t upgrades[] = {1, 389};
    ItCliRequestItemAction107(5);
    ItCliRequestUseItemOnItem(5, 6, 9);
    ItCliRequestItemToSlot(5, 17, 1, 4);
    ItCliRequestItemToSlot(5, 3, UINT32_MAX, 4);
    ItCliRequestItemToSlot(5, 3, 21, 4);
    ItCliRequestItemToSlot(5, 3, 4, 4);  // no bag there
    ItCliRequestItemAction111(6);
    ItCliRequestApplyItems(5, 3, items);
    ItCliRequestItemAction113(7, 2);
    ItCliRequestItemOnItem114(5, 6);
    ItCliRequestUseTome(5, 70000);
    ItCliRequestItemAction118(5);
    EXPECT_TRUE(ItCliItemMove(5, 1, 2));
    EXPECT_FALSE(ItCliItemMove(5, 0, 0));  // where it lies
    ItCliRequestItemAction121(6);
    ItCliRequestItemAction121(1);
    ItCliRequestBagAction122(1, 3);
    EXPECT_TRUE(ItCliItemSplitMove(5, 10, 1, 0));
    EXPECT_FALSE(ItCliItemSplitMove(5, 11, 1, 0));  // above the stack
    ItCliAgentEquipItem(5, HERO, 6);
    ItCliRequestCancel126();
    ItCliRequestCancel127();
    ItCliRequestCancel128();
    ItCliRequestItemAction129(7);
    ItCliRequestChangeGold(1, 2);
    ItCliItemEquipBag(8, 1, 2);
    ItCliRequestItemAction132(5);
    ItCliRequest133(4, 5);
    ItCliAgentItemRequest134(HERO, 6);
    ItCliRequestAction135();
    ItCliRequest138(8, 13);
    ItCliAgentRequestTemplate(HERO);
    ItCliAgentSetEquipment(OWN, 339, 2, upgrades, 9, 1, 2);
}

} // namespace

TEST(ItCliLoopback, ItemSessionAndEveryRequest) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_ITEM_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/item_client_check.py";
    CGameModelBench bench(ItCliTestFormat);
    CClientLoopback session(uint16_t(std::atoi(port)));

    // The server's session ends with message 369 (9).
    Lines seen;
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "S369 9"));
    {
        std::ofstream file(out);
        for (const std::string & line : seen)
            file << line << "\n";
        file << ItCliDevDump();
    }
    seen.clear();
    SendEveryItemRequest();
    // Request 2 is answered done, request 7 with the end of the trade, request 136 with 369 (7).
    EXPECT_FALSE(TrdCliAddItem(5, 256));
    EXPECT_TRUE(TrdCliAddItem(5, 3));
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "TRADE_DONE"));
    EXPECT_TRUE(TrdCliSubmitOffer());
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "TRADE_ENDED"));
    EXPECT_EQ(seen, (Lines{"TRADE_ADDED 5", "TRADE_DONE", "TRADE_OWN_ITEM 5", "TRADE_ENDED"}));
    // The rest of the session, as the server sends it after request 136.
    seen.clear();
    ItCliRequestAction136();
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "S369 7"));
    {
        std::ofstream file(out, std::ios::app);
        file << "--\n";
        for (const std::string & line : seen)
            file << line << "\n";
        file << ItCliDevDump();
    }
}
