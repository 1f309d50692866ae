// The game server connection: the kind handler of its connections, readiness, leaving.
#include "Net/Game/Session/GcGame.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Protocol/CiGdMsgRecv.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Msg/Msg.h"

#include <cstring>

namespace IGcGame {

// Keeps the one game connection and its state from the travel request to its destruction.
// GcGameConnect starts it, GcGameOnEvent opens the message channel once the socket is connected,
// and GcGameOnConnReady answers the travel request and makes the connection ready. Senders pass
// through Usable, which stops them as soon as a disconnect reason is set. GcGameDisconnect says
// goodbye and leaves the closing to a timer; the destroyed event then clears the state, except for
// the reason, which stays readable until the next connect.
constexpr uint32_t MSG_LEAVE = 9;

struct State {
    CMsgConn * conn = nullptr;
    uint32_t   key = 0;
    // The travel request's sequence, or zero when there is none. It stays set while the connection
    // lives, so GcGameConnectPending is true for an established connection too.
    uint32_t   connectKey = 0;
    uint32_t   reason = GC_GAME_REASON_NONE;
    bool       ready = false;
    bool       leaveDue = false;
    bool       timerArmed = false;
    bool       dropLogged = false;
#ifdef OV_DEV
    bool       manualTimer = false;
    GcGameTestSendHook sendHook = nullptr;
#endif
};

State & TheState() {
    static State state;
    return state;
}

// The first reason wins. If the client leaves, 1 is stored, and the later closed event's 7 is
// ignored, so the application is told 1. Only GcGameConnect clears it.
void SetReason(State & s, uint32_t reason) {
    if (s.reason == GC_GAME_REASON_NONE)
        s.reason = reason;
}

void OnCloseTimer(const EvtDispatch *, const void *) {
    // Cleared before closing, so that if the close leads to the destroyed event, DisarmTimer finds
    // no timer to remove.
    TheState().timerArmed = false;
    GcConnClose(GC_KIND_GAME);
}

void ArmTimer(State & s) {
    s.timerArmed = true;
#ifdef OV_DEV
    if (s.manualTimer)
        return;
#endif
    EvtAddTimer(OnCloseTimer, 0, GC_GAME_CLOSE_DELAY_MS / 1000.0f);
}

void DisarmTimer(State & s) {
    if (!s.timerArmed)
        return;
    s.timerArmed = false;
#ifdef OV_DEV
    if (s.manualTimer)
        return;
#endif
    EvtRemoveTimer(OnCloseTimer, 0);
}

int32_t Status(const void ** record) {
    *record = &TheState();
    return int32_t(TheState().reason);
}

// Nothing to do here: the travel request opens the connection itself when it starts.
void Connect() {}

const GcServerOps OPS = {Status, Connect};

} // namespace IGcGame

void GcGameConnect(uint32_t connectKey, const NetAddress * address, uint32_t length, const void * preamble) {
    IGcGame::State & s = IGcGame::TheState();
    ASSERTMSG(!s.connectKey, "a game connection is being made already");
    s.connectKey = connectKey;
    s.reason = GC_GAME_REASON_NONE;
    GdMsgTextReset();
    GcConnOpenGame(GC_KIND_GAME, address, preamble, length);
}

int GcGameOnEvent(uint32_t event, ExeIoSocket * socket, uint32_t length, const void * data, uintptr_t *) {
    using namespace IGcGame;
    State & s = TheState();
    switch (event) {
    case GC_CONN_RESET:
        SetReason(s, GC_GAME_REASON_FAILED);
        s.connectKey = 0;
        return 1;
    case GC_CONN_CONNECTED: {
        // A second connection, or one the client gave up while it was being made.
        if (s.reason || s.conn)
            return 0;
        const auto * connected = static_cast<const GcConnectedRecord *>(data);
        ASSERT(length == sizeof *connected);
        s.key = connected->key;
        size_t paramLength = 0;
        const uint8_t * params = MsgGetKeyParams(&paramLength);
        s.conn = MsgConnOpen(socket, GC_GAME_CHANNEL, GcGameOnConnReady, paramLength, params,
                             sizeof connected->seed, connected->seed);
        ASSERTMSG(s.conn, "game channel not registered");
        return 1;
    }
    case GC_CONN_CLOSED:
        SetReason(s, GC_GAME_REASON_CLOSED);
        // Nothing more goes out on a closed connection.
        s.leaveDue = false;
        // A connection that never became ready is not reported here; this message is only for one
        // that had been in use.
        if (s.ready)
            GcConnPost(0, GC_APP_GAME_CLOSED, sizeof s.reason, &s.reason);
        return 1;
    case GC_CONN_DESTROYED:
        if (s.conn)
            MsgConnDestroy(s.conn, false, 0);
        s.conn = nullptr;
        s.key = s.connectKey = 0;
        s.ready = s.leaveDue = false;
        // The timer closes by kind, not by connection, so one left running could close the next
        // game connection.
        DisarmTimer(s);
        AgSetConnection(nullptr);
        return 1;
    case GC_CONN_DATA: {
        if (!s.conn)
            return 1;
        uintptr_t user[2] = {};
        return MsgReceive(s.conn, data, length, user);
    }
    default:
        FATAL("connection event");
    }
    return 0;
}

// A value of zero means success. The travel request is answered either way, but the connection is
// made ready only if the request still exists and the value is zero; a cancelled request thus
// turns the connection down.
int GcGameOnConnReady(void *, uint32_t value) {
    IGcGame::State & s = IGcGame::TheState();
    CGcRequest * travel = GcFindSentRequest(s.connectKey);
    if (travel)
        travel->Answer(value);
    if (!travel || value)
        return 0;
    MsgConnSetNagle(s.conn, false);
    MsgConnSetFlushList(s.conn, GcGetFlushList());
    s.ready = s.leaveDue = true;
    s.dropLogged = false;
    AgSetConnection(s.conn);
    return 1;
}

CMsgConn * GcGetGameConnection() {
    return IGcGame::TheState().conn;
}

bool GcGameConnectPending() {
    return IGcGame::TheState().connectKey != 0;
}

uint32_t GcGameReason() {
    return IGcGame::TheState().reason;
}

void GcGameSetServerReason(uint32_t reason) {
    IGcGame::SetReason(IGcGame::TheState(), reason);
}

void GcGameDisconnect() {
    using namespace IGcGame;
    State & s = TheState();
    SetReason(s, GC_GAME_REASON_LEFT);
    if (s.leaveDue) {
        s.leaveDue = false;
        const uintptr_t leave[] = {MSG_LEAVE};
        // Sent directly, because the reason set above already makes Usable refuse the normal
        // senders. The flush sends it now instead of at the next frame.
        MsgSendEx(s.conn, leave, 1);
        MsgConnFlush(s.conn);
    }
    if (!s.conn) {
        // No channel is open yet, so there is no goodbye to wait for and a connection still being
        // made is closed at once.
        GcConnClose(GC_KIND_GAME);
        return;
    }
    if (!s.timerArmed)
        ArmTimer(s);
}

void GcGameInitRequests() {
    GcRequestSetServerOps(GC_SERVER_GAME, &IGcGame::OPS);
}

namespace IGcGame {

// The connection to send on, or null (logged once per drop) once it is gone or leaving.
CMsgConn * Usable() {
    State & s = TheState();
    if (s.conn && !s.reason)
        return s.conn;
    if (!s.dropLogged) {
        s.dropLogged = true;
        LogPrintA(LOG_LEVEL_ERROR, "Game connection gone (reason %u): nothing sent", s.reason);
    }
    return nullptr;
}

} // namespace IGcGame

void GcGameSend(uint32_t size, const void * record) {
#ifdef OV_DEV
    if (GcGameTestSendHook hook = IGcGame::TheState().sendHook) {
        // The size can carry the new-batch flag, which must be masked off before counting words:
        // 12 bytes give the hook 3 words. MsgSend still gets the flag.
        const uint32_t bytes = size & ~MSG_SEND_NEW_BATCH;
        hook(std::vector<uint32_t>(static_cast<const uint32_t *>(record),
                                   static_cast<const uint32_t *>(record) + bytes / 4));
    }
#endif
    if (CMsgConn * conn = IGcGame::Usable())
        MsgSend(conn, size, record);
}

void GcGameSendWords(const uintptr_t words[], uint32_t count) {
#ifdef OV_DEV
    if (GcGameTestSendHook hook = IGcGame::TheState().sendHook)
        hook(std::vector<uint32_t>(words, words + (count & ~MSG_SEND_NEW_BATCH)));
#endif
    if (CMsgConn * conn = IGcGame::Usable())
        MsgSendEx(conn, words, count);
}

#ifdef OV_DEV
// Switch this only while no timer is armed: with it on, DisarmTimer clears the mark but leaves a
// real timer registered.
void GcGameTestManualTimer(bool on) {
    IGcGame::TheState().manualTimer = on;
}

bool GcGameTestTimerArmed() {
    return IGcGame::TheState().timerArmed;
}

void GcGameTestFireCloseTimer() {
    IGcGame::OnCloseTimer(nullptr, nullptr);
}

void GcGameTestSetSendHook(GcGameTestSendHook hook) {
    IGcGame::TheState().sendHook = hook;
}
#endif
