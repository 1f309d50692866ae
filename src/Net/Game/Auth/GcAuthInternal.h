// State shared by the authentication connection's files.
#pragma once
#include "Exe/ExeAddr.h"

#include <cstdint>
#include <vector>

struct CMsgConn;
struct ExeIoSocket;

namespace IGcAuth {

#pragma pack(push, 1)
// Reply 17: the account data of a login or a character choice.
struct AccountDataRecord {
    uint32_t code;
    uint32_t sequence;
    uint32_t extraSlots;
    uint32_t renames;     // granted, the used ones not taken off
    uint8_t  blobs[2][8];
    uint8_t  accountId[16];
    uint8_t  characterRecord[16];
    uint32_t value;
    uint32_t count;
    uint8_t  list[200];
    uint32_t licence;     // the u8 of the message: the accepted licence version
    uint32_t matrixFlag;
};
static_assert(sizeof(AccountDataRecord) == 280);
#pragma pack(pop)

// A decoded record as the layout of its message.
template <class T> const T * As(const void * record) {
    return static_cast<const T *>(record);
}

enum : uint32_t {
    STATE_SETTING_UP = 1u << 0,
    STATE_SYSINFO    = 1u << 1,
    STATE_LOGGED_IN  = 1u << 2,
};

struct Record {
    uint32_t      key;
    ExeIoSocket * socket;
    CMsgConn *    conn = nullptr;
    uint32_t      challenge = 0;
    uint32_t      state = 0;
    std::vector<uint8_t> dataFile;     // chunks of the server data file so far
    bool          dataFileDropped = false;  // grew past its limit: ignored until its end
};

struct Layer {
    Record * current = nullptr;
    uint32_t settingUp = 0;
    uint32_t serverValue = 0;
    int32_t  language = -1;  // none set
    int32_t  dataFileState = -1;
    bool     dataFileCrcKnown = false;
    uint32_t dataFileCrc = 0;
};

Layer & TheLayer();
void    OnHello(Record * record, uint32_t challenge, uint32_t value);
// The same when the connection is usable; else the status error, nothing sent.
int32_t SendDirect(const uintptr_t words[], uint32_t count);
// The remembered server address (all zero: none), read once; a changed one is stored.
const NetAddress * RememberedAddress();
void               RememberAddress(const NetAddress & address);
// The server data file: the checksum of the stored copy, and one chunk (empty: the end).
uint32_t DataFileChecksum();
void     OnDataFileChunk(Record * record, const uint8_t bytes[], uint32_t count);
// Friend messages, contacts and notices; false for any other message.
bool    OnNotice(uint32_t code, const void * record);
// Login data arrived on the connection: the first time the client describes its system.
void    OnAccountData(Record * record);

} // namespace IGcAuth
