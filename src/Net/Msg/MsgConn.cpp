/*
 * Creates, configures and destroys connections, and flushes their pending output in groups.
 * MsgConnOpen ties a connection to its channel, sets the seed and starts the key exchange;
 * MsgConnDestroy undoes this and wipes the key material. A flush list links connections through
 * their flushLink members, and MsgFlushListFlushAll empties it and restarts the interval.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTime.h"
#include "Net/Msg/GcIdentity.h"
#include "Net/Msg/MsgInternal.h"
#include "Net/Msg/MsgPerf.h"

#include <limits>

namespace IMsgConn {

#ifdef OV_DEV
MsgSocketSendProc s_testSend;
#endif

} // namespace IMsgConn

#ifdef OV_DEV
void MsgTestSetSocketSend(MsgSocketSendProc send) {
    IMsgConn::s_testSend = send;
}
#endif

void MsgSocketSend(CMsgConn * conn, const void * data, uint32_t bytes) {
    // Without a socket the bytes are dropped silently.
    if (!conn->socket)
        return;
#ifdef OV_DEV
    if (IMsgConn::s_testSend) {
        IMsgConn::s_testSend(conn->socket, data, bytes);
        return;
    }
#endif
    ExeIoSockSend(conn->socket, data, bytes);
}

CMsgConn * MsgConnCreate(ExeIoSocket * socket, int32_t channel, uint32_t keyState) {
    // MSG_KEY_NONE selects the tables of side 1; the other key states use side 0, the client's.
    CMsgChannel * c = MsgChannelAcquire(channel, keyState != MSG_KEY_NONE ? 0 : 1);
    if (!c)
        return nullptr;
    auto * conn = new CMsgConn;
    conn->socket = socket;
    conn->channelNumber = channel;
    conn->channel = c;
    conn->keyState = keyState;
    // Sized once for the channel's largest incoming record: receiving allocates nothing per message.
    conn->record.Reserve((c->maxInSize + 7) / 8);
    // Zeroed, so bytes a format never writes (padding, unused slots) read the same on every connection.
    MemZero(conn->record.Data(), conn->record.Count() * sizeof(uint64_t));
    return conn;
}

CMsgConn * MsgConnOpen(ExeIoSocket * socket, int32_t channel, MsgEventCallback callback, size_t paramLength,
                       const void * params, size_t seedLength, const void * seed) {
    CMsgConn * conn = MsgConnCreate(socket, channel, MSG_KEY_EXCHANGE);
    if (!conn)
        return nullptr;
    // Callback and seed are stored first, so both are in place before the exchange sends anything.
    conn->callback = callback;
    MsgConnSetSeed(conn, seedLength, seed);
    MsgConnStartKeyExchange(conn, paramLength, params);
    return conn;
}

void MsgConnSetSeed(CMsgConn * conn, size_t length, const void * bytes) {
    ASSERT(conn);
    if (!length) {
        GcRandomBytes(MSG_KEY_SEED_BYTES, conn->seed);
        return;
    }
    ASSERT(bytes);
    // Shorter seeds are padded with zeros and longer ones cut: 8 bytes leave 12 zeros, and of 32
    // only the first 20 count.
    MemZero(conn->seed, MSG_KEY_SEED_BYTES);
    MemCopy(conn->seed, bytes, std::min(length, MSG_KEY_SEED_BYTES));
}

void MsgConnDestroy(CMsgConn * conn, bool closeSocket, uint32_t propIndex) {
    ASSERT(conn);
    // This may delete the channel if it was unregistered in the meantime, so nothing below uses
    // it.
    MsgChannelRelease(conn->channel);
    if (closeSocket && conn->socket)
        ExeIoSockFree(conn->socket);
    if (propIndex)
        MsgPropClear(conn, propIndex);
    // Must come before the delete, or the flush list would keep a link into freed memory.
    ListUnlink(&conn->flushLink);
    MemWipe(conn->seed, sizeof conn->seed);
    MemWipe(&conn->receiveState, sizeof conn->receiveState);
    MemWipe(&conn->sendState, sizeof conn->sendState);
    delete conn;
}

void MsgConnSetNagle(CMsgConn * conn, bool enable) {
    ASSERT(conn);
    if (conn->socket)
        ExeIoSockSetNagle(conn->socket, enable);
}

uint32_t MsgConnKeyState(const CMsgConn * conn) {
    ASSERT(conn);
    return conn->keyState;
}

uint32_t MsgConnPending(const CMsgConn * conn) {
    ASSERT(conn);
    return conn->outPos;
}

void MsgConnSetFlushList(CMsgConn * conn, MsgFlushList * list) {
    ASSERT(conn);
    conn->flushList = list;
}

MsgFlushList * MsgFlushListCreate(uint32_t intervalMs) {
    auto * list = new MsgFlushList;
    list->interval = intervalMs;
    // The first flush is due at once.
    list->lastFlush = ExeTimeGetMs() - intervalMs - 1;
    return list;
}

void MsgFlushListDestroy(MsgFlushList * list) {
    ASSERT(list);
    ListUnlinkAll(&list->members);
    delete list;
}

void MsgFlushListSetInterval(MsgFlushList * list, uint32_t ms) {
    ASSERT(list);
    list->interval = ms;
}

double MsgFlushListTimeToNext(MsgFlushList * list) {
    ASSERT(list);
    if (list->members.Empty())
        return std::numeric_limits<double>::infinity();
    // The signed cast keeps the difference right when the millisecond counter wraps: last flush
    // 0xFFFFFFF0, interval 100 and time 16 give 84 - 16 = 68 ms, or 0.068. An overdue flush gives
    // a negative value.
    return int32_t(list->lastFlush + list->interval - ExeTimeGetMs()) * 0.001;
}

void MsgFlushListFlushAll(MsgFlushList * list) {
    ASSERT(list);
    if (list->members.Empty())
        return;
    // Every pass starts from the head again, and unlinking before the flush means no list position
    // is held across the call.
    while (auto * conn = static_cast<CMsgConn *>(ListNext(&list->members, nullptr))) {
        ListUnlink(&conn->flushLink);
        MsgConnFlushIfPending(conn);
    }
    // Taken after the flushes, so the interval runs from their end. An empty list returns earlier
    // and keeps its old time.
    list->lastFlush = ExeTimeGetMs();
}
