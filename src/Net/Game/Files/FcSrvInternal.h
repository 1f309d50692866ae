// The file-server side's state, shared by its connection and receiving halves. Everything
// here is guarded by the server lock; calls into the file cache wait in the notice list
// until the lock is released.
#pragma once
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Net/Game/Files/FcInternal.h"
#include "Os/OsCritSect.h"

#include <cstdint>
#include <list>
#include <vector>

constexpr uint32_t FC_SRV_GROUPS = 3;
constexpr uint32_t FC_SRV_MAX_PACKET = 32772;
constexpr uint32_t FC_SRV_IN_PLACE = 1460;  // larger packets are reassembled
constexpr uint8_t  FC_SRV_FIRST_SEQ = 241;

enum : uint8_t {
    FC_PKT_GREETING = 0,
    FC_PKT_REQUEST = 3,
    FC_PKT_ACK = 7,
    FC_PKT_KEEP_ALIVE = 8,
    FC_PKT_CANCEL = 15,
    FC_PKT_BLOCK_SIZE = 16,
    FC_PKT_SRV_GREETING = 2,
    FC_PKT_SRV_REFUSED = 4,
    FC_PKT_FILE_HEADER = 5,
    FC_PKT_FILE_DATA = 6,
};

#pragma pack(push, 1)
struct FcPacketHeader {
    uint8_t  seq;
    uint8_t  type;
    uint16_t size;  // the whole packet
};
#pragma pack(pop)
static_assert(sizeof(FcPacketHeader) == 4);

struct FcServer {
    NetAddress address;
    uint32_t   group;
    bool       greeted = false;
    bool       greetedHere = false;  // this connection brought a greeting
    bool       otherPort = false;  // try the other port next time
    bool       attemptPending = false;
    bool       closing = false;    // shut down, its close is on the way
    ExeIoSocket * socket = nullptr;
    uint32_t   rtt = 0;
    uint32_t   attemptTime;
    uint32_t   bytesSinceAck = 0;
    uint32_t   lastReceive = 0, lastSend = 0;
    uint32_t   connectTime = 0;  // the greeting is timed from here
    uint32_t   buildFileId = 0, manifestFileId = 0;
    uint8_t    seq = FC_SRV_FIRST_SEQ, ackedSeq = FC_SRV_FIRST_SEQ;
    uint32_t   fastCount = 0, slowCount = 0, requestTime = 0;
    uint32_t   lastBlockSize = 16384;
    uint32_t   blockSize[2] = {16384, 512};
    std::vector<uint8_t> reassembly;
    uint32_t   reassemblyFill = 0, reassemblyEnd = 0;
};

// A call into the file cache made once the server lock is released.
struct FcSrvNotice {
    enum Kind { SERVER, FILE, CANCEL_REPLY } kind;
    uint32_t fileId, checksum, size, compressedSize;
    std::vector<uint8_t> data;
};

namespace IFcSrv {

extern COsCritSect s_lock;
extern FcServer * s_current;
extern uint32_t   s_pace;
extern bool       s_busy;
extern bool       s_shuttingDown;
extern std::vector<FcSrvNotice> s_notices;
// The file being received.
extern bool     s_receiving;
extern uint32_t s_fileId, s_fileChecksum, s_fileSize, s_fileCompressed;
extern std::vector<uint8_t> s_fileBuffer;
extern uint32_t s_totalBytes;
// Connection attempts in progress; connections open or in progress per group.
extern uint32_t s_attempts;
extern uint32_t s_groupConnections[FC_SRV_GROUPS];
extern std::list<FcServer *> s_groups[FC_SRV_GROUPS];

uint32_t Now();
void     Send(FcServer * server, const std::vector<uint8_t> & bytes);
void     AppendPacket(std::vector<uint8_t> * out, uint8_t seq, uint8_t type, const uint32_t words[], uint32_t count);
void     AnnounceBlockSize(FcServer * server);
void     AdvanceSeq(FcServer * server);
void     SendAck(FcServer * server);
// Drops a server; `close` also ends its connection (protocol violations).
void     Drop(FcServer * server, bool close);
void     Select();
void     Attempt(int group);  // -1: every group
// Leaves the lock, then makes the file cache calls that waited for it.
void     LeaveAndNotify();

int      OnSocket(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord);

} // namespace IFcSrv
