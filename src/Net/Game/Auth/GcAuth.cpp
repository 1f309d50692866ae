// The authentication server connection: setting it up, the hello and the keep-alive.
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeTime.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Msg/GcIdentity.h"
#include "Net/Msg/Msg.h"
#include "Os/OsSysInfo.h"
#include "Os/OsSystem.h"

#include <cstring>

namespace IGcAuth {

// Runs the client's end of the authentication connection. GcAuthOnEvent makes a Record for a
// connected socket and opens the message channel on it; OnConnReady then sends the client's names,
// build and language, and OnHello makes the record the layer's current one and starts the
// keep-alive. GcAuthSend needs that current record, so senders check for status 0 first. The
// layer's settingUp counter covers records from connecting until they become current or are lost,
// which lets GcAuthGetStatus tell a connection under way from none.
Layer & TheLayer() {
    static Layer layer;
    return layer;
}

constexpr uint32_t MSG_KEEP_ALIVE = 0;
constexpr uint32_t MSG_CLIENT_NAMES = 1;
constexpr uint32_t MSG_CLIENT_INFO = 2;
constexpr uint32_t MSG_FRIEND_STATUS = 14;
constexpr uint32_t MSG_SYSTEM_INFO = 15;
constexpr uint32_t MSG_LANGUAGE = 22;
constexpr uint32_t MSG_DATA_CHECKSUM = 35;
constexpr float KEEP_ALIVE_SECONDS = 120.0f;
constexpr int32_t LANGUAGE_LAST = 10;

#pragma pack(push, 1)
// Sent as raw bytes, so the layout is the message itself: a 4-byte code and two texts of 32
// two-byte units, 4 + 64 + 64 = 132. The code is preset, which leaves only the texts to fill in.
struct ClientNames {
    uint32_t code = MSG_CLIENT_NAMES;
    wchar_t  user[32] = {};
    wchar_t  computer[32] = {};
};
#pragma pack(pop)
static_assert(sizeof(ClientNames) == 132);

// Returns 0 when the message was handed to the connection. With another status it is dropped, not
// kept for later.
int32_t SendDirect(const uintptr_t words[], uint32_t count) {
    const void * record = nullptr;
    const int32_t status = GcAuthGetStatus(&record);
    if (!status)
        GcAuthSend(words, count);
    return status;
}

void OnAccountData(Record * r) {
    // The bit belongs to the record, so the system information goes out once per connection,
    // however often account data arrives.
    if (!(r->state & STATE_SYSINFO)) {
        static OsSystemInfoRecord info;
        // The information is collected once per run and reused for later connections.
        static bool filled;
        if (!filled) {
            OsGetSystemInfo(&info);
            filled = true;
        }
        uint8_t clientId[GC_CLIENT_ID_BYTES];
        GcGetClientId(clientId);
        const uintptr_t words[] = {MSG_SYSTEM_INFO, sizeof info, reinterpret_cast<uintptr_t>(&info),
                                   reinterpret_cast<uintptr_t>(clientId)};
        MsgSendEx(r->conn, words, 4);
        MsgConnFlush(r->conn);
    }
    // STATE_LOGGED_IN is what makes ConnectionLost report the loss of this connection.
    r->state |= STATE_SYSINFO | STATE_LOGGED_IN;
}

int OnConnReady(void * user, uint32_t value) {
    if (value)
        return 0;
    auto * r = static_cast<Record *>(user);
    ClientNames names;
    OsGetUserName(names.user, 32);
    OsGetComputerName(names.computer, 32);
    MsgSend(r->conn, sizeof names, &names);
    uint8_t clientId[GC_CLIENT_ID_BYTES];
    GcGetClientId(clientId);
    const uintptr_t info[] = {MSG_CLIENT_INFO, AppGetBuild(), reinterpret_cast<uintptr_t>(clientId)};
    MsgSendEx(r->conn, info, 3);
    // Negative means that no language has been set, and then none is sent.
    if (TheLayer().language >= 0) {
        const uintptr_t language[] = {MSG_LANGUAGE, uintptr_t(TheLayer().language)};
        MsgSendEx(r->conn, language, 2);
    }
    // The opening messages are pushed out here because the connection is not on the per-frame
    // flush list yet.
    MsgConnFlush(r->conn);
    MsgConnSetNagle(r->conn, false);
    // From here on the per-frame flush sends what the layer queues.
    MsgConnSetFlushList(r->conn, GcGetFlushList());
    return 1;
}

// Tests that drive the layer themselves run it without an application context (and then
// without the keep-alive timer).
bool HasContext() {
    return PropGetContext() && EvtGetCurrentContext();
}

void SendKeepAlive() {
    // Setting the lowest bit keeps the value from being 0 when the clock wraps, at a cost of at
    // most 1 ms: 1000 is sent as 1001, and 1001 stays.
    const uintptr_t keepAlive[] = {MSG_KEEP_ALIVE, ExeTimeGetMs() | 1};
    GcAuthSend(keepAlive, 2);
}

// The keep-alive timer of the application context, keyed by the connection.
void OnKeepAliveTimer(const EvtDispatch *, const void * data) {
    const auto * timer = static_cast<const EvtTimerPayload *>(data);
    const Record * r = TheLayer().current;
    // A timer whose connection is gone or has been replaced ends here, since it is not added
    // again.
    if (!r || r->key != timer->userValue)
        return;
    SendKeepAlive();
    EvtAddTimer(OnKeepAliveTimer, r->key, KEEP_ALIVE_SECONDS);
}

// May run more than once for a record, for example on closing and again on destruction. Each state
// bit is cleared as it is handled, so the counter drops once and the loss is logged once.
// Destruction passes log as false, so a record that was not reported before goes quietly.
void ConnectionLost(Record * r, bool log) {
    Layer & s = TheLayer();
    // Losing a record that is not the current one must leave the current connection and its timer
    // alone.
    if (s.current == r) {
        s.current = nullptr;
        if (HasContext())
            EvtRemoveTimer(OnKeepAliveTimer, r->key);
    }
    if (r->state & STATE_SETTING_UP) {
        r->state &= ~STATE_SETTING_UP;
        --s.settingUp;
    }
    if (r->state & STATE_LOGGED_IN) {
        r->state &= ~STATE_LOGGED_IN;
        if (log) {
            LogPrintA(0, "Login server connection lost");
            GcPostPortalState();
        }
    }
}

void OnHello(Record * r, uint32_t challenge, uint32_t value) {
    Layer & s = TheLayer();
    r->challenge = challenge;
    // A further hello while a connection is current only updates the challenge and the server
    // value and posts the value again; the keep-alive is not started twice.
    if (!s.current) {
        // Must come before the sends below, because GcAuthSend asserts that there is a current
        // record.
        s.current = r;
        SendKeepAlive();
        if (HasContext())
            EvtAddTimer(OnKeepAliveTimer, r->key, KEEP_ALIVE_SECONDS);
        const uintptr_t checksum[] = {MSG_DATA_CHECKSUM, DataFileChecksum()};
        GcAuthSend(checksum, 2);
        if (r->state & STATE_SETTING_UP) {
            r->state &= ~STATE_SETTING_UP;
            --s.settingUp;
        }
    }
    s.serverValue = value;
    GcConnPost(0, GC_APP_HELLO, sizeof value, &value);
}

int32_t Status(const void ** record) {
    return GcAuthGetStatus(record);
}

void Connect() {
    GcConnConnect(1, RememberedAddress());
}

const GcServerOps OPS = {Status, Connect};

} // namespace IGcAuth

// The Record travels between events in *user: set on connecting, freed and zeroed on destruction.
// Events for a connection without a record must cope with null, as happens when connecting was
// refused because another connection is current.
int GcAuthOnEvent(uint32_t event, ExeIoSocket * socket, uint32_t length, const void * data, uintptr_t * user) {
    using namespace IGcAuth;
    Layer & s = TheLayer();
    auto * r = reinterpret_cast<Record *>(*user);
    switch (event) {
    case GC_CONN_RESET:
        RememberAddress(NetAddress{});
        return 1;
    case GC_CONN_CONNECTED: {
        if (s.current)
            return 0;
        const auto * connected = static_cast<const GcConnectedRecord *>(data);
        ASSERT(length == sizeof *connected);
        r = new Record{connected->key, socket};
        *user = reinterpret_cast<uintptr_t>(r);
        size_t paramLength = 0;
        const uint8_t * params = MsgGetKeyParams(&paramLength);
        r->conn = MsgConnOpen(socket, GC_AUTH_CHANNEL, OnConnReady, paramLength, params, sizeof connected->seed,
                              connected->seed);
        ASSERTMSG(r->conn, "auth channel not registered");
        // The bit and the counter change together; OnHello and ConnectionLost rely on the bit to
        // take the record out of the count exactly once.
        r->state |= STATE_SETTING_UP;
        ++s.settingUp;
        // Connect passes the remembered address on, so a later request can go back to this server.
        RememberAddress(connected->address);
        return 1;
    }
    // Closing only takes the record out of use; it stays allocated until the destroyed event.
    case GC_CONN_CLOSED:
        if (r)
            ConnectionLost(r, true);
        return 1;
    case GC_CONN_DESTROYED:
        if (r) {
            // Clears the layer's current pointer and the timer before the record is deleted, so
            // neither refers to freed memory.
            ConnectionLost(r, false);
            MsgConnDestroy(r->conn, false, 0);
            delete r;
            *user = 0;
        }
        return 1;
    case GC_CONN_DATA:
        if (!r)
            return 0;
        // Data that cannot be processed counts as a lost connection at once, without waiting for
        // the closed event.
        if (!MsgReceive(r->conn, data, length, r)) {
            ConnectionLost(r, true);
            return 0;
        }
        return 1;
    default:
        FATAL("connection event");
    }
    return 0;
}

void GcAuthSend(const uintptr_t words[], uint32_t count) {
    IGcAuth::Record * r = IGcAuth::TheLayer().current;
    ASSERT(r && r->conn);
    MsgSendEx(r->conn, words, count);
}

#ifdef OV_DEV
namespace IGcAuth {
namespace {
// While on is set, GcGetAuthState answers from here. GcGetAuthError and GcAuthGetStatus still
// report the real connection.
struct CTestState {
    bool     on = false;
    int32_t  status = 0;
    uint32_t value = 0;
} s_testState;
} // namespace
} // namespace IGcAuth

void GcTestSetAuthState(bool on, int32_t status, uint32_t value) {
    IGcAuth::s_testState = {on, status, value};
}
#endif

// The value is written only when the status is 0, so callers must not read it otherwise; value may
// be null.
int32_t GcGetAuthState(uint32_t * value) {
#ifdef OV_DEV
    if (const IGcAuth::CTestState & t = IGcAuth::s_testState; t.on) {
        if (!t.status && value)
            *value = t.value;
        return t.status;
    }
#endif
    const void * record = nullptr;
    const int32_t status = GcAuthGetStatus(&record);
    if (!status && value)
        *value = IGcAuth::TheLayer().serverValue;
    return status;
}

int32_t GcGetAuthError() {
    const void * record = nullptr;
    return GcAuthGetStatus(&record);
}

// A current connection wins over one being set up: 0 with the record, then -1 while any is in
// setup, else the connection layer's own status. *record is null unless 0 is returned.
int32_t GcAuthGetStatus(const void ** record) {
    IGcAuth::Layer & s = IGcAuth::TheLayer();
    *record = s.current;
    if (s.current)
        return 0;
    if (s.settingUp)
        return -1;
    return GcConnAuthStatus();
}

void GcAuthInitRequests() {
    GcRequestSetServerOps(GC_SERVER_AUTH, &IGcAuth::OPS);
}

// Losing the connection does not reset this, so it can be the value of an earlier hello.
uint32_t GcAuthServerValue() {
    return IGcAuth::TheLayer().serverValue;
}

int32_t GcFriendSetStatus(uint32_t value) {
    const uintptr_t words[] = {IGcAuth::MSG_FRIEND_STATUS, value};
    return IGcAuth::SendDirect(words, 2);
}

void GcSetLanguage(int32_t language) {
    IGcAuth::Layer & s = IGcAuth::TheLayer();
    // Accepts 0 to 10; anything else, or the language already set, changes and sends nothing.
    if (language < 0 || language > IGcAuth::LANGUAGE_LAST || language == s.language)
        return;
    s.language = language;
    // Without a current connection the language is only stored, and OnConnReady sends the stored
    // one when a connection becomes ready.
    if (s.current) {
        const uintptr_t words[] = {IGcAuth::MSG_LANGUAGE, uintptr_t(language)};
        GcAuthSend(words, 2);
    }
}

int32_t GcGetLanguage() {
    return IGcAuth::TheLayer().language;
}
