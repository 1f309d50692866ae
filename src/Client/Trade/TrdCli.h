// The trade client: one trade between the player and another player, the own and the partner's
// offers, and the one request to the server that may wait for its answer. State in property slot 22.
#pragma once
#include <cstdint>
#include <vector>

constexpr unsigned TRDCLI_PROP_SLOT = 22;
// Items one side may offer; the server's further ones are dropped.
constexpr uint32_t TRDCLI_OFFER_ITEMS_MAX = 64;

// Notifications; payloads are records of 32-bit words as listed, none where empty.
enum : uint32_t {
    UI_MSG_TRADE_SESSION_ITEMS    = 0x10000102,  // {item} joined the own offer
    UI_MSG_TRADE_OWN_ITEM         = 0x10000103,  // {item} left the own offer
    UI_MSG_TRADE_ENDED            = 0x1000015d,
    UI_MSG_TRADE_S3               = 0x1000015e,
    UI_MSG_TRADE_S9               = 0x1000015f,
    UI_MSG_TRADE_160              = 0x10000160,  // {1 when the partner asked, 0 when this player did; agent}
    UI_MSG_TRADE_S6               = 0x10000161,
    UI_MSG_TRADE_162              = 0x10000162,
    UI_MSG_TRADE_S1               = 0x10000163,
    UI_MSG_TRADE_S2               = 0x10000164,  // {value}
    UI_MSG_TRADE_REQUEST_REFUSED  = 0x10000165,
    UI_MSG_TRADE_REQUEST_DONE     = 0x10000166,
};

enum : uint32_t {
    TRDCLI_STATUS_OPEN      = 0x1,
    TRDCLI_STATUS_AMOUNT    = 0x2,  // an amount offer is in progress
    TRDCLI_STATUS_SUBMITTED = 0x4,
};

// Pending request kinds.
enum : uint32_t {
    TRDCLI_PENDING_CANCEL = 1,
    TRDCLI_PENDING_SUBMIT = 2,
    TRDCLI_PENDING_ADD    = 3,
    TRDCLI_PENDING_ACCEPT = 4,
    TRDCLI_PENDING_REMOVE = 5,
    TRDCLI_PENDING_6      = 6,
    TRDCLI_PENDING_AMOUNT = 7,
};

namespace TradeClient {

struct OfferItem {
    uint32_t item;
    uint32_t quantity;

    bool operator==(const OfferItem &) const = default;
};

struct Offer {
    uint32_t               amount = 0;
    std::vector<OfferItem> items;
};

struct CSession {
    uint32_t              status = 0;
    uint32_t              pending = 0;  // the request kind waiting for its answer, 0 none
    uint32_t              arguments[2] = {};
    Offer                 own;
    Offer                 partner;
    std::vector<uint16_t> partnerName;  // with its terminator; empty for none
};

} // namespace TradeClient

bool   TrdCliRegisterContextSlot();
void * TrdCliContextCreate();
void   TrdCliContextDestroy(void * session);
TradeClient::CSession * TrdCliGetSession();

// Operations: true when the request went out or there was nothing to do, false when refused
// (a refused call sends and changes nothing).
bool TrdCliCancel();
bool TrdCliSubmitOffer();
// Quantities travel in 8 bits: above 255 is refused.
bool TrdCliAddItem(uint32_t item, uint32_t quantity);
bool TrdCliAccept();
bool TrdCliRemoveItem(uint32_t item);
bool TrdCliRequest6();
bool TrdCliRequest3(uint32_t amount);

void TrdCliSessionReset();
bool TrdCliIsBusy();
void TrdCliSetPartnerName(const uint16_t * name);
bool TrdCliIsPartner(const uint16_t * name);
void TrdCliGetOwnOffer(uint32_t * amount, uint32_t * count, const TradeClient::OfferItem ** items);
void TrdCliGetPartnerOffer(uint32_t * amount, uint32_t * count, const TradeClient::OfferItem ** items);

// The game server's trade messages: each takes the decoded record and the parser's user value and
// returns non-zero to keep the connection.
int TrdCliOnMsg0(const void * record, void * user);
int TrdCliOnSession(const void * record, void * user);
int TrdCliOnMsg2(const void * record, void * user);
int TrdCliOnPartnerAmount(const void * record, void * user);
int TrdCliOnPartnerItemAdded(const void * record, void * user);
int TrdCliOnAnswer5(const void * record, void * user);
int TrdCliOnAnswer6(const void * record, void * user);
int TrdCliOnAnswer7(const void * record, void * user);
int TrdCliOnAnswer8(const void * record, void * user);
int TrdCliOnMsg9(const void * record, void * user);
