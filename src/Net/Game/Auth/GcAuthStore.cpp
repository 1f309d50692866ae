// The store's requests: selection, catalog, purchases and prices.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Net/Game/Auth/GcAccountInternal.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcAuthRequest.h"
#include "Net/Msg/Qla.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

using IGcAuth::As;
using IGcAuth::CAuthRequest;

namespace {

// Requests and replies are numbered apart, so 29 and 31 each appear twice: 31 going out is a
// purchase, 31 coming back is the pair of lists. Each number has a row in GcAuthTables.cpp, and
// the functions below must append fields in that row's order.
enum : uint32_t {
    MSG_SELECTION     = 29,
    MSG_PURCHASE      = 31,
    MSG_CHECKOUT      = 54,
    MSG_CATALOG       = 39,
    MSG_PRICES        = 43,
    MSG_CLOSE         = 45,
    MSG_CATALOG_RETRY = 48,
    MSG_PHONE         = 51,
    MSG_PHONE_CONFIRM = 52,
    MSG_REQUEST_53    = 53,
    // Replies.
    REPLY_VALUE      = 28,
    REPLY_HEADER     = 29,
    REPLY_PURCHASE   = 30,
    REPLY_LISTS      = 31,
    REPLY_ENTRY      = 35,
    REPLY_CONFIRM    = 36,
    REPLY_VALUE_53   = 38,
};

// Catalog entries past the payload's room end the request.
constexpr uint32_t RESULT_CATALOG_FULL = 10;

#pragma pack(push, 1)
// The reply structs are packed because the handlers read a received record directly through them,
// so members must keep the order and width of their kAuthIn row. Replies 28 and 38 have the same
// shape and share this struct.
struct ValueReply {
    uint32_t code;
    uint32_t sequence;
    uint32_t value;
};

struct HeaderReply {
    uint32_t code;
    uint32_t sequence;
    uint32_t values[2];
};

struct PurchaseReply {
    uint32_t code;
    uint32_t sequence;
    uint32_t values[8];
};

// Each array takes its full 16 slots whatever its count says, so countB sits at byte 76 (12 + 16 *
// 4).
struct ListsReply {
    uint32_t code;
    uint32_t sequence;
    uint32_t countA;
    uint32_t a[16];
    uint32_t countB;
    uint32_t b[16];
};

struct EntryReply {
    uint32_t       code;
    uint32_t       sequence;
    GcCatalogEntry entry;
};

struct ConfirmReply {
    uint32_t code;
    uint32_t sequence;
    uint32_t values[2];
    wchar_t  a[4], b[GC_NAME_UNITS], c[16];
};
#pragma pack(pop)

// The type is separate from the wire message: checkout is type 32 but message 54. bytes is the
// size of the payload that the reply handlers fill.
CAuthRequest * Make(uint32_t type, uint32_t message, uint32_t completion, uint32_t bytes) {
    return new CAuthRequest(type, message, completion, bytes);
}

// Reply 28 puts its value after the result; everything else goes to the base.
int OnValue(CAuthRequest & q, uint32_t code, const void * record) {
    if (code != REPLY_VALUE && code != REPLY_VALUE_53)
        return q.CGcRequest::OnReply(code, record);
    std::memcpy(q.payload.data() + 4, &As<ValueReply>(record)->value, 4);
    return 1;
}

// The offset is in payload bytes but the count is in 32-bit words, at most the 8 that the reply
// holds: a count of 8 copies 32 bytes.
void CopyPurchase(CAuthRequest & q, const void * record, uint32_t offset, uint32_t count) {
    q.PutBytes(offset, As<PurchaseReply>(record)->values, count * 4);
}

// A catalog arrives as separate replies: each entry reply adds one entry to the payload, and the
// header reply ends the request with result 0. The first try and the retry differ only in the
// message number.
void Catalog(uint32_t message) {
    CAuthRequest * r = Make(29, message, GC_APP_CATALOG, sizeof(GcCatalogPayload));
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        auto * out = q.Payload<GcCatalogPayload>(0);
        switch (code) {
        case REPLY_ENTRY:
            // The test comes before the append, since a count equal to the capacity would index
            // one past the array. The extra entry is dropped.
            if (out->count == GC_CATALOG_ENTRIES) {
                q.Answer(RESULT_CATALOG_FULL);
                return 1;
            }
            out->entries[out->count++] = As<EntryReply>(record)->entry;
            return 1;
        case REPLY_HEADER:
            std::memcpy(out->header, As<HeaderReply>(record)->values, sizeof out->header);
            q.Answer(0);
            return 1;
        default:
            return q.CGcRequest::OnReply(code, record);
        }
    };
    IGcAuth::AddRequest(r);
}

} // namespace

// Only one word is appended although row 29 lists two: the first U32 of a row is not written by
// the functions here, and the same holds for the other store requests.
void GcStoreSendSelection(uint32_t value) {
    CAuthRequest * r = Make(28, MSG_SELECTION, GC_APP_STORE_SELECTION, sizeof(GcValuePayload));
    r->Word(value);
    IGcAuth::AddRequest(r);
}

void GcStoreRequestCatalog() {
    Catalog(MSG_CATALOG);
}

void GcStoreRequestCatalogRetry() {
    Catalog(MSG_CATALOG_RETRY);
}

// The sizes follow the 16 strings of kAuthOut31 in order. All texts are checked before the request
// is allocated, so a false return leaves nothing allocated or queued.
bool GcStorePurchaseWithAddress(const uint32_t values[5], const wchar_t * const texts[16]) {
    static const uint32_t UNITS[16] = {64, 16, 256, 32, 28, 28, 32, 32, 28, 4, 32, 4, 28, 12, 20, 64};
    for (uint32_t i = 0; i < 16; ++i)
        if (!IGcAccount::Fits(texts[i], UNITS[i]))
            return false;
    CAuthRequest * r = Make(30, MSG_PURCHASE, GC_APP_STORE_SELECTION, sizeof(GcValuePayload));
    for (uint32_t i = 0; i < 5; ++i)
        r->Word(values[i]);
    for (uint32_t i = 0; i < 16; ++i)
        r->Text(texts[i]);
    r->onReply = OnValue;
    IGcAuth::AddRequest(r);
    return true;
}

// Appends in the order of kAuthOut54: five words, the encrypted block, twelve texts with the tail
// slipped in, then two lists. False means a text did not fit or the encryption failed; either way
// no request was made. ids and amounts are parallel arrays sharing one count.
bool GcStoreCheckout(const uint32_t values[5], const wchar_t secret[], const wchar_t secret2[],
                     const wchar_t * const texts[12], uint32_t count, const uint32_t ids[], const uint32_t amounts[]) {
    static const uint32_t UNITS[12] = {32, 64, 64, 28, 4, 12, 8, 32, 28, 64, 64, 10};
    constexpr uint32_t TAIL_AFTER = 4;  // the tail's field follows the first four texts
    constexpr uint32_t DATE = 6;        // the 8-unit text
    ASSERTMSG(count <= GC_PRICE_ITEMS, "too many checkout items");
    std::wstring date = texts[DATE] ? texts[DATE] : L"";
    // Pads a one-digit first part: "1/25" becomes "01/25", while "12/25" stays as it is. This runs
    // before the size check so that the padded length is the one measured.
    if (date.size() > 1 && date[1] == L'/')
        date.insert(0, 1, L'0');
    for (uint32_t i = 0; i < 12; ++i)
        if (!IGcAccount::Fits(i == DATE ? date.c_str() : texts[i], UNITS[i]))
            return false;
    std::wstring first = secret ? secret : L"";
    // Takes the last two characters: "1234" gives "34" and "7" gives "7". Without the length test,
    // size() - 2 would wrap for a shorter text and substr would throw.
    std::wstring tail = first.substr(first.size() < 2 ? 0 : first.size() - 2);
    uint8_t block[QLA_CIPHER_BYTES];
    const bool encrypted = QlaEncryptCredentials(sizeof block, block, first.c_str(), secret2 ? secret2 : L"") != 0;
    // Only the block keeps the secrets; the tail goes once it is queued.
    MemWipe(first.data(), first.size() * sizeof(wchar_t));
    if (!encrypted) {
        MemWipe(tail.data(), tail.size() * sizeof(wchar_t));
        return false;
    }
    CAuthRequest * r = Make(32, MSG_CHECKOUT, GC_APP_CHECKOUT, sizeof(GcPurchasePayload));
    for (uint32_t i = 0; i < 5; ++i)
        r->Word(values[i]);
    r->Bytes(block, sizeof block);
    for (uint32_t i = 0; i < 12; ++i) {
        // The tail becomes the fifth string on the wire, just before texts[4].
        if (i == TAIL_AFTER)
            r->Text(tail.c_str());
        r->Text(i == DATE ? date.c_str() : texts[i]);
    }
    MemWipe(tail.data(), tail.size() * sizeof(wchar_t));
    r->List(ids, count, 4).List(amounts, count, 4);
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        // Either reply writes from byte 4 on: a plain value fills one word there, a purchase reply
        // eight.
        if (code != REPLY_PURCHASE)
            return OnValue(q, code, record);
        CopyPurchase(q, record, 4, 8);
        return 1;
    };
    IGcAuth::AddRequest(r);
    return true;
}

bool GcStorePhonePurchase(uint32_t a, uint32_t b, uint32_t c, const wchar_t phone[]) {
    if (!phone || !IGcAccount::Fits(phone, 18))
        return false;
    CAuthRequest * r = Make(33, MSG_PHONE, GC_APP_PHONE_PURCHASE, sizeof(GcPurchasePayload));
    r->Word(a).Word(b).Word(c).Text(phone);
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        if (code != REPLY_PURCHASE)
            return q.CGcRequest::OnReply(code, record);
        CopyPurchase(q, record, 4, 8);
        return 1;
    };
    IGcAuth::AddRequest(r);
    return true;
}

void GcStorePhoneConfirm(uint32_t a, uint32_t b) {
    CAuthRequest * r = Make(34, MSG_PHONE_CONFIRM, GC_APP_PHONE_CONFIRM, sizeof(GcPhoneConfirmPayload));
    r->Word(a).Word(b);
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        if (code != REPLY_CONFIRM)
            return q.CGcRequest::OnReply(code, record);
        // The 8 bytes left out are the code and sequence. The rest is copied as one run, so
        // GcPhoneConfirmPayload must keep the same fields in the same order from byte 4.
        q.PutBytes(4, &As<ConfirmReply>(record)->values, sizeof(ConfirmReply) - 8);
        return 1;
    };
    IGcAuth::AddRequest(r);
}

void GcStoreRequestPrices(uint32_t count, const uint32_t ids[], const uint32_t values[]) {
    ASSERTMSG(count <= GC_PRICE_ITEMS, "too many prices asked for");
    CAuthRequest * r = Make(35, MSG_PRICES, GC_APP_PRICES, sizeof(GcPricesPayload));
    r->List(ids, count, 4).List(values, count, 4);
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        auto * out = q.Payload<GcPricesPayload>(0);
        if (code == REPLY_PURCHASE) {
            CopyPurchase(q, record, offsetof(GcPricesPayload, purchase), 8);
            return 1;
        }
        if (code != REPLY_LISTS)
            return q.CGcRequest::OnReply(code, record);
        const auto * lists = As<ListsReply>(record);
        if (lists->countA != lists->countB)
            return 0;  // the two lists describe the same items
        // The arrays are copied whatever the count, so readers must stop at count.
        out->count = std::min<uint32_t>(lists->countA, 16);
        std::memcpy(out->a, lists->a, sizeof out->a);
        std::memcpy(out->b, lists->b, sizeof out->b);
        return 1;
    };
    IGcAuth::AddRequest(r);
}

void GcStoreClose() {
    IGcAuth::AddRequest(Make(36, MSG_CLOSE, GC_APP_STORE_CLOSED, 4));
}

void GcAuthRequest53() {
    CAuthRequest * r = Make(37, MSG_REQUEST_53, GC_APP_REQUEST_53, sizeof(GcValuePayload));
    r->onReply = OnValue;
    IGcAuth::AddRequest(r);
}
