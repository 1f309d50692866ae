// The authentication server connection: the kind handler of its connections, the hello, and
// the requests answered on it.
#pragma once
#include <cstdint>

struct ExeIoSocket;

enum : uint32_t {
    GC_CONN_RESET     = 0,
    GC_CONN_CONNECTED = 1,
    GC_CONN_CLOSED    = 2,
    GC_CONN_DESTROYED = 3,
    GC_CONN_DATA      = 4,
};
// Kind handler: (event, socket, length, data, the kind's word in the server record) -> 0 refuses.
using GcKindHandler = int (*)(uint32_t event, ExeIoSocket * socket, uint32_t length, const void * data,
                              uintptr_t * user);
int GcAuthOnEvent(uint32_t event, ExeIoSocket * socket, uint32_t length, const void * data, uintptr_t * user);

// 0 with the current record when it is ready, -1 while a connection is set up, else an error.
int32_t GcAuthGetStatus(const void ** record);
// That status; when 0, the server hello's value goes to *value.
int32_t GcGetAuthState(uint32_t * value);
#ifdef OV_DEV
// Test seam: GcGetAuthState answers this status and value while on, as a connection would.
void    GcTestSetAuthState(bool on, int32_t status, uint32_t value);
#endif
int32_t GcGetAuthError();
// Queues a word record on the current connection (there must be one); the flush list sends it.
void    GcAuthSend(const uintptr_t words[], uint32_t count);
// Lets the request queue reach the authentication server.
void    GcAuthInitRequests();
// The server hello's value; application message 10 carries it too.
uint32_t GcAuthServerValue();

// Application messages; each request's payload starts with its 32-bit result (layouts in
// GcAuthPayloads.h).
enum : uint32_t {
    GC_APP_HELLO           = 10,
    GC_APP_CREATE_ACCOUNT  = 13,
    GC_APP_LOGIN           = 14,   // GcLoginResult
    GC_APP_ACCOUNT_STATUS  = 15,   // the account status value
    GC_APP_CHANGE_EMAIL    = 16,
    GC_APP_REQUEST_23      = 17,   // result
    GC_APP_EMAIL_REQUEST   = 18,   // result, the e-mail (64 units)
    GC_APP_CHANGE_PASSWORD = 19,
    GC_APP_PREFS_UPLOADED  = 21,   // result
    GC_APP_DETAILS_SENT    = 23,   // result
    GC_APP_DETAILS         = 24,
    GC_APP_DISTRICTS       = 27,
    GC_APP_REDIRECT        = 29,
    GC_APP_DELETED         = 33,
    GC_APP_SELECTED        = 35,
    GC_APP_PLAY            = 36,
    GC_APP_RENAMED         = 37,
    GC_APP_FRIEND          = 38,
    GC_APP_FRIEND_RENAMED  = 39,
    GC_APP_FRIEND_VALUES   = 40,
    GC_APP_FRIEND_VALUES2  = 41,
    GC_APP_FRIEND_STATUS   = 44,
    GC_APP_NOTICE          = 45,
    GC_APP_MESSAGE         = 46,   // two values and two 256-unit texts (also from the game server)
    GC_APP_CONTACT_ADDED   = 48,   // the contact's 16-byte id
    GC_APP_CONTACTS        = 50,   // the number of contact records
    GC_APP_DATA_FILE       = 51,
    GC_APP_STORE_SELECTION = 55,   // result (and the purchase value after a purchase)
    GC_APP_CATALOG         = 56,
    GC_APP_PRICES          = 60,
    GC_APP_CHECKOUT        = 59,   // GcPurchasePayload: result, then reply 28's value or reply 30's values
    GC_APP_STORE_CLOSED    = 62,   // result
    GC_APP_PHONE_CONFIRM   = 190,
    GC_APP_REQUEST_50      = 191,  // result
    GC_APP_REQUEST_53      = 193,
    GC_APP_PHONE_PURCHASE  = 201,
    GC_APP_RENAMED_PAID    = 203,
};

// The language 0-10 (-1 until one is set); told to the server when it changes.
void    GcSetLanguage(int32_t language);
int32_t GcGetLanguage();
// The server data file's state: -1 until the server's first data file of this run ended, then 0.
int32_t GcGetMotdId();

#ifdef OV_DEV
struct NetAddress;
// Test seams: the remembered address is read again on next use; the address it holds.
void               GcTestForgetRememberedAddress();
const NetAddress * GcTestRememberedAddress();
#endif

// Direct sends: the status error instead of sending while the connection is not usable.
int32_t GcFriendSetStatus(uint32_t value);
int32_t GcAuthSendByte38(uint8_t value);
// false (nothing sent) for a text of 256 units or more.
int32_t GcReportChatLine(const wchar_t text[]);

// Requests. Those taking text refuse (false, nothing queued) text too long for its field.
bool GcCreateAccount(const wchar_t email[], const wchar_t password[], const wchar_t text[]);
bool GcChangeEmail(const wchar_t newEmail[], const wchar_t password[]);
void GcAuthRequest23();
bool GcSendEmailRequest(const wchar_t email[]);
bool GcChangePassword(const wchar_t oldPassword[], const wchar_t newPassword[]);
// Texts of at most 14, 14, 16, 16, 6, 14 and 14 characters.
bool GcSendAccountDetails(const wchar_t * const texts[7]);
void GcAuthRequest34();
bool GcDeleteCharacter(const wchar_t name[]);
void GcRequestDistrictCounts(uint32_t a, uint32_t b, uint32_t callerValue);
// territory -3: the current one. Cancels the district and redirect requests still queued.
bool GcRedirectMission(int32_t a, uint32_t b, uint32_t c, int32_t territory, const wchar_t name[],
                       const uint8_t characterRecord[16], const uint8_t record[16], uint32_t last);
void GcRedirectDefault();
bool GcSelectCharacter(const wchar_t name[]);
// data: at most 64 bytes.
bool GcPlayCharacter(const wchar_t name[], const uint8_t record[16], uint32_t size, const uint8_t data[]);
bool GcRenameCharacter(const wchar_t name[], const wchar_t newName[]);
bool GcRenameCharacterPaid(const wchar_t name[], const wchar_t newName[]);
// name: the entry's name, which the answer (application message 38) carries; may be null.
void GcFriendSetById(uint32_t type, const uint8_t key[16], const wchar_t name[]);
bool GcFriendSetByName(uint32_t type, const wchar_t name[], const wchar_t secondName[]);
bool GcFriendRename(const uint8_t key[16], const wchar_t name[]);
void GcStoreSendSelection(uint32_t value);
void GcStoreRequestCatalog();
void GcStoreRequestCatalogRetry();
// values: 5 words; texts: the 16 texts of the address form (fields of 64, 16, 256, 32, 28, 28,
// 32, 32, 28, 4, 32, 4, 28, 12, 20 and 64 units).
bool GcStorePurchaseWithAddress(const uint32_t values[5], const wchar_t * const texts[16]);
// The checkout (type 32): the two secret texts travel only encrypted, as "first:second" in the
// 256-byte block; the first 4-unit field carries the first one's last two characters. texts: the
// message's other twelve texts in order (fields of 32, 64, 64, 28, 4, 12, 8, 32, 28, 64, 64 and
// 10 units); an 8-unit text whose second character is "/" goes with a "0" in front. count: at
// most 128 ids and amounts. False, and nothing queued, when a text does not fit.
bool GcStoreCheckout(const uint32_t values[5], const wchar_t secret[], const wchar_t secret2[],
                     const wchar_t * const texts[12], uint32_t count, const uint32_t ids[], const uint32_t amounts[]);
bool GcStorePhonePurchase(uint32_t a, uint32_t b, uint32_t c, const wchar_t phone[]);
void GcStorePhoneConfirm(uint32_t a, uint32_t b);
// count: at most 128.
void GcStoreRequestPrices(uint32_t count, const uint32_t ids[], const uint32_t values[]);
void GcStoreClose();
void GcAuthRequest53();
bool GcAuthRequest50(const wchar_t text[]);

// Cancels the requests of the type and runs the rest.
void GcCancelAccountRequests(uint32_t type);
// Leaves the account: cancels every request, tells the server, forgets the account.
void GcLogout();
