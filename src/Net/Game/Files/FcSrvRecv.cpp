// File-server connections' events: connecting, closing, and the packets received.
#include "Net/Game/Files/FcSrvInternal.h"

#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstring>

namespace IFcSrv {
namespace {

// Turns a connection's byte stream into packets and acts on them. OnSocket receives the connection
// events under s_lock and passes data to Receive, which cuts it into whole packets, checks sizes
// and sequence numbers and hands each one to Handle. Greetings feed Select; file headers and data
// fill the shared s_file state until a file is complete and is queued for the file cache. Reply
// times adjust the block size, and the block size decides when received bytes are acknowledged. A
// refused packet ends the connection through Drop.
uint32_t Word(const uint8_t * packet, uint32_t offset) {
    uint32_t value;
    memcpy(&value, packet + offset, 4);
    return value;
}

// Target reply times per pace.
constexpr uint32_t kTargetMs[2] = {10000, 500};

// Runs when a packet first carries the next sequence number, and measures the time since
// AdvanceSeq. Four replies in a row within the target double the block size, up to 32768; four
// that take twice the target or more halve it, down to 512. At pace 1, four replies within 500 ms
// raise 512 to 1024.
void ReplyTiming(FcServer * server) {
    ++server->ackedSeq;
    const uint32_t elapsed = Now() - server->requestTime;
    const uint32_t target = kTargetMs[s_pace];
    uint32_t & block = server->blockSize[s_pace];
    const uint32_t before = block;
    if (elapsed >= 2 * target) {
        // A slow reply after fast ones only ends the streak; it is not yet counted as the first
        // slow one.
        if (server->fastCount)
            server->fastCount = server->slowCount = 0;
        else if (++server->slowCount == 4)
            block = std::max<uint32_t>(block / 2, 512);
    } else if (elapsed > target) {
        // Between one and two times the target, the block size is about right, so both streaks
        // start over.
        server->fastCount = server->slowCount = 0;
    } else if (server->slowCount) {
        server->fastCount = server->slowCount = 0;
    } else if (++server->fastCount == 4) {
        block = std::min<uint32_t>(block * 2, 32768);
    }
    // The tests for 4 matter at the limits, where the block size cannot change: without the reset
    // the count would go on to 5 and never equal 4 again.
    if (block != before || server->fastCount == 4 || server->slowCount == 4) {
        server->fastCount = server->slowCount = 0;
        // Other servers keep their new size unannounced until Select picks them.
        if (server == s_current)
            AnnounceBlockSize(server);
    }
}

void AbandonFile() {
    s_receiving = false;
    s_fileBuffer = {};
}

// The acknowledgement rules after a data packet.
void AfterData(FcServer * server) {
    // While more data is expected, acknowledges only once a full block has come in: with a block
    // of 16384 and payloads of 1456, the twelfth packet triggers an acknowledgement of 17472
    // bytes. Otherwise the remainder is acknowledged at once, without a new sequence number.
    if (s_busy || s_receiving) {
        if (server->bytesSinceAck < server->blockSize[s_pace])
            return;
        AdvanceSeq(server);
    }
    if (server->bytesSinceAck)  // else a request made meanwhile carried the acknowledgement
        SendAck(server);
}

// false: the packet is refused and the server dropped.
bool Handle(FcServer * server, const uint8_t * packet, uint32_t size) {
    const uint8_t type = packet[1];
    const bool current = server == s_current;
    switch (type) {
    case 1:
        return size >= 8;
    case FC_PKT_SRV_GREETING: {
        if (size < 32)
            return false;
        const uint32_t manifestFileId = Word(packet, 8);
        // The word at offset 28 takes precedence; the one at 12 is used when it is zero.
        const uint32_t buildFileId = Word(packet, 28) ? Word(packet, 28) : Word(packet, 12);
        // Without both there is nothing to fetch from this server.
        if (!manifestFileId || !buildFileId)
            return false;
        server->manifestFileId = manifestFileId;
        server->buildFileId = buildFileId;
        server->greeted = server->greetedHere = true;
        // Counted from the start of the attempt, so it includes the time to connect. Must be set
        // before Select, which compares it.
        server->rtt = Now() - server->attemptTime;
        Select();
        return true;
    }
    case FC_PKT_FILE_HEADER: {
        // Files arrive one at a time and only from the server in use; a second header before the
        // first file is complete is refused.
        if (size < 20 || !current || s_receiving)
            return false;
        const uint32_t fileSize = Word(packet, 8), compressed = Word(packet, 12);
        // Both sizes are bounded before the compressed one is used to reserve the buffer.
        if (!fileSize || fileSize > FC_MAX_FILE_BYTES || !compressed || compressed > FC_MAX_FILE_BYTES)
            return false;
        s_receiving = true;
        s_fileId = Word(packet, 4);
        s_fileSize = fileSize;
        s_fileCompressed = compressed;
        s_fileChecksum = Word(packet, 16);
        s_fileBuffer.clear();
        s_fileBuffer.reserve(compressed);
        return true;
    }
    case FC_PKT_FILE_DATA: {
        // Cannot wrap, as Receive lets no packet below four bytes through. A packet without
        // payload is refused by the size test that follows.
        const uint32_t payload = size - 4;
        if (size < 5 || !current || !s_receiving || s_fileBuffer.size() + payload > s_fileCompressed)
            return false;
        s_fileBuffer.insert(s_fileBuffer.end(), packet + 4, packet + size);
        server->bytesSinceAck += payload;
        s_totalBytes += payload;
        if (s_fileBuffer.size() == s_fileCompressed) {
            s_notices.push_back({FcSrvNotice::FILE, s_fileId, s_fileChecksum, s_fileSize, s_fileCompressed,
                                 std::move(s_fileBuffer)});
            // Resets the receiving state before the lock is released, so FcSrvGetProgress does not
            // see a file whose buffer has been moved away.
            AbandonFile();
            // The file cache hears of the file before the acknowledgement rule runs: when it was
            // the last in flight, its last partial block is acknowledged now, not with the next
            // request.
            LeaveAndNotify();
            s_lock.Enter();
            // The server may have been dropped or replaced while the lock was released, for
            // example through FcSrvDropCurrent. The packet itself was good, so this is not a
            // refusal.
            if (server->closing || server != s_current)
                return true;
        }
        AfterData(server);
        return true;
    }
    case 9:
        return current;
    case FC_PKT_CANCEL:
        if (size < 8 || !current)
            return false;
        s_notices.push_back({FcSrvNotice::CANCEL_REPLY, Word(packet, 4), 0, 0, 0, {}});
        return true;
    default:
        return false;
    }
}

// Handles every whole packet; returns the bytes consumed.
uint32_t Receive(FcServer * server, const uint8_t * data, uint32_t bytes) {
    // Any received bytes count as a sign of life and also postpone the keep-alive.
    server->lastReceive = server->lastSend = Now();
    uint32_t used = 0;
    while (!server->closing) {
        // A large packet is being collected. One of 2000 bytes arriving as 1200 and 800 takes all
        // 1200 now, leaves the loop, and is handled when the next call brings the rest.
        if (server->reassemblyEnd) {
            const uint32_t take = std::min(bytes - used, server->reassemblyEnd - server->reassemblyFill);
            memcpy(server->reassembly.data() + server->reassemblyFill, data + used, take);
            server->reassemblyFill += take;
            used += take;
            if (server->reassemblyFill < server->reassemblyEnd)
                break;
            const uint32_t size = server->reassemblyEnd;
            // Cleared before the packet is handled, so the next round of the loop reads a new
            // header.
            server->reassemblyEnd = server->reassemblyFill = 0;
            if (!Handle(server, server->reassembly.data(), size))
                Drop(server, true);
            continue;
        }
        if (bytes - used < sizeof(FcPacketHeader))
            break;
        FcPacketHeader header;
        memcpy(&header, data + used, sizeof(header));
        // A size below 4 could not even cover the header, and 0 would keep the loop at the same
        // place for good. The upper bound is also the size of the reassembly buffer.
        if (header.size < 4 || header.size > FC_SRV_MAX_PACKET) {
            LogPrintA(LOG_LEVEL_ERROR, "File server: packet size %u", header.size);
            Drop(server, true);
            break;
        }
        if (header.size <= FC_SRV_IN_PLACE && bytes - used < header.size)
            break;  // the rest of a small packet is still to come
        // The cast makes the step from 255 to 0 work; without it the sum would be 256, which no
        // byte equals.
        if (header.seq != server->ackedSeq && header.seq != uint8_t(server->ackedSeq + 1)) {
            LogPrintA(LOG_LEVEL_ERROR, "File server: sequence %u after %u", header.seq, server->ackedSeq);
            Drop(server, true);
            break;
        }
        if (header.seq != server->ackedSeq)
            ReplyTiming(server);
        if (header.size > FC_SRV_IN_PLACE) {
            // Nothing is consumed yet: the next round copies the packet from its header on, so
            // Handle sees the same layout as for a packet used in place.
            server->reassembly.resize(FC_SRV_MAX_PACKET);
            server->reassemblyEnd = header.size;
            continue;
        }
        if (!Handle(server, data + used, header.size)) {
            LogPrintA(LOG_LEVEL_ERROR, "File server: packet type %u refused", header.type);
            Drop(server, true);
            break;
        }
        used += header.size;
    }
    // Once the server is closing, the rest of the data is reported as consumed and so discarded.
    return server->closing ? bytes : used;
}

} // namespace

int OnSocket(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord) {
    FcServer * server;
    // The first event of a connection brings the server in its connect record; it is stored in the
    // user word, from which later events read it.
    if (event == EXE_IO_SOCK_CONNECT_FAILED || event == EXE_IO_SOCK_CONNECTED) {
        server = reinterpret_cast<FcServer *>(static_cast<ExeIoSockConnectRecord *>(record)->userValue);
        *userWord = reinterpret_cast<uintptr_t>(server);
    } else {
        server = reinterpret_cast<FcServer *>(*userWord);
    }
    s_lock.Enter();
    int keep = 1;
    switch (event) {
    case EXE_IO_SOCK_CONNECT_FAILED:
        server->attemptPending = false;
        --s_attempts;
        --s_groupConnections[server->group];
        server->otherPort = true;
        // The failure has freed an attempt and a place in the group, so another server can be
        // tried without waiting for the timer, provided the group's 5 s have passed.
        Attempt(int(server->group));
        Select();
        keep = 0;
        break;
    case EXE_IO_SOCK_CONNECTED: {
        server->attemptPending = false;
        --s_attempts;
        server->socket = socket;
        // Acknowledgements and requests are small writes the server waits for: held back until
        // the previous one is acknowledged by TCP, they would stall the flow-control window.
        ExeIoSockSetNagle(socket, false);
        server->closing = server->greetedHere = false;
        server->lastReceive = server->lastSend = server->connectTime = Now();
        // Sequence numbers, counts and block sizes belong to one connection; values left from an
        // earlier one would not match what the server expects.
        server->seq = server->ackedSeq = FC_SRV_FIRST_SEQ;
        server->bytesSinceAck = server->fastCount = server->slowCount = 0;
        server->lastBlockSize = 16384;
        server->blockSize[0] = 16384;
        server->blockSize[1] = 512;
        keep = s_shuttingDown ? 0 : 1;
        break;
    }
    case EXE_IO_SOCK_CLOSED:
        ExeIoSockFree(socket);
        server->socket = nullptr;
        server->closing = false;
        // Connected but closed without a greeting, so the port counts as unsuitable and the other
        // one is tried next.
        if (!server->greetedHere)
            server->otherPort = true;
        --s_groupConnections[server->group];
        server->reassembly = {};
        server->reassemblyEnd = server->reassemblyFill = 0;
        // Has to come before Attempt and Select: if this was the server in use, s_current is
        // cleared here, and Attempt does nothing while it is set.
        Drop(server, false);
        Attempt(int(server->group));
        Select();
        break;
    case EXE_IO_SOCK_DATA: {
        auto * data = static_cast<ExeIoSockDataRecord *>(record);
        data->consumed = Receive(server, data->data, data->bytes);
        break;
    }
    default:
        break;
    }
    LeaveAndNotify();
    return keep;
}

} // namespace IFcSrv

#ifdef OV_DEV
void FcSrvTestReceive(const uint8_t bytes[], uint32_t size, uint32_t chunk) {
    using namespace IFcSrv;
    // A server of group 0 that the timer never attempts: its greetings are taken and select it.
    FcServer fake{};
    fake.group = 0;
    fake.attemptPending = true;
    std::vector<uint8_t> pending;
    s_lock.Enter();
    // Gives its greeting a reply time near 0, below the 200 ms at which Select would wait for
    // other groups.
    fake.attemptTime = Now();
    // Uses the current client port, so that being selected does not schedule a profile write.
    ExeAddrSetPort(&fake.address, uint16_t(FcSrvGetClientPort()));
    s_groups[0].push_back(&fake);
    for (uint32_t at = 0; at < size && !fake.closing;) {
        const uint32_t take = std::min(chunk, size - at);
        pending.insert(pending.end(), bytes + at, bytes + at + take);
        at += take;
        const uint32_t used = Receive(&fake, pending.data(), uint32_t(pending.size()));
        pending.erase(pending.begin(), pending.begin() + used);
    }
    // The record lives on this stack frame, so both s_current and the group list must let go of it
    // before the function returns.
    if (s_current == &fake)
        Drop(&fake, false);
    s_groups[0].remove(&fake);
    LeaveAndNotify();
}
#endif
