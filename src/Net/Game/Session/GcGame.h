// The game server connection: at most one, opened by the travel request, carrying every game
// protocol group on channel 0.
#pragma once
#include "Exe/ExeAddr.h"

#include <cstdint>
#include <vector>

struct CMsgConn;
struct ExeIoSocket;

constexpr uint32_t GC_GAME_PREAMBLE_BYTES = 64;
constexpr uint32_t GC_GAME_CLOSE_DELAY_MS = 4000;

// Disconnect reasons; any other value is one the server sent.
enum : uint32_t {
    GC_GAME_REASON_NONE   = 0,
    GC_GAME_REASON_LEFT   = 1,  // by the client
    GC_GAME_REASON_FAILED = 5,  // not made, or reset
    GC_GAME_REASON_CLOSED = 7,  // by the server or the network
};

// Application messages of the game connection.
enum : uint32_t {
    GC_APP_TRAVEL       = 30,   // result, then the travel request's six values (48 bytes)
    GC_APP_GAME_CLOSED  = 31,   // the reason, after the connection had been ready
    GC_APP_PING         = 162,  // the round-trip time in ms
};

// Payload of GC_APP_TRAVEL.
#pragma pack(push, 1)
struct GcTravelPayload {
    uint32_t   result;
    uint32_t   value1;
    uint32_t   value2;
    NetAddress address;
    uint32_t   value4;
    uint32_t   value5;
    uint32_t   value6;
};
#pragma pack(pop)
static_assert(sizeof(GcTravelPayload) == 48);

// Opens the game connection for the travel request with that sequence (no connect may be
// pending).
void GcGameConnect(uint32_t connectKey, const NetAddress * address, uint32_t length, const void * preamble);
int  GcGameOnEvent(uint32_t event, ExeIoSocket * socket, uint32_t length, const void * data, uintptr_t * user);
int  GcGameOnConnReady(void * user, uint32_t value);
CMsgConn * GcGetGameConnection();
bool     GcGameConnectPending();
uint32_t GcGameReason();
// Message 11 of the server: its reason, unless one is set.
void GcGameSetServerReason(uint32_t reason);
// The answer to the server's frame-rate query.
uint32_t GcGameFrameRate();
// Shared with the authentication server's messages 3 and 13.
int GcOnRequestAnswer(const void * record, void * user);
int GcOnServerNotice(const void * record, void * user);
// Leaves the game server: message 9 once, then the connection closes within 4 seconds.
void GcGameDisconnect();
// Lets the request queue reach the game server.
void GcGameInitRequests();

// Sends on the game connection; once it was dropped, nothing is sent and the first attempt
// after each drop is logged.
void GcGameSend(uint32_t size, const void * record);
void GcGameSendWords(const uintptr_t words[], uint32_t count);

// The travel request (type 16): opens the game connection to the address; completes with
// application message 30.
void GcRequestMapTravel(uint32_t value1, uint32_t value2, const NetAddress * address, uint32_t value4,
                        uint32_t value5, uint32_t value6);

#ifdef OV_DEV
// Test seams: the close timer only marked, fired by the test.
void GcGameTestManualTimer(bool on);
bool GcGameTestTimerArmed();
void GcGameTestFireCloseTimer();
// Test seam: sees every record sent on the game connection, as words, sent or not (null: none).
using GcGameTestSendHook = void (*)(const std::vector<uint32_t> & words);
void GcGameTestSetSendHook(GcGameTestSendHook hook);
#endif
