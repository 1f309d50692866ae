// Agent model and character client: the services the application shell calls.
#pragma once
#include <cstdint>

// Removes every agent from both agent tables, last to first.
void AgRemoveAllAgents(uint32_t flag);
// A position as the character protocol carries it: a point and its plane.
struct AgPosition {
    float    x;
    float    y;
    uint32_t plane;
    uint32_t reserved;  // 0
};
static_assert(sizeof(AgPosition) == 16);

struct CMsgConn;
// The game server's message connection for the movement tracker's messages (null: none).
void AgSetConnection(CMsgConn * connection);
// Sends character request 75 with the character preference blob when a character connection
// exists; otherwise does nothing.
void CharCliSendPropRequest75(uint32_t length, const void * bytes);

#ifdef OV_DEV
// Test seam: sees every request 75 (null: none).
using CharCliTestRequestHook = void (*)(uint32_t length, const void * bytes);
void CharCliTestSetPropRequestHook(CharCliTestRequestHook hook);
#endif
