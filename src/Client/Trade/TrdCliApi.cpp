// The trade client's session in property slot 22 and the operations the trade window calls.
#include "Client/Trade/TrdCli.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Net/Game/Protocol/TrdMsgSend.h"

using TradeClient::CSession;

bool TrdCliRegisterContextSlot() {
    PropRegisterSlotCreate(TRDCLI_PROP_SLOT, TrdCliContextCreate);
    PropRegisterSlotDestroy(TRDCLI_PROP_SLOT, TrdCliContextDestroy);
    return true;
}

namespace ITrdCliApi {

// Before the program starts; linked in with TrdCliGetSession, which every operation calls.
const bool s_registered = TrdCliRegisterContextSlot();

constexpr uint32_t QUANTITY_MAX = 0xff;

// The answer does not repeat the item or quantity, so both are kept here for Done to apply. Adding
// 3 of item 7 stores kind TRDCLI_PENDING_ADD with arguments {7, 3}.
void Pend(CSession * session, uint32_t kind, uint32_t first, uint32_t second) {
    session->pending = kind;
    session->arguments[0] = first;
    session->arguments[1] = second;
}

// The caller receives a pointer into the session's own vector, not a copy. It must not be kept
// across anything that may add, remove or clear items.
void GetOffer(const TradeClient::Offer & offer, uint32_t * amount, uint32_t * count,
              const TradeClient::OfferItem ** items) {
    ASSERT(amount && count && items);
    *amount = offer.amount;
    *count = uint32_t(offer.items.size());
    *items = offer.items.empty() ? nullptr : offer.items.data();
}

} // namespace ITrdCliApi

using namespace ITrdCliApi;

// The 32 reserved entries are a head start, not a limit: the partner's list may grow to 64, and
// its storage then moves.
void * TrdCliContextCreate() {
    auto * session = new CSession;
    session->own.items.reserve(32);
    session->partner.items.reserve(32);
    return session;
}

void TrdCliContextDestroy(void * session) {
    delete static_cast<CSession *>(session);
}

CSession * TrdCliGetSession() {
    auto * session = static_cast<CSession *>(PropGetSlot(TRDCLI_PROP_SLOT));
    ASSERT(session);
    return session;
}

bool TrdCliCancel() {
    CSession * session = TrdCliGetSession();
    // With no open trade there is nothing to cancel, which counts as success even if a request is
    // pending.
    if (!(session->status & TRDCLI_STATUS_OPEN))
        return true;
    if (session->pending)
        return false;
    TrdCliSendCancel();
    session->pending = TRDCLI_PENDING_CANCEL;
    return true;
}

bool TrdCliSubmitOffer() {
    CSession * session = TrdCliGetSession();
    if (session->pending)
        return false;
    TrdCliSendSubmitOffer();
    session->pending = TRDCLI_PENDING_SUBMIT;
    // The flag is set before the server answers. Refused takes it back, while Done leaves it
    // standing so that TrdCliAccept becomes possible.
    session->status |= TRDCLI_STATUS_SUBMITTED;
    return true;
}

bool TrdCliAddItem(uint32_t item, uint32_t quantity) {
    CSession * session = TrdCliGetSession();
    if (session->pending || quantity > QUANTITY_MAX)
        return false;
    // The item does not join the own offer yet; Done appends it once the server agrees.
    Pend(session, TRDCLI_PENDING_ADD, item, quantity);
    TrdCliSendAddItem(item, quantity);
    return true;
}

bool TrdCliAccept() {
    CSession * session = TrdCliGetSession();
    if (session->pending || !(session->status & TRDCLI_STATUS_SUBMITTED))
        return false;
    TrdCliSendAccept();
    session->pending = TRDCLI_PENDING_ACCEPT;
    return true;
}

bool TrdCliRemoveItem(uint32_t item) {
    CSession * session = TrdCliGetSession();
    if (session->pending)
        return false;
    // The caller names only the item, so the quantity comes from the first matching entry. That
    // entry stays in the offer until the answer, and an item not on offer is refused.
    for (const TradeClient::OfferItem & entry : session->own.items) {
        if (entry.item != item)
            continue;
        Pend(session, TRDCLI_PENDING_REMOVE, item, entry.quantity);
        TrdCliSendRemoveItem(item, entry.quantity);
        return true;
    }
    return false;
}

// The mirror of TrdCliRequest3: this one needs the amount flag set, that one needs it clear.
bool TrdCliRequest6() {
    CSession * session = TrdCliGetSession();
    if (session->pending || !(session->status & TRDCLI_STATUS_AMOUNT))
        return false;
    TrdCliSend6();
    session->pending = TRDCLI_PENDING_6;
    return true;
}

bool TrdCliRequest3(uint32_t amount) {
    CSession * session = TrdCliGetSession();
    if (session->pending || (session->status & TRDCLI_STATUS_AMOUNT))
        return false;
    session->pending = TRDCLI_PENDING_AMOUNT;
    session->arguments[0] = amount;
    // The flag blocks a second amount at once, but own.amount changes only in Done. After success
    // the flag stays set until request 6 or an accept succeeds, or the session is cleared.
    session->status |= TRDCLI_STATUS_AMOUNT;
    TrdCliSend3(amount);
    return true;
}

// Clears local state without telling the server, and keeps the partner's name. arguments[1] may
// keep an old value because only add and remove read it, and Pend writes both arguments first.
void TrdCliSessionReset() {
    CSession * session = TrdCliGetSession();
    session->own = {};
    session->partner = {};
    session->status = 0;
    session->pending = 0;
    session->arguments[0] = 0;
}

bool TrdCliIsBusy() {
    return TrdCliGetSession()->pending != 0;
}

void TrdCliSetPartnerName(const uint16_t * name) {
    std::vector<uint16_t> & stored = TrdCliGetSession()->partnerName;
    stored.clear();
    if (!name)
        return;
    size_t length = 0;
    while (name[length])
        ++length;
    // The extra element is the terminator, which TrdCliIsPartner needs to stop. An empty name is
    // therefore stored as one zero and differs from no name.
    stored.assign(name, name + length + 1);
}

bool TrdCliIsPartner(const uint16_t * name) {
    const std::vector<uint16_t> & stored = TrdCliGetSession()->partnerName;
    if (stored.empty() || !name)
        return false;
    // Units are compared up to and including the terminator, so neither string is read past its
    // end: "ab" against "abc" fails at index 2, where 0 meets 'c'.
    for (size_t i = 0;; ++i) {
        if (stored[i] != name[i])
            return false;
        if (!name[i])
            return true;
    }
}

void TrdCliGetOwnOffer(uint32_t * amount, uint32_t * count, const TradeClient::OfferItem ** items) {
    GetOffer(TrdCliGetSession()->own, amount, count, items);
}

void TrdCliGetPartnerOffer(uint32_t * amount, uint32_t * count, const TradeClient::OfferItem ** items) {
    GetOffer(TrdCliGetSession()->partner, amount, count, items);
}
