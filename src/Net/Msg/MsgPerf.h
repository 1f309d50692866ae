// Traffic statistics of the message layer and the per-thread table of its connections.
#pragma once
#include <cstddef>
#include <cstdint>

struct CMsgConn;

enum : uint32_t {
    MSG_PERF_RECEIVED = 0,
    MSG_PERF_SENT     = 1,
};
// Counted with every transfer for the packet headers.
constexpr uint32_t MSG_PERF_HEADER_BYTES = 52;

void     MsgPerfAdd(uint32_t direction, uint32_t bytes);
// Bytes per second over roughly the last four seconds.
uint32_t MsgPerfGetRate(uint32_t direction);
// The same at a given millisecond time.
void     MsgPerfAddAt(uint32_t direction, uint32_t bytes, uint32_t nowMs);
uint32_t MsgPerfGetRateAt(uint32_t direction, uint32_t nowMs);

// Clears the connection's entry at `index` of the calling thread's connection table.
void     MsgPropClear(CMsgConn * conn, uint32_t index);
