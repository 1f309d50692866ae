/*
 * Holds the sockets in one unsorted array and finds them by a linear scan. The add, remove and
 * find functions take no lock themselves, so their callers must hold the one from W9xSockLock.
 */
#include "Os/Win32/OsWin32Sock.h"

namespace IW9xSockTable {
struct Entry {
    uint32_t id;
    SOCKET handle;
    UINT message;
    CW9xSocket * socket;
    ExeIoSocketCallback callback;
};

// Built before main, so they outlive the shut-down that runs at exit.
COsCritSect s_lock;
TArray<Entry> s_entries;
uint32_t s_nextId = 1;
uint32_t s_messageCount = 0;
} // namespace IW9xSockTable

COsCritSect & W9xSockLock() {
    return IW9xSockTable::s_lock;
}

void W9xSockTableAdd(CW9xSocket * socket) {
    IW9xSockTable::s_entries.Push({socket->id, socket->handle, socket->message, socket, socket->callback});
}

void W9xSockTableRemove(CW9xSocket * socket) {
    TArray<IW9xSockTable::Entry> & entries = IW9xSockTable::s_entries;
    for (size_t i = 0; i < entries.Count(); ++i) {
        if (entries[i].socket == socket) {
            // The last entry fills the gap, so a removal can change the order that
            // W9xSockTableFindNth counts in.
            entries[i] = entries[entries.Count() - 1];
            entries.Truncate(entries.Count() - 1);
            return;
        }
    }
}

CW9xSocket * W9xSockTableFindId(uint32_t id) {
    for (const IW9xSockTable::Entry & entry : IW9xSockTable::s_entries) {
        if (entry.id == id)
            return entry.socket;
    }
    return nullptr;
}

CW9xSocket * W9xSockTableFindMessage(UINT message, SOCKET handle) {
    for (const IW9xSockTable::Entry & entry : IW9xSockTable::s_entries) {
        // Windows can reuse a handle value after a close. The message number must match too, so a
        // late event of the old socket does not reach the new one.
        if (entry.message == message && entry.handle == handle)
            return entry.socket;
    }
    return nullptr;
}

CW9xSocket * W9xSockTableFindNth(ExeIoSocketCallback callback, unsigned n) {
    for (const IW9xSockTable::Entry & entry : IW9xSockTable::s_entries) {
        // n drops only on a match: with n = 1 the first match is passed over and the second
        // returned.
        if (entry.callback == callback && n-- == 0)
            return entry.socket;
    }
    return nullptr;
}

void W9xSockTakeIds(uint32_t * id, uint32_t * message) {
    *id = IW9xSockTable::s_nextId++;
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped, so ids go on from 1.
    if (!IW9xSockTable::s_nextId)
        IW9xSockTable::s_nextId = 1;
    *message = W9X_SOCK_FIRST_MESSAGE | (IW9xSockTable::s_messageCount++ & 0x3FFF);
}

#ifdef OV_DEV
void W9xSockSetCountersForTest(uint32_t nextId, uint32_t messageCount) {
    COsLock lock(IW9xSockTable::s_lock);
    IW9xSockTable::s_nextId = nextId;
    IW9xSockTable::s_messageCount = messageCount;
}
#endif
