// The message layer: table-described messages over one encrypted stream per server
// connection, the channels their tables are registered on, and the key agreement.
#pragma once
#include "Base/crypt/Rc4.h"

#include <cstddef>
#include <cstdint>

struct ExeIoSocket;
struct CMsgConn;
struct MsgFlushList;

// Field descriptor: type in bits 0-3, element-size shift in bits 4-7, size or maximum N above.
enum MsgFieldType : uint32_t {
    MSG_FIELD_RAW32  = 0,
    MSG_FIELD_DWORD  = 1,
    MSG_FIELD_DWORD2 = 2,
    MSG_FIELD_DWORD3 = 3,
    MSG_FIELD_INT    = 4,   // the low N bytes of a 32-bit value
    MSG_FIELD_BLOB   = 5,   // N bytes
    MSG_FIELD_ARRAY  = 6,   // elements counted by the MSG_FIELD_COUNT just before it
    MSG_FIELD_STRING = 7,   // at most N - 1 UTF-16 units
    MSG_FIELD_INT2   = 8,
    MSG_FIELD_BLOB2  = 9,
    MSG_FIELD_ARRAY2 = 10,
    MSG_FIELD_COUNT  = 11,  // element count (<= N) of the array that follows
    MSG_FIELD_GROUP  = 12,  // repeats every later field 0 to N times; always the last field
};

constexpr uint32_t MsgField(uint32_t type, uint32_t shift, uint32_t n) {
    return type | shift << 4 | n << 8;
}

constexpr uint32_t MSG_OUT_BUFFER_BYTES = 1460;
constexpr uint32_t MSG_RECORD_MAX_BYTES = 8192;
// MsgSend's size and MsgSendEx's word count: starts a new batch (the code goes out plain).
constexpr uint32_t MSG_SEND_NEW_BATCH = 0x80000000u;
// Every code this client sends carries this bit unless a new batch was asked for.
constexpr uint32_t MSG_CODE_BATCHED = 0x8000;

// A handler returns non-zero to go on, 0 to fail the connection. The record starts with
// the code as a 32-bit word, then the fields in record layout.
using MsgHandler = int (*)(const void * record, void * user);
// Value 0: encryption is established, non-zero accepts it. Otherwise the code of a refusal.
using MsgEventCallback = int (*)(void * user, uint32_t value);

// A format is the code word followed by one descriptor per field; fieldCount counts the
// code word too.
struct MsgOutEntry {
    const uint32_t * format;
    uint32_t         fieldCount;
};

struct MsgInEntry {
    const uint32_t * format;
    uint32_t         fieldCount;
    MsgHandler       handler;
};

// Channels: the auth group on 3, the game groups on 0. Side 0 is this client's role.
void     MsgRegisterProtocol(int32_t channel, uint32_t side, const MsgOutEntry outgoing[], size_t outCount,
                             const MsgInEntry incoming[], size_t inCount);
void     MsgUnregisterProtocol(int32_t channel, uint32_t side);
// Takes one group's codes off the channel; other groups stay. The channel goes with its last code.
void     MsgUnregisterGroup(int32_t channel, uint32_t side, const MsgOutEntry outgoing[], size_t outCount,
                            const MsgInEntry incoming[], size_t inCount);
// The largest record of a format whose blobs, arrays and strings stay within limit bytes.
uint32_t MsgFormatMaxSize(const uint32_t format[], uint32_t fieldCount, uint32_t limit);
// The element limits of the tables of a (channel, side) pair.
uint32_t MsgOutgoingLimit(int32_t channel, uint32_t side);
uint32_t MsgIncomingLimit(int32_t channel, uint32_t side);

enum : uint32_t {
    MSG_KEY_NONE      = 0,  // opposite role (never opened here)
    MSG_KEY_EXCHANGE  = 1,
    MSG_KEY_ENCRYPTED = 2,
};

// Null when the channel is not registered.
CMsgConn * MsgConnCreate(ExeIoSocket * socket, int32_t channel, uint32_t keyState);
// Creates the connection and sends the client's half of the key agreement.
CMsgConn * MsgConnOpen(ExeIoSocket * socket, int32_t channel, MsgEventCallback callback, size_t paramLength,
                       const void * params, size_t seedLength, const void * seed);
// Up to 20 bytes; with length 0, 20 random bytes.
void       MsgConnSetSeed(CMsgConn * conn, size_t length, const void * bytes);
void       MsgConnStartKeyExchange(CMsgConn * conn, size_t paramLength, const void * params);
void       MsgConnDestroy(CMsgConn * conn, bool closeSocket, uint32_t propIndex);
void       MsgConnSetNagle(CMsgConn * conn, bool enable);
uint32_t   MsgConnKeyState(const CMsgConn * conn);
// Bytes waiting in the output buffer.
uint32_t   MsgConnPending(const CMsgConn * conn);

// Sending. size (bytes) and words (pointer-sized words) may carry MSG_SEND_NEW_BATCH.
// Nothing is sent before encryption is established.
void MsgSend(CMsgConn * conn, uint32_t size, const void * record);
// A word record: one word per field (two and three for MSG_FIELD_DWORD2 and 3), pointers for
// blobs, arrays and 0-terminated strings, group elements one after another.
void MsgSendEx(CMsgConn * conn, const uintptr_t record[], uint32_t words);
void MsgConnAppend(CMsgConn * conn, size_t bytes, const void * data);
void MsgConnFlush(CMsgConn * conn);
void MsgConnFlushIfPending(CMsgConn * conn);
void MsgConnSetFlushList(CMsgConn * conn, MsgFlushList * list);

// Receiving: 1 to go on, 0 when the connection must be dropped (and every later call).
int  MsgReceive(CMsgConn * conn, const void * data, size_t length, void * user);

// Connections with pending output, flushed together at most every interval.
MsgFlushList * MsgFlushListCreate(uint32_t intervalMs);
void           MsgFlushListDestroy(MsgFlushList * list);
void           MsgFlushListSetInterval(MsgFlushList * list, uint32_t ms);
// Seconds until the next flush is due; infinity when nothing is waiting.
double         MsgFlushListTimeToNext(MsgFlushList * list);
void           MsgFlushListFlushAll(MsgFlushList * list);

// Key agreement: the stored block is u32 version 1, u32 generator, 64-byte prime and the
// server's 64-byte public value, little-endian.
constexpr size_t MSG_KEY_PARAMS_BYTES = 136;
constexpr size_t MSG_KEY_SEED_BYTES = 20;
constexpr size_t MSG_KEY_VALUE_BYTES = 64;
const uint8_t * MsgGetKeyParams(size_t * length);
// shared and clientValue receive up to 64 little-endian bytes each (zero-filled); their
// lengths are 0 when the block is not usable.
void MsgKeyAgreement(size_t paramLength, const void * params, size_t seedLength, const void * seed,
                     uint8_t shared[MSG_KEY_VALUE_BYTES], size_t * sharedLength,
                     uint8_t clientValue[MSG_KEY_VALUE_BYTES], size_t * clientLength);

// The stream cipher of a connection: the connection key is mixed before the key schedule.
using MsgRc4State = CptRc4State;
void MsgRc4InitFromKey(MsgRc4State * state, size_t keyLength, const void * key);
void MsgRc4Crypt(MsgRc4State * state, size_t length, const void * input, void * output);

#ifdef OV_DEV
// Test seam: bytes a connection hands to its socket go to this function instead.
using MsgSocketSendProc = int (*)(ExeIoSocket * socket, const void * data, uint32_t bytes);
void MsgTestSetSocketSend(MsgSocketSendProc send);
#endif
