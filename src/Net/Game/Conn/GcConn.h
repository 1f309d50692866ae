// TCP connections to the authentication server and the game servers. Socket and lookup events
// arrive on their threads and are posted as application messages into the target context.
#pragma once
#include "Exe/ExeAddr.h"

#include <cstdint>

struct EvtContext;
struct ExeIoSocket;
struct CGcConnection;

// Application messages of the connection layer.
enum : uint32_t {
    GC_MSG_CONNECT_FAILED = 4,  // payload: the kind
    GC_MSG_CONNECTED      = 5,  // payload: GcConnectedRecord
    GC_MSG_CLOSED         = 6,  // key: the connection
    GC_MSG_DESTROY        = 7,  // key: the connection
    GC_MSG_DATA           = 8,  // key: the connection; payload: the bytes
    GC_MSG_RESOLVED       = 9,
};

enum : uint32_t {
    GC_KIND_GAME = 0,
    GC_KIND_AUTH = 3,
};

struct GcConnectedRecord {
    ExeIoSocket *   socket;
    CGcConnection * connection;
    NetAddress      address;
    uint32_t        kind;
    uint32_t        key;
    uint8_t         seed[20];  // of the key agreement
};
static_assert(sizeof(void *) == 8 || sizeof(GcConnectedRecord) == 60);

constexpr uint32_t GC_AUTH_PREAMBLE_BYTES = 16;
constexpr uint32_t GC_AUTH_RETRIES = 1;
constexpr uint32_t GC_GAME_RETRIES = 2;

// The calling thread's context becomes the target; port for every server address.
void    GcConnInit(uint16_t port);
// The "authsrv" option: a literal address, used as the only one and never replaced. 0 when
// the text is no address.
int     GcConnSetFixedAuthServer(const wchar_t text[]);
// Fully-qualified lookup names.
void    GcConnSetFqdn(bool on);
// true when the generation changed.
bool    GcConnConnect(uint32_t generation, const NetAddress * preferred);
void    GcConnConnectAuth();
// A game connection to the address (its port becomes the remembered one) that sends the
// initial data once connected; nothing while a recorded event log plays back.
void    GcConnOpenGame(uint32_t kind, const NetAddress * address, const void * initialData, uint32_t length);
void    GcConnClose(uint32_t kind);
// -1 while a lookup or an auth connect is in progress, else 58 (known addresses) or 26.
int32_t GcConnAuthStatus();
// Closes every connection; the references of connected records not taken yet are dropped.
void    GcConnShutdown();
void    GcConnWaitIdle();
// The connection of a posted connected record, with the reference it handed over; null when
// the layer let it go meanwhile (shut-down).
CGcConnection * GcConnTake(uint32_t key);
// The application context plays back a recorded event log: no connection is made.
bool GcConnIsPlayback();
// The connection's socket once connected; null before.
ExeIoSocket * GcConnSocket(const CGcConnection * connection);
// Drops a reference the posted connected record handed over.
void    GcConnRelease(CGcConnection * connection);

#ifdef OV_DEV
// Test seams: posts go to this function instead of the target context; the live count.
using GcConnPostProc = int (*)(uint32_t key, uint32_t messageId, uint32_t bytes, const void * data);
void     GcConnTestSetPost(GcConnPostProc post);
// As if a lookup had resolved the authentication server to these addresses.
void     GcConnTestSetResolved(const NetAddress addresses[], uint32_t count);
uint32_t GcConnTestLive();
#endif

// Posts an application message into the target context; 0 without a target.
int  GcConnPost(uint32_t key, uint32_t messageId, uint32_t bytes, const void * data);
// The application thread's side: runs one posted message on the server records, then the
// pending requests. Returns whether the message was one of this layer's.
bool GcOnConnMessage(uint32_t messageId, uint32_t key, uint32_t bytes, const void * data);
void GcRegisterConnEvents();
// Shut-down: shut every server record's socket down, then destroy the records.
void GcSrvCloseAll();
void GcSrvDestroyAll();
