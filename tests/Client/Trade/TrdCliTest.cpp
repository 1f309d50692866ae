// The trade client: operations, the server's answers through the game connection's tables, and
// the end of a trade.
#include "Client/Item/ItCliTestSupport.h"
#include "Support/TestLog.h"

namespace {

constexpr uint32_t PARTNER = 44;

// Message 1 settles the request in flight: in these tests 0 carries it out, 1 refuses it and 2
// ends the trade.
Bytes Answer(uint32_t answer) {
    return ItMsg(1, {GmdU8(answer)});
}

class TrdCli : public ItCliTest {
protected:
    // A trade this player asked for.
    void Open() {
        // Message 5 opens the trade with flag 0 and sends nothing back, unlike message 0, which
        // opens it with flag 1 and is answered with a request.
        ASSERT_TRUE(Feed({ItMsg(5, {GmdU32(PARTNER)})}));
        EXPECT_EQ(Take(), (Lines{"TRADE_OPEN 0 44"}));
    }
    // Needs an open trade with no request pending. Both the notices and the sent requests are
    // dropped at the end, so a test sees only what happens after the item is in.
    void AddAccepted(uint32_t item, uint32_t quantity) {
        ASSERT_TRUE(TrdCliAddItem(item, quantity));
        ASSERT_TRUE(Feed({Answer(0)}));
        Take();
        Sent();
    }
    std::vector<TradeClient::OfferItem> Own() {
        uint32_t amount = 0, count = 0;
        const TradeClient::OfferItem * items = nullptr;
        TrdCliGetOwnOffer(&amount, &count, &items);
        // Returns a copy, so the result stays as it was when later messages change the offer. With
        // a count of 0 the range is empty and the pointer is not read.
        return {items, items + count};
    }
    uint32_t OwnAmount() {
        uint32_t amount = 0, count = 0;
        const TradeClient::OfferItem * items = nullptr;
        TrdCliGetOwnOffer(&amount, &count, &items);
        return amount;
    }
    // Points at the live session, which can also be read after a trade has ended; its status is
    // then 0.
    const TradeClient::CSession * Session() { return TrdCliGetSession(); }
};

TEST_F(TrdCli, APartnersAskIsAnsweredAndEndsWithAnswerTwo) {
    ASSERT_TRUE(Feed({ItMsg(0, {GmdU32(PARTNER)})}));
    EXPECT_EQ(Sent(), (std::vector<Words>{{0, PARTNER}}));
    EXPECT_EQ(Take(), (Lines{"TRADE_OPEN 1 44"}));
    AddAccepted(5, 3);
    // The partner's side is filled before answer 2 arrives, so the empty list and the zero amount
    // below show that ending the trade clears them.
    ASSERT_TRUE(Feed({ItMsg(3, {GmdU32(700)}), ItMsg(4, {GmdU32(9), GmdU8(2)}), Answer(2)}));
    // Own items are announced one by one as they leave the offer, ahead of the notice that the
    // trade is over.
    EXPECT_EQ(Take(), (Lines{"TRADE_S3", "TRADE_OWN_ITEM 5", "TRADE_ENDED"}));
    EXPECT_EQ(Session()->status, 0u);
    EXPECT_TRUE(Own().empty());
    EXPECT_TRUE(Session()->partner.items.empty());
    EXPECT_EQ(Session()->partner.amount, 0u);
}

// The partner's offer holds as many items as a side may offer; the server's further ones are
// logged once each and dropped.
TEST_F(TrdCli, ThePartnersOfferIsCapped) {
    Open();
    // Set up before the loop, so that it catches the lines logged for the two surplus items.
    CTestLogLines log;
    for (uint32_t item = 1; item <= TRDCLI_OFFER_ITEMS_MAX + 2; ++item)
        ASSERT_TRUE(Feed({ItMsg(4, {GmdU32(item), GmdU8(1)})}));
    ASSERT_EQ(Session()->partner.items.size(), TRDCLI_OFFER_ITEMS_MAX);
    // Items were sent as 1, 2, 3 and so on, so the last one kept equals the limit. A list that
    // pushed out its oldest entries would end two higher.
    EXPECT_EQ(Session()->partner.items.back().item, TRDCLI_OFFER_ITEMS_MAX);
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(TrdCli, OneRequestAtATime) {
    EXPECT_TRUE(TrdCliCancel());  // no trade open: nothing to do
    EXPECT_TRUE(Sent().empty());
    Open();
    EXPECT_FALSE(TrdCliAccept());  // nothing submitted
    // A quantity of 255 is accepted elsewhere in these tests; 256 is turned down before anything
    // is sent.
    EXPECT_FALSE(TrdCliAddItem(5, 256));
    EXPECT_FALSE(TrdCliRemoveItem(5));
    EXPECT_FALSE(TrdCliRequest6());
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(TrdCliAddItem(5, 3));
    EXPECT_TRUE(TrdCliIsBusy());
    // While the first add waits for its answer, further operations return false and send nothing,
    // so a single request is seen below.
    EXPECT_FALSE(TrdCliAddItem(6, 1));
    EXPECT_FALSE(TrdCliCancel());
    EXPECT_EQ(Sent(), (std::vector<Words>{{2, 5, 3}}));
    ASSERT_TRUE(Feed({Answer(0)}));
    EXPECT_EQ(Take(), (Lines{"TRADE_ADDED 5", "TRADE_DONE"}));
    // The item enters the own offer with answer 0, not when the request is sent.
    EXPECT_EQ(Own(), (std::vector<TradeClient::OfferItem>{{5, 3}}));
    // Removing, refused: the item stays and the arguments are cleared.
    EXPECT_TRUE(TrdCliRemoveItem(5));
    // The caller names just the item; the quantity 3 in the request is taken from the offer.
    EXPECT_EQ(Sent(), (std::vector<Words>{{5, 5, 3}}));
    ASSERT_TRUE(Feed({Answer(1)}));
    EXPECT_EQ(Take(), (Lines{"TRADE_REFUSED"}));
    EXPECT_EQ(Own(), (std::vector<TradeClient::OfferItem>{{5, 3}}));
    EXPECT_EQ(Session()->arguments[0], 0u);
    EXPECT_EQ(Session()->arguments[1], 0u);
    // Removing, done.
    EXPECT_TRUE(TrdCliRemoveItem(5));
    ASSERT_TRUE(Feed({Answer(0)}));
    EXPECT_EQ(Take(), (Lines{"TRADE_OWN_ITEM 5", "TRADE_DONE"}));
    EXPECT_TRUE(Own().empty());
}

TEST_F(TrdCli, AmountsWaitForTheirAnswer) {
    Open();
    EXPECT_TRUE(TrdCliRequest3(1000));
    // The status bit goes up as soon as the request is sent, but the amount changes only with
    // answer 0. Answer 1 takes the bit down again and leaves the amount at 0.
    EXPECT_TRUE(Session()->status & TRDCLI_STATUS_AMOUNT);
    EXPECT_FALSE(TrdCliRequest3(5));
    ASSERT_TRUE(Feed({Answer(1)}));
    EXPECT_FALSE(Session()->status & TRDCLI_STATUS_AMOUNT);
    EXPECT_EQ(OwnAmount(), 0u);
    EXPECT_TRUE(TrdCliRequest3(1000));
    ASSERT_TRUE(Feed({Answer(0)}));
    EXPECT_EQ(OwnAmount(), 1000u);
    // Works now because an amount has been accepted; with none, as in OneRequestAtATime, the same
    // call returns false.
    EXPECT_TRUE(TrdCliRequest6());
    ASSERT_TRUE(Feed({Answer(0)}));
    EXPECT_FALSE(Session()->status & TRDCLI_STATUS_AMOUNT);
    EXPECT_EQ(Sent(), (std::vector<Words>{{3, 1000}, {3, 1000}, {6}}));
}

TEST_F(TrdCli, SubmittingAndAccepting) {
    Open();
    EXPECT_TRUE(TrdCliSubmitOffer());
    // Set on sending, like the amount bit, and taken back by answer 1, which is why the offer has
    // to be submitted a second time.
    EXPECT_TRUE(Session()->status & TRDCLI_STATUS_SUBMITTED);
    ASSERT_TRUE(Feed({Answer(1)}));
    EXPECT_FALSE(Session()->status & TRDCLI_STATUS_SUBMITTED);
    EXPECT_TRUE(TrdCliSubmitOffer());
    ASSERT_TRUE(Feed({Answer(0)}));
    EXPECT_TRUE(TrdCliAccept());
    ASSERT_TRUE(Feed({Answer(0)}));
    // Compared as a whole value: once the accept is answered, the submitted bit is gone too and
    // just the open bit remains.
    EXPECT_EQ(Session()->status, uint32_t(TRDCLI_STATUS_OPEN));
    EXPECT_TRUE(TrdCliCancel());
    EXPECT_EQ(Sent(), (std::vector<Words>{{7}, {7}, {4}, {1}}));
    Take();
    // The partner takes back the offer; answer 3 and message 2 only notify.
    ASSERT_TRUE(Feed({ItMsg(4, {GmdU32(9), GmdU8(2)}), ItMsg(7, {}), ItMsg(8, {}), ItMsg(6, {}), Answer(3),
                      ItMsg(2, {GmdU8(0), GmdU32(12)}), ItMsg(2, {GmdU8(1), GmdU32(13)}), Answer(4)}));
    // Five lines for eight messages: the item in message 4, message 2 with a first field of 1, and
    // answer 4 raise no notice.
    EXPECT_EQ(Take(), (Lines{"TRADE_PARTNER_CLEARED", "TRADE_PARTNER_CLEARED", "TRADE_S6", "TRADE_S1",
                             "TRADE_S2 12"}));
    EXPECT_TRUE(Session()->partner.items.empty());
}

TEST_F(TrdCli, MessageNineEndsTheTrade) {
    Open();
    AddAccepted(5, 3);
    AddAccepted(6, 255);
    ASSERT_TRUE(Feed({ItMsg(4, {GmdU32(9), GmdU8(2)}), ItMsg(9, {})}));
    // The own items are given back as with answer 2, but the closing notice is TRADE_S9 in place
    // of TRADE_ENDED.
    EXPECT_EQ(Take(), (Lines{"TRADE_OWN_ITEM 5", "TRADE_OWN_ITEM 6", "TRADE_S9"}));
    EXPECT_TRUE(Own().empty());
    EXPECT_TRUE(Session()->partner.items.empty());
    // Answers with no trade open are ignored.
    ASSERT_TRUE(Feed({Answer(0), Answer(2)}));
    EXPECT_EQ(Take(), (Lines{}));
}

TEST_F(TrdCli, ResetAndPartnerName) {
    Open();
    AddAccepted(5, 3);
    // Left unanswered on purpose, so that the reset has a pending request to drop as well as an
    // offer.
    EXPECT_TRUE(TrdCliRequest3(9));
    TrdCliSessionReset();
    EXPECT_EQ(Session()->status, 0u);
    EXPECT_FALSE(TrdCliIsBusy());
    EXPECT_TRUE(Own().empty());
    const uint16_t name[] = {'K', 'a', 'l', 0};
    const uint16_t other[] = {'K', 'a', 0};
    // With no name stored, nobody is the partner.
    EXPECT_FALSE(TrdCliIsPartner(name));
    TrdCliSetPartnerName(name);
    EXPECT_TRUE(TrdCliIsPartner(name));
    // The comparison covers the whole name, so the prefix "Ka" does not match "Kal".
    EXPECT_FALSE(TrdCliIsPartner(other));
    EXPECT_FALSE(TrdCliIsPartner(nullptr));
    TrdCliSetPartnerName(nullptr);
    EXPECT_FALSE(TrdCliIsPartner(name));
}

} // namespace
