// The connection table: connects with retries and turns socket and lookup events into
// application messages; all the work on them happens on the application thread.
#include "Net/Game/Conn/GcConn.h"

#include "Base/rtl/DnsName.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeIo.h"
#include "Net/Msg/GcIdentity.h"
#include "Os/OsCritSect.h"

#include <atomic>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

// Starts with one reference, the layer's own, which the final connect failure or the socket's
// closed event drops. A posted connected record adds a second, so the object and its table entry
// last until both sides have let go.
struct CGcConnection {
    uint32_t              key;
    uint32_t              kind;
    uint32_t              generation;
    std::atomic<int32_t>  refs{1};
    uint32_t              pendingId = 0;
    ExeIoSocket *         socket = nullptr;
    uint32_t              retries;
    NetAddress            address{};
    std::vector<uint8_t>  initialData;
    // Its connected record is posted and holds a reference that no server record took yet.
    bool                  handedOut = false;
    // Its pending connect was aborted on purpose: the failure that follows is not retried.
    bool                  closing = false;
};

namespace IGcConn {

constexpr uint32_t SOCKET_BUFFER = 65535;

struct Layer {
    COsCritSect lock;
    std::unordered_map<uint32_t, CGcConnection *> table;
    uint32_t lastKey = 0;
    std::atomic<uint32_t> live{0};
    // Authentication server.
    std::vector<NetAddress> resolved;
    NetAddress preferred{};
    uint32_t generation = 1;
    std::set<uint32_t> lookups;
    // Stays set after the connect succeeds. It is cleared when the socket closes, the last try
    // fails, the connected record cannot be posted or a new generation takes over.
    CGcConnection * attempt = nullptr;
    bool fixedAddress = false;
    bool fqdn = false;
    // Target.
    EvtContext * target = nullptr;
    bool shutdown = false;
    uint16_t port = 6112;
    RandMinStd random{};
#ifdef OV_DEV
    GcConnPostProc testPost = nullptr;
#endif
};

Layer & TheLayer() {
    static Layer layer;
    return layer;
}

bool HasTarget(const Layer & s) {
#ifdef OV_DEV
    if (s.testPost)
        return !s.shutdown;
#endif
    return s.target != nullptr;
}

int Post(Layer & s, uint32_t key, uint32_t id, uint32_t bytes, const void * data) {
#ifdef OV_DEV
    if (s.testPost)
        return s.shutdown ? 0 : s.testPost(key, id, bytes, data);
#endif
    return s.target ? EvtPost(s.target, key, id, bytes, data) : 0;
}

int OnSocketEvent(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord);

// Serves the first try and the retries alike: a retry sends the same bytes to the same address.
// The object's pointer travels as the user value and comes back in the connect record.
void Connect(CGcConnection * c) {
    ExeIoSockConnect(&c->pendingId, &c->address, OnSocketEvent, reinterpret_cast<uintptr_t>(c),
                     c->initialData.data(), uint32_t(c->initialData.size()), SOCKET_BUFFER, SOCKET_BUFFER);
}

// Under the lock.
CGcConnection * Create(Layer & s, uint32_t kind) {
    auto * c = new CGcConnection;
    // Key 0 marks messages that belong to no connection, so it is skipped: after 4294967295 the
    // counter wraps to 0 and moves on to 1. Keys still in the table are passed over too.
    do {
        if (!++s.lastKey)
            ++s.lastKey;
    } while (s.table.count(s.lastKey));
    c->key = s.lastKey;
    c->kind = kind;
    c->generation = s.generation;
    c->retries = kind == GC_KIND_AUTH ? GC_AUTH_RETRIES : GC_GAME_RETRIES;
    s.table.emplace(c->key, c);
    ++s.live;
    return c;
}

// The last reference frees the socket, erases the key and lowers the live count. Until then a
// server record can go on using its socket and key, even after the closed event.
void Release(CGcConnection * c) {
    Layer & s = TheLayer();
    COsLock hold(s.lock);
    ASSERT(c->refs > 0);
    if (--c->refs)
        return;
    if (c->socket)
        ExeIoSockFree(c->socket);
    s.table.erase(c->key);
    delete c;
    --s.live;
}

// Under the lock.
void CloseOne(CGcConnection * c) {
    if (c->socket)
        ExeIoSockShutdown(c->socket, true);
    else if (c->pendingId) {
        c->closing = true;
        ExeIoSockAbortConnects(OnSocketEvent, c->pendingId);
    }
}

void CloseKind(Layer & s, uint32_t kind) {
    std::vector<CGcConnection *> found;
    for (auto & [key, c] : s.table)
        if (c->kind == kind)
            found.push_back(c);
    for (CGcConnection * c : found)
        CloseOne(c);
}

int OnSocketEvent(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord) {
    Layer & s = TheLayer();
    COsLock hold(s.lock);
    CGcConnection * c;
    // Connect events carry the connection in their record, since the socket's user word is not set
    // until the connected case below. Later events find it there.
    if (event == EXE_IO_SOCK_CONNECT_FAILED || event == EXE_IO_SOCK_CONNECTED)
        c = reinterpret_cast<CGcConnection *>(static_cast<ExeIoSockConnectRecord *>(record)->userValue);
    else
        c = reinterpret_cast<CGcConnection *>(*userWord);
    if (!c)
        return 0;
    switch (event) {
    case EXE_IO_SOCK_CONNECT_FAILED: {
        c->pendingId = 0;
        if (s.attempt == c)
            s.attempt = nullptr;
        // With GC_AUTH_RETRIES at 1 the authentication server gets two tries in all; a game
        // server, with 2 retries, gets three. The layer's reference is kept across the retries.
        if (HasTarget(s) && c->retries && !c->closing) {
            --c->retries;
            LogPrintA(2, "Retrying %s server connection", c->kind == GC_KIND_AUTH ? "auth" : "game");
            if (c->kind == GC_KIND_AUTH)
                s.attempt = c;
            Connect(c);
            return 0;
        }
        const uint32_t kind = c->kind;
        Post(s, 0, GC_MSG_CONNECT_FAILED, sizeof kind, &kind);
        // Forgets the preferred address after the last failure, so the next attempt uses the
        // random pick unless GcConnConnect names one again. A fixed address stays.
        if (kind == GC_KIND_AUTH && !s.fixedAddress)
            s.preferred = NetAddress{};
        Release(c);
        return 0;
    }
    case EXE_IO_SOCK_CONNECTED: {
        c->pendingId = 0;
        c->socket = socket;
        GcConnectedRecord connected{socket, c, c->address, c->kind, c->key, {}};
        GcRandomBytes(sizeof connected.seed, connected.seed);
        *userWord = reinterpret_cast<uintptr_t>(c);
        if (!HasTarget(s) || !Post(s, 0, GC_MSG_CONNECTED, sizeof connected, &connected)) {
            // No server record will release it: the close that follows ends the connection.
            if (s.attempt == c)
                s.attempt = nullptr;
            return 0;
        }
        // Counted after the post but still under the lock, which GcConnTake needs as well, so the
        // application thread cannot take the connection before the reference and the flag are in
        // place.
        ++c->refs;
        c->handedOut = true;
        return 1;
    }
    case EXE_IO_SOCK_CLOSED:
        if (s.attempt == c)
            s.attempt = nullptr;
        Post(s, c->key, GC_MSG_CLOSED, 0, nullptr);
        Release(c);
        return 0;
    case EXE_IO_SOCK_DATA: {
        auto * data = static_cast<ExeIoSockDataRecord *>(record);
        data->consumed = data->bytes;
        return Post(s, c->key, GC_MSG_DATA, data->bytes, data->data);
    }
    default:
        return 0;
    }
}

void OnLookup(uintptr_t userData, const wchar_t[], unsigned count, const NetAddress addresses[]) {
    Layer & s = TheLayer();
    {
        COsLock hold(s.lock);
        // The user value is the generation the lookup was started for. If the layer has moved on
        // since, the addresses are dropped. An empty answer starts no connect but is still posted.
        const uint32_t generation = uint32_t(userData);
        s.lookups.erase(generation);
        if (generation == s.generation && HasTarget(s)) {
            s.resolved.assign(addresses, addresses + count);
            GcConnConnectAuth();
            Post(s, 0, GC_MSG_RESOLVED, 0, nullptr);
        }
    }
    // Comes last, after the lock is released: once the count reaches zero, GcConnWaitIdle may
    // return.
    --s.live;
}

// Under the lock.
void ResolveAuthServer(Layer & s) {
    if (s.lookups.count(s.generation))
        return;
    s.lookups.insert(s.generation);
    wchar_t host[256];
    DnsNameFormat(0, L"auth", 1, 0, sizeof host / sizeof host[0], host, s.fqdn ? DNS_NAME_TRAILING_DOT : 0);
    // Counted before the lookup starts, so the decrement in OnLookup cannot come first.
    ++s.live;
    uint32_t id = 0;
    ExeAddrLookup(&id, OnLookup, host, s.port, s.generation);
}

} // namespace IGcConn

void GcConnInit(uint16_t port) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
#ifdef OV_DEV
    s.target = s.testPost ? nullptr : EvtGetCurrentContext();
#else
    s.target = EvtGetCurrentContext();
#endif
    s.shutdown = false;
    s.port = port;
    uint32_t seed = 0;
    GcRandomBytes(sizeof seed, &seed);
    RandMinStdSeed(&s.random, seed);
    s.generation = 1;
}

// The text is parsed with the port known at that moment, so GcConnInit must run before this for
// its port to be used. A text that does not parse changes nothing.
int GcConnSetFixedAuthServer(const wchar_t text[]) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    NetAddress address{};
    if (!ExeAddrParse(&address, text, s.port))
        return 0;
    COsLock hold(s.lock);
    s.fixedAddress = true;
    s.resolved.assign(1, address);
    s.preferred = address;
    return 1;
}

void GcConnSetFqdn(bool on) {
    IGcConn::TheLayer().fqdn = on;
}

bool GcConnConnect(uint32_t generation, const NetAddress * preferred) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    // Generation 1 never counts as a change: with 3 current, a call with 1 keeps 3 and its
    // connection, while a call with 4 switches over.
    const bool changed = generation != s.generation && generation != 1;
    if (changed) {
        s.generation = generation;
        // Cleared before the old connections close, so a new attempt can start at once. Their late
        // events compare against this pointer and so leave the new attempt alone.
        s.attempt = nullptr;
        IGcConn::CloseKind(s, GC_KIND_AUTH);
        if (!s.fixedAddress)
            s.resolved.clear();
    }
    if (!s.fixedAddress)
        s.preferred = preferred ? *preferred : NetAddress{};
    if (!s.resolved.empty())
        GcConnConnectAuth();
    else if (!s.fixedAddress)
        IGcConn::ResolveAuthServer(s);
    return changed;
}

void GcConnConnectAuth() {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    if (s.attempt || s.resolved.empty())
        return;
    CGcConnection * c = IGcConn::Create(s, GC_KIND_AUTH);
    s.attempt = c;
    // 0, 4, u16 12, u32 build, u32 1, u32 4.
    const uint32_t words[] = {0x000c0400u, AppGetBuild(), 1, 4};
    c->initialData.resize(GC_AUTH_PREAMBLE_BYTES);
    std::memcpy(c->initialData.data(), words, sizeof words);
    // With three addresses a random value of 7 picks index 1. The loop below overrides the pick
    // when the preferred address is among them.
    c->address = s.resolved[RandMinStdUnsigned(&s.random) % s.resolved.size()];
    for (const NetAddress & a : s.resolved)
        if (!std::memcmp(&a, &s.preferred, sizeof a))
            c->address = a;
    IGcConn::Connect(c);
}

void GcConnOpenGame(uint32_t kind, const NetAddress * address, const void * initialData, uint32_t length) {
    ASSERT(address && (initialData || !length));
    if (GcConnIsPlayback())
        return;
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    CGcConnection * c = IGcConn::Create(s, kind);
    c->generation = 1;
    c->retries = GC_GAME_RETRIES;
    c->address = *address;
    // Swaps the two port bytes: 6112 is 0x17E0 and becomes 0xE017, which a little-endian machine
    // stores as 17 E0, the network order. The port in the given address is not used.
    c->address.port = uint16_t(s.port >> 8 | s.port << 8);
    auto * bytes = static_cast<const uint8_t *>(initialData);
    c->initialData.assign(bytes, bytes + length);
    IGcConn::Connect(c);
}

void GcConnClose(uint32_t kind) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    IGcConn::CloseKind(s, kind);
}

int32_t GcConnAuthStatus() {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    if (!s.lookups.empty() || s.attempt)
        return -1;
    return s.resolved.empty() ? 26 : 58;
}

void GcConnShutdown() {
    IGcConn::Layer & s = IGcConn::TheLayer();
    ExeIoSockAbortConnects(IGcConn::OnSocketEvent, 0);
    ExeAddrCancel(IGcConn::OnLookup, 0);
    COsLock hold(s.lock);
    s.target = nullptr;
    s.shutdown = true;
    // A connected record still waiting in the queue will find no server record: its reference
    // goes now, or the wait for idle would never end.
    std::vector<CGcConnection *> handedOut;
    for (auto & [key, c] : s.table) {
        IGcConn::CloseOne(c);
        if (c->handedOut) {
            c->handedOut = false;
            handedOut.push_back(c);
        }
    }
    // Released after the loop, because a last release erases from the table being walked.
    for (CGcConnection * c : handedOut)
        IGcConn::Release(c);
}

// Moves the posted reference to the caller, who must give it back through GcConnRelease. Clearing
// the flag makes a second take return null and keeps the shut-down from dropping the same
// reference.
CGcConnection * GcConnTake(uint32_t key) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    auto found = s.table.find(key);
    if (found == s.table.end() || !found->second->handedOut)
        return nullptr;
    found->second->handedOut = false;
    return found->second;
}

void GcConnWaitIdle() {
    IGcConn::Layer & s = IGcConn::TheLayer();
    ASSERTMSG(s.shutdown, "waiting for the connections before shut-down");
    // Polls without the lock, so the callbacks that lower the count can take it. References held
    // by server records delay the end too; after the shut-down no new destroy message can be
    // posted, so GcSrvDestroyAll has to drop those that remain.
    while (s.live)
        ExeIoSleep(10);
}

bool GcConnIsPlayback() {
    // The test thread that plays the application thread has no event context.
    return PropGetContext() && EvtGetCurrentContext() && EvtIsPlayback();
}

ExeIoSocket * GcConnSocket(const CGcConnection * connection) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    return connection->socket;
}

void GcConnRelease(CGcConnection * connection) {
    IGcConn::Release(connection);
}

int GcConnPost(uint32_t key, uint32_t messageId, uint32_t bytes, const void * data) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    return IGcConn::Post(s, key, messageId, bytes, data);
}

#ifdef OV_DEV
void GcConnTestSetPost(GcConnPostProc post) {
    IGcConn::TheLayer().testPost = post;
}

void GcConnTestSetResolved(const NetAddress addresses[], uint32_t count) {
    IGcConn::Layer & s = IGcConn::TheLayer();
    COsLock hold(s.lock);
    s.resolved.assign(addresses, addresses + count);
}

uint32_t GcConnTestLive() {
    return IGcConn::TheLayer().live;
}
#endif
