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
// Lets the request queue reach the authentication server.
void    GcAuthInitRequests();
// The server hello's value; application message 10 carries it too.
uint32_t GcAuthServerValue();

// Application messages; each request's payload starts with its 32-bit result.
enum : uint32_t {
    GC_APP_HELLO           = 10,
    GC_APP_LOGIN           = 14,   // GcLoginResult
    GC_APP_ACCOUNT_STATUS  = 15,   // the account status value
    GC_APP_REQUEST_23      = 17,   // result
    GC_APP_EMAIL_REQUEST   = 18,   // result, the e-mail (64 units)
    GC_APP_STORE_SELECTION = 55,   // result
    GC_APP_STORE_CLOSED    = 62,   // result
    GC_APP_REQUEST_50      = 191,  // result
};

// Direct sends: the status error instead of sending while the connection is not usable.
int32_t GcFriendSetStatus(uint32_t value);

// Requests answered with a result. Those taking text refuse (false) text too long for its field.
void GcAuthRequest23();
bool GcSendEmailRequest(const wchar_t email[]);
void GcStoreSendSelection(uint32_t value);
void GcStoreClose();
bool GcAuthRequest50(const wchar_t text[]);
