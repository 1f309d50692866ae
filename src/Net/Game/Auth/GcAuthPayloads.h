// Payloads of the application messages the authentication connection posts: each request's
// completion starts with its 32-bit result; the others carry what the server announced.
#pragma once
#include "Net/Game/Auth/GcAccount.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// These records are the bodies of the messages posted to the application. A request allocates its
// payload zero-filled at the size of its struct, puts in what it already knows when it is created,
// and lets the server's replies fill the rest. On completion the result is written over the first
// four bytes and the whole block is posted. Byte packing and the size assertions hold the layout
// still, because fields are also written by byte offset, such as the e-mail at offset 4.
struct GcEmailPayload {  // 18 and 19
    uint32_t result;
    wchar_t  email[GC_EMAIL_UNITS];
};
static_assert(sizeof(GcEmailPayload) == 132);

struct GcCreateAccountPayload {  // 13
    uint32_t result;
    wchar_t  email[GC_EMAIL_UNITS];
    wchar_t  text[26];  // as sent, or the server's text reply
    uint8_t  address[24];  // another server's address, when the server answered with one
};
static_assert(sizeof(GcCreateAccountPayload) == 208);

struct GcChangeEmailPayload {  // 16
    uint32_t result;
    wchar_t  newEmail[GC_EMAIL_UNITS];
    wchar_t  oldEmail[GC_EMAIL_UNITS];
};
static_assert(sizeof(GcChangeEmailPayload) == 260);

// The seven account detail texts, as sent and as reply 5 brings them.
struct GcAccountDetails {
    // Each array has twice the units that GcSendAccountDetails allows for the matching text, for
    // example 28 against 14. Together they make 188 units, or 376 bytes with two-byte characters,
    // and reply 5 is copied over them as one block.
    wchar_t a[28], b[28], c[32], d[32], e[12], f[28], g[28];
};
static_assert(sizeof(GcAccountDetails) == 376);

struct GcAccountDetailsPayload {  // 24
    uint32_t         result;
    GcAccountDetails details;
};

constexpr uint32_t GC_DISTRICTS = 11;
// The three request values are stored at creation, so the receiver can match the answer to its
// question. Districts the reply does not mention keep a count of 0.
struct GcDistrictPayload {  // 27
    uint32_t result;
    uint32_t values[2];
    uint32_t callerValue;
    uint32_t counts[GC_DISTRICTS];  // by district index
    uint32_t total;
};
static_assert(sizeof(GcDistrictPayload) == 64);

// A redirect reply fills value, map, address and valueE. An address reply fills only address and
// territory, which leaves the other three at 0.
struct GcRedirectPayload {  // 29
    uint32_t result;
    uint32_t value;      // the travel value the server answered
    uint32_t map;        // the map the server placed the character on
    int32_t  territory;  // as asked, or as the server's address reply gave it
    wchar_t  name[GC_NAME_UNITS];
    uint8_t  address[24];
    uint32_t valueE;
};
static_assert(sizeof(GcRedirectPayload) == 84);
static_assert(offsetof(GcRedirectPayload, address) == 56 && offsetof(GcRedirectPayload, valueE) == 80);

struct GcNamePayload {  // 33
    uint32_t result;
    wchar_t  name[GC_NAME_UNITS];
};
static_assert(sizeof(GcNamePayload) == 44);

// Two messages fill this: the account data reply brings the record, the address reply the address
// and territory.
struct GcSelectPayload {  // 35
    uint32_t result;
    wchar_t  name[GC_NAME_UNITS];
    uint8_t  record[GC_RECORD_BYTES];
    uint8_t  address[24];
    int32_t  territory;
};
static_assert(sizeof(GcSelectPayload) == 88);

struct GcPlayPayload {  // 36
    uint32_t result;
    wchar_t  name[GC_NAME_UNITS];
    uint32_t length;
    // Only the first length bytes come from the caller; the rest stay zero.
    uint8_t  data[GC_CHARACTER_DATA_BYTES];
};
static_assert(sizeof(GcPlayPayload) == 112);

struct GcRenamePayload {  // 37 and 203
    uint32_t result;
    wchar_t  name[GC_NAME_UNITS];
    wchar_t  newName[GC_NAME_UNITS];
};
static_assert(sizeof(GcRenamePayload) == 84);

struct GcFriendPayload {  // 38
    uint32_t result;
    uint32_t type;
    uint8_t  key[GC_RECORD_BYTES];
    wchar_t  secondName[GC_NAME_UNITS];
    wchar_t  name[GC_NAME_UNITS];
};
static_assert(sizeof(GcFriendPayload) == 104);

struct GcFriendRenamePayload {  // 39
    uint32_t result;
    uint8_t  key[GC_RECORD_BYTES];
    wchar_t  name[GC_NAME_UNITS];
};
static_assert(sizeof(GcFriendRenamePayload) == 60);

// This one has no result word, so a receiver must not read its first four bytes as a result.
struct GcFriendValuesPayload {  // 40 and 41
    wchar_t  name[GC_NAME_UNITS];
    uint32_t values[4];
};
static_assert(sizeof(GcFriendValuesPayload) == 56);

struct GcFriendStatusPayload {  // 44
    uint8_t  key[GC_RECORD_BYTES];
    wchar_t  name[GC_NAME_UNITS];
    wchar_t  secondName[GC_NAME_UNITS];
    uint32_t status;
};
static_assert(sizeof(GcFriendStatusPayload) == 100);

struct GcNoticePayload {  // 45
    uint32_t value;
    wchar_t  name[GC_NAME_UNITS];
    wchar_t  text[GC_CONTACT_TEXT_UNITS];
};

struct GcMessagePayload {  // 46
    uint32_t values[2];
    wchar_t  texts[2][GC_CONTACT_TEXT_UNITS];
};

struct GcValuePayload {  // 55 (after a purchase), 193
    uint32_t result;
    uint32_t value;
};

constexpr uint32_t GC_CATALOG_ENTRIES = 128;
struct GcCatalogEntry {
    uint32_t value;
    uint8_t  ids[3][GC_RECORD_BYTES];
    wchar_t  name[16];
};
static_assert(sizeof(GcCatalogEntry) == 84);

// The size is fixed whatever count says: 16 bytes of head and 128 entries of 84 bytes make 10768.
struct GcCatalogPayload {  // 56
    uint32_t       result;
    uint32_t       count;
    uint32_t       header[2];
    GcCatalogEntry entries[GC_CATALOG_ENTRIES];
};
static_assert(sizeof(GcCatalogPayload) == 10768);

struct GcPurchasePayload {  // 201
    uint32_t result;
    uint32_t values[8];
};
static_assert(sizeof(GcPurchasePayload) == 36);

struct GcPhoneConfirmPayload {  // 190
    uint32_t result;
    uint32_t values[2];
    wchar_t  a[4], b[GC_NAME_UNITS], c[16];
};
static_assert(sizeof(GcPhoneConfirmPayload) == 92);

constexpr uint32_t GC_PRICE_ITEMS = 128;
struct GcPricesPayload {  // 60
    uint32_t result;
    uint32_t count;
    uint32_t a[16];
    uint32_t b[16];
    uint32_t purchase[8];
};
static_assert(sizeof(GcPricesPayload) == 168);
#pragma pack(pop)
