// The trade messages of the game server: the partner's side, the answers to the pending request
// and the end of a trade.
#include "Base/rtl/Log.h"
#include "Client/Trade/TrdCli.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Protocol/TrdMsgSend.h"

#include <algorithm>

using TradeClient::CSession;

namespace ITrdCliSess {

// Turns incoming trade messages into session changes and broadcasts for the interface. The answer
// to a pending request goes through TrdCliOnSession, which picks Done, Refused or End; Done and
// Refused then use the kind and arguments left by the operations in TrdCliApi.cpp. The other
// handlers open the trade, update the partner's offer or end it. Every handler returns 1, even for
// input it ignores.
enum : uint32_t {
    ANSWER_DONE = 0,
    ANSWER_REFUSED = 1,
    ANSWER_OVER = 2,
    ANSWER_3 = 3,
};

// Laid over the decoded record by a cast, so field order and width must match it. The leading code
// is not read here, but it keeps the later fields at their offsets.
struct Value {
    uint32_t code, value;
};
struct Pair {
    uint32_t code, first, second;
};

// This is the word order receivers of UI_MSG_TRADE_160 read, and it is the reverse of Open's
// parameters.
struct OpenPayload {
    uint32_t partnerAsked;
    uint32_t agent;
};

void Post(uint32_t message) {
    FrBroadcastMessage(message, nullptr, 0);
}

void PostValue(uint32_t message, uint32_t value) {
    // The payload is the address of this function's own parameter, so it is valid only until the
    // function returns.
    FrBroadcastMessage(message, &value, 0);
}

void Open(uint32_t agent, uint32_t partnerAsked) {
    TrdCliGetSession()->status |= TRDCLI_STATUS_OPEN;
    const OpenPayload payload{partnerAsked, agent};
    FrBroadcastMessage(UI_MSG_TRADE_160, &payload, 0);
}

void ClearArguments(CSession * session) {
    session->arguments[0] = 0;
    session->arguments[1] = 0;
}

void EmptyOffer(TradeClient::Offer & offer) {
    offer.amount = 0;
    offer.items = {};
}

// Every own item goes back to the inventory's view, then the trade ends.
void End(uint32_t message) {
    CSession * session = TrdCliGetSession();
    // The loop runs over a copy because a receiver of the broadcast may change the own offer,
    // which would invalidate iterators into it.
    const std::vector<TradeClient::OfferItem> items = session->own.items;
    for (const TradeClient::OfferItem & entry : items)
        PostValue(UI_MSG_TRADE_OWN_ITEM, entry.item);
    Post(message);
    // The state is cleared only after the broadcasts, so receivers can still read both offers and
    // the flags. The session is looked up again instead of relying on the pointer from before
    // them.
    session = TrdCliGetSession();
    session->status = 0;
    session->pending = 0;
    EmptyOffer(session->own);
    EmptyOffer(session->partner);
}

// The answer says only that the request succeeded; the pending kind decides what that means for
// the session.
void Done(CSession * session) {
    switch (session->pending) {
    case TRDCLI_PENDING_ADD: {
        // Taken out first because ClearArguments wipes it before the notification needs it.
        const uint32_t item = session->arguments[0];
        session->own.items.push_back({item, session->arguments[1]});
        ClearArguments(session);
        PostValue(UI_MSG_TRADE_SESSION_ITEMS, item);
        break;
    }
    case TRDCLI_PENDING_ACCEPT:
        // Acceptance leaves only the open bit: 0x7 becomes 0x1. Another accept therefore needs a
        // new submit first.
        session->status &= ~(TRDCLI_STATUS_AMOUNT | TRDCLI_STATUS_SUBMITTED);
        session->arguments[0] = 0;
        break;
    case TRDCLI_PENDING_REMOVE: {
        const TradeClient::OfferItem wanted{session->arguments[0], session->arguments[1]};
        ClearArguments(session);
        auto & items = session->own.items;
        // Both item and quantity must match, so of {7, 1} and {7, 3} a request for {7, 3} erases
        // the second. If nothing matches, no item notification goes out.
        auto found = std::find_if(items.begin(), items.end(), [&](const TradeClient::OfferItem & entry) {
            return entry.item == wanted.item && entry.quantity == wanted.quantity;
        });
        if (found != items.end()) {
            items.erase(found);
            PostValue(UI_MSG_TRADE_OWN_ITEM, wanted.item);
        }
        break;
    }
    case TRDCLI_PENDING_6:
        session->status &= ~TRDCLI_STATUS_AMOUNT;
        session->arguments[0] = 0;
        break;
    case TRDCLI_PENDING_AMOUNT:
        session->own.amount = session->arguments[0];
        session->arguments[0] = 0;
        break;
    // Cancel and submit end up here: neither has arguments to apply, and submit set its flag when
    // it was sent.
    default:
        break;
    }
    session = TrdCliGetSession();
    // Cleared after the item notifications but before the final one. Receivers of the former still
    // find the client busy, while those of UI_MSG_TRADE_REQUEST_DONE may start a new request at
    // once.
    session->pending = 0;
    Post(UI_MSG_TRADE_REQUEST_DONE);
}

// Undoes what the operation changed when it was sent. Cancel, accept and request 6 changed no
// flags or arguments then, so only their pending mark is dropped.
void Refused(CSession * session) {
    switch (session->pending) {
    case TRDCLI_PENDING_SUBMIT:
        session->status &= ~TRDCLI_STATUS_SUBMITTED;
        break;
    case TRDCLI_PENDING_ADD:
    case TRDCLI_PENDING_REMOVE:
        ClearArguments(session);
        break;
    case TRDCLI_PENDING_AMOUNT:
        session->arguments[0] = 0;
        session->status &= ~TRDCLI_STATUS_AMOUNT;
        break;
    default:
        break;
    }
    session->pending = 0;
    Post(UI_MSG_TRADE_REQUEST_REFUSED);
}

} // namespace ITrdCliSess

using namespace ITrdCliSess;

int TrdCliOnMsg0(const void * record, void *) {
    const uint32_t agent = static_cast<const Value *>(record)->value;
    // The partner asked: this client answers with the same agent.
    TrdCliSend0(agent);
    Open(agent, 1);
    return 1;
}

int TrdCliOnSession(const void * record, void *) {
    const uint32_t answer = static_cast<const Value *>(record)->value;
    CSession * session = TrdCliGetSession();
    // An answer outside an open trade, or above 3, is ignored without dropping the connection.
    if (!(session->status & TRDCLI_STATUS_OPEN) || answer > ANSWER_3)
        return 1;
    switch (answer) {
    case ANSWER_DONE: Done(session); break;
    case ANSWER_REFUSED: Refused(session); break;
    case ANSWER_OVER: End(UI_MSG_TRADE_ENDED); break;
    // Only ANSWER_3 gets here. It notifies but leaves the request pending, so the client stays
    // busy until another answer arrives.
    default: Post(UI_MSG_TRADE_S1); break;
    }
    return 1;
}

int TrdCliOnMsg2(const void * record, void *) {
    const auto & r = *static_cast<const Pair *>(record);
    if (r.first) {
        LogPrintA(LOG_LEVEL_ERROR, "Trade message 2: first=%u value=%u refused: first field not 0", r.first, r.second);
        return 1;
    }
    PostValue(UI_MSG_TRADE_S2, r.second);
    return 1;
}

int TrdCliOnPartnerAmount(const void * record, void *) {
    TrdCliGetSession()->partner.amount = static_cast<const Value *>(record)->value;
    Post(UI_MSG_TRADE_S3);
    return 1;
}

int TrdCliOnPartnerItemAdded(const void * record, void *) {
    const auto & r = *static_cast<const Pair *>(record);
    std::vector<TradeClient::OfferItem> & items = TrdCliGetSession()->partner.items;
    // The test comes before the append, so the 64th item is kept and the 65th is logged and
    // dropped.
    if (items.size() >= TRDCLI_OFFER_ITEMS_MAX) {
        LogPrintA(LOG_LEVEL_ERROR, "Trade: partner's item %u dropped: %u offered already", r.first,
                  TRDCLI_OFFER_ITEMS_MAX);
        return 1;
    }
    items.push_back({r.first, r.second});
    return 1;
}

int TrdCliOnAnswer5(const void * record, void *) {
    Open(static_cast<const Value *>(record)->value, 0);
    return 1;
}

int TrdCliOnAnswer6(const void *, void *) {
    Post(UI_MSG_TRADE_S6);
    return 1;
}

int TrdCliOnAnswer7(const void *, void *) {
    CSession * session = TrdCliGetSession();
    EmptyOffer(session->partner);
    // Unlike TrdCliOnAnswer8, this also withdraws the own submission, so TrdCliAccept refuses
    // until the offer is submitted again.
    session->status &= ~TRDCLI_STATUS_SUBMITTED;
    Post(UI_MSG_TRADE_162);
    return 1;
}

int TrdCliOnAnswer8(const void *, void *) {
    EmptyOffer(TrdCliGetSession()->partner);
    Post(UI_MSG_TRADE_162);
    return 1;
}

// Shares its clean-up with ANSWER_OVER, but runs whether or not the trade is marked open.
int TrdCliOnMsg9(const void *, void *) {
    End(UI_MSG_TRADE_S9);
    return 1;
}
