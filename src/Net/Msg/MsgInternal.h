// Records shared by the message layer's files.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Net/Msg/Msg.h"

#include <atomic>
#include <cstdint>

constexpr uint32_t MSG_FIELD_TYPES = 13;

inline uint32_t MsgDescType(uint32_t desc) { return desc & 0xF; }
inline uint32_t MsgDescShift(uint32_t desc) { return desc >> 4 & 0xF; }
inline uint32_t MsgDescSize(uint32_t desc) { return desc >> 8; }

// One (channel, side) pair: the registry holds one reference, each connection another.
struct CMsgChannel {
    std::atomic<int32_t> refs{1};
    int32_t  number = 0;
    uint32_t side = 0;
    uint32_t maxInSize = 4;
    TArray<MsgOutEntry> outgoing{32};
    TArray<MsgInEntry>  incoming{32};
};

// Takes the channel's lock-free lookups: tables only change before connections exist.
const MsgOutEntry * MsgChannelFindOut(const CMsgChannel * channel, uint32_t code);
const MsgInEntry *  MsgChannelFindIn(const CMsgChannel * channel, uint32_t code);
// Under the channel lock: a new reference to the registered channel, or null.
CMsgChannel * MsgChannelAcquire(int32_t channel, uint32_t side);
void          MsgChannelRelease(CMsgChannel * channel);

// Where the resumable parser stands.
struct MsgParseState {
    const MsgInEntry * entry = nullptr;  // null between messages
    uint32_t desc = 0;                   // current descriptor index
    uint32_t groupFirst = 0;             // first descriptor of the group's elements, 0 = none
    uint32_t groupLeft = 0;              // repetitions still to decode after this one
    uint32_t done = 0;                   // bytes of the current read already in place
    uint32_t stringUnits = 0;            // 0xFFFFFFFF until a string's length is read
    uint32_t arrayBytes = 0;             // from the last count field
    uint32_t arraySlot = 0;
    uint32_t writePos = 0;               // in the decoded record
    uint8_t  scratch[4] = {};            // code, counts and lengths in progress
};

struct CMsgConn {
    ExeIoSocket *  socket = nullptr;
    int32_t        channelNumber = 0;
    CMsgChannel *  channel = nullptr;
    CListLink      flushLink;
    MsgFlushList * flushList = nullptr;
    MsgParseState  parse;
    bool           receiveEnabled = true;
    bool           sendEnabled = true;
    bool           batch = true;
    uint32_t       keyState = MSG_KEY_EXCHANGE;
    MsgEventCallback callback = nullptr;
    // The seed, then the first 20 bytes of the shared value.
    uint8_t        seed[MSG_KEY_SEED_BYTES] = {};
    MsgRc4State    receiveState = {};
    MsgRc4State    sendState = {};
    uint32_t       outPos = 0;
    uint8_t        out[MSG_OUT_BUFFER_BYTES];
    // Decrypted bytes of the current receive call; grows to the largest read, then stays.
    TArray<uint8_t> plain{256};
    // The decoded record: the code word, then the fields.
    TArray<uint64_t> record{1};
};

struct MsgFlushList {
    CListHead members{offsetof(CMsgConn, flushLink)};
    uint32_t  lastFlush = 0;
    uint32_t  interval = 0;
};

// Bytes to the connection's socket (or the test seam), unencrypted.
void MsgSocketSend(CMsgConn * conn, const void * data, uint32_t bytes);
// Key packets before encryption: the length used, or 0 when the receive fails.
size_t MsgKeyPacketDispatch(CMsgConn * conn, const uint8_t * data, size_t length, void * user);
// The parser over conn->plain's first `length` bytes: 1 all consumed, 0 failure.
int    MsgParse(CMsgConn * conn, const uint8_t * data, size_t length, void * user);
