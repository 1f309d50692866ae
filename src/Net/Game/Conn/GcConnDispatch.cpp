// The application thread's side of the connection table: one server record per connected
// socket, bound to its kind's handler.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeIo.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Conn/GcRequest.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace IGcConnDispatch {

// Holds the reference that GcConnTake handed over until the record is destroyed; in a playback the
// socket and connection are null. The user word goes by address to the handler, so a value stored
// there is back at the next event.
struct GcSrvRecord {
    uint32_t        key;
    ExeIoSocket *   socket;
    CGcConnection * connection;
    uintptr_t       user = 0;
    GcKindHandler   handler;
};

std::unordered_map<uint32_t, std::unique_ptr<GcSrvRecord>> & Records() {
    static std::unordered_map<uint32_t, std::unique_ptr<GcSrvRecord>> records;
    return records;
}

GcKindHandler HandlerOf(uint32_t kind) {
    ASSERTMSG(kind == GC_KIND_AUTH || kind == GC_KIND_GAME, "connection kind");
    return kind == GC_KIND_AUTH ? GcAuthOnEvent : GcGameOnEvent;
}

GcSrvRecord * Find(uint32_t key) {
    auto found = Records().find(key);
    return found == Records().end() ? nullptr : found->second.get();
}

// Shuts the socket down but keeps the record, since the closed message still has to find it and
// lead to its destruction.
void Refused(GcSrvRecord * r) {
    if (r->socket)
        ExeIoSockShutdown(r->socket, true);
}

bool PayloadIs(uint32_t messageId, uint32_t bytes, uint32_t expected) {
    if (bytes == expected)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "Connection message %u of %u bytes ignored", messageId, bytes);
    return false;
}

void OnEvent(const EvtDispatch * event, const void * data) {
    const auto * header = static_cast<const EvtAppMessage *>(data);
    // The payload lies directly behind the header. Messages of other layers are not marked as
    // handled.
    if (GcOnConnMessage(header->messageId, header->key, header->bytes, header + 1))
        *event->handled = 1;
}

} // namespace IGcConnDispatch

bool GcOnConnMessage(uint32_t messageId, uint32_t key, uint32_t bytes, const void * data) {
    using namespace IGcConnDispatch;
    switch (messageId) {
    case GC_MSG_CONNECT_FAILED: {
        uint32_t kind;
        if (!PayloadIs(messageId, bytes, sizeof kind))
            break;
        std::memcpy(&kind, data, sizeof kind);
        // A failed connect has no server record, so the handler gets a null socket and a user word
        // that is thrown away.
        uintptr_t none = 0;
        if (kind == GC_KIND_AUTH || kind == GC_KIND_GAME)
            HandlerOf(kind)(GC_CONN_RESET, nullptr, 0, nullptr, &none);
        break;
    }
    case GC_MSG_CONNECTED: {
        GcConnectedRecord connected;
        if (!PayloadIs(messageId, bytes, sizeof connected))
            break;
        // The copy makes the payload's alignment irrelevant and gives a record whose pointers can
        // be replaced below.
        std::memcpy(&connected, data, sizeof connected);
        if (connected.kind != GC_KIND_AUTH && connected.kind != GC_KIND_GAME) {
            LogPrintA(LOG_LEVEL_ERROR, "Connection message of unknown kind %u ignored", connected.kind);
            break;
        }
        // A recorded connection has neither: its handlers run on the recorded messages alone.
        // The pointers inside the payload are never used: in a playback they are another run's.
        CGcConnection * connection = nullptr;
        if (!GcConnIsPlayback()) {
            connection = GcConnTake(connected.key);
            if (!connection)
                break;
        } else {
            LogPrintA(LOG_LEVEL_INFO, "Connection %u played back without a socket", connected.key);
        }
        connected.socket = connection ? GcConnSocket(connection) : nullptr;
        connected.connection = connection;
        auto record = std::make_unique<GcSrvRecord>();
        record->key = connected.key;
        record->socket = connected.socket;
        record->connection = connection;
        record->handler = HandlerOf(connected.kind);
        GcSrvRecord * r = record.get();
        // Stored before the handler runs, as the handler gets the address of the record's user
        // word. The map owns its records by pointer, so that address stays valid when other
        // records come and go.
        Records()[r->key] = std::move(record);
        if (!r->handler(GC_CONN_CONNECTED, r->socket, sizeof connected, &connected, &r->user))
            Refused(r);
        break;
    }
    case GC_MSG_CLOSED:
        if (GcSrvRecord * r = Find(key)) {
            r->handler(GC_CONN_CLOSED, r->socket, 0, nullptr, &r->user);
            // Destruction goes through the queue instead of happening here, so the handler returns
            // first and messages queued earlier for this key still find their record.
            GcConnPost(key, GC_MSG_DESTROY, 0, nullptr);
        }
        break;
    case GC_MSG_DESTROY:
        if (GcSrvRecord * r = Find(key)) {
            r->handler(GC_CONN_DESTROYED, r->socket, 0, nullptr, &r->user);
            // Kept aside because the erase below deletes the record. The reference goes last, as
            // releasing it may free the socket the handler was just given.
            CGcConnection * connection = r->connection;
            Records().erase(key);
            if (connection)
                GcConnRelease(connection);
        }
        break;
    case GC_MSG_DATA:
        if (GcSrvRecord * r = Find(key))
            if (!r->handler(GC_CONN_DATA, r->socket, bytes, data, &r->user))
                Refused(r);
        break;
    case GC_MSG_RESOLVED:
        break;
    default:
        return false;
    }
    // Reached after every message of this layer, even one ignored for its payload; for
    // GC_MSG_RESOLVED this is the whole effect.
    GcRunRequests();
    return true;
}

void GcRegisterConnEvents() {
    EvtRegisterHandler(EVT_APP_MESSAGE, IGcConnDispatch::OnEvent, 1);
}

// The records stay in place, so their handlers still get the destroyed event from GcSrvDestroyAll.
void GcSrvCloseAll() {
    for (auto & [key, r] : IGcConnDispatch::Records())
        IGcConnDispatch::Refused(r.get());
}

void GcSrvDestroyAll() {
    for (auto & [key, r] : IGcConnDispatch::Records()) {
        r->handler(GC_CONN_DESTROYED, r->socket, 0, nullptr, &r->user);
        if (r->connection)
            GcConnRelease(r->connection);
    }
    // Cleared in one go after the loop, since erasing inside it would break the iteration. For the
    // same reason the handlers must not add or remove records during the loop.
    IGcConnDispatch::Records().clear();
}
