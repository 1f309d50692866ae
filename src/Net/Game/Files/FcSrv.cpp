// File-server side: name lookups, connection attempts on two ports, server selection by
// reply time, the 300 ms timer, and the packets the client sends.
#include "Net/Game/Files/FcSrvInternal.h"

#include "Base/rtl/DnsName.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Rand.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeTime.h"
#include "Exe/ExeTimer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace IFcSrv {

// Finds file servers by name and keeps one of them in use. FcSrvStart runs the first lookup round;
// each new address becomes an FcServer in one of three groups, Attempt connects to them group by
// group, and once a greeting has arrived Select picks the quickest. OnTimer then repeats lookups
// and attempts while no server is in use, and watches the one in use for silence. Entry points
// that may queue an FcSrvNotice finish with LeaveAndNotify, so the file cache is called with
// s_lock released. FcSrvStop returns only when no lookup, attempt or connection can still reach a
// server record.
constexpr uint32_t SLOTS = 12;
// Must differ from every group number: FcSrvStart fills s_slotState with the slot's group (0 to
// 2), so 3 alone marks a name that has given addresses and is not looked up again.
constexpr uint8_t  RESOLVED = 3;
// Gives each group four of the twelve names. The values index s_groups and s_groupConnections, so
// they must stay below FC_SRV_GROUPS.
constexpr uint8_t  kSlotGroups[SLOTS] = {0, 1, 2, 0, 0, 0, 2, 2, 2, 1, 1, 1};
constexpr uint32_t DEFAULT_PORT = 6112;
constexpr uint32_t OTHER_PORT = 80;
constexpr uint32_t PROFILE_FILE_ID = 1;
// Counted in timer ticks: 17 ticks of 300 ms put the profile write about 5.1 s after the port
// changed.
constexpr uint32_t PORT_SAVE_TICKS = 17;
// A server that took the connection but has not greeted in this long is as good as silent.
constexpr int32_t  GREETING_MS = 30000;
// Must stay below the idle silence limit. Received data restarts both clocks, so an idle link
// sends a keep-alive after 300 s and then has 60 s to bring something back before the 360 s limit
// drops it.
constexpr int32_t  KEEP_ALIVE_MS = 300000;
constexpr int32_t  BUSY_SILENCE_MS = 30000, IDLE_SILENCE_MS = 360000;

COsCritSect s_lock;
FcServer *  s_current;
uint32_t    s_pace;
bool        s_busy;
bool        s_shuttingDown;
std::vector<FcSrvNotice> s_notices;
bool        s_receiving;
uint32_t    s_fileId, s_fileChecksum, s_fileSize, s_fileCompressed;
std::vector<uint8_t> s_fileBuffer;
uint32_t    s_totalBytes;
uint32_t    s_attempts;
uint32_t    s_groupConnections[FC_SRV_GROUPS];

CExeFile *  s_archive;
uint32_t    s_nameFlags;
uint32_t    s_clientPort = DEFAULT_PORT;
// Ticks left until s_clientPort is written to the archive; 0 means no write is due.
uint32_t    s_portSave;
uint32_t    s_lastLookup;
ExeTimer *  s_timer;
uint8_t     s_slotState[SLOTS];
uint32_t    s_pendingLookups;  // bit per slot
uint32_t    s_loggedMisses;    // bit per slot: its failed lookup was logged
// Owns the server records. s_groups holds the same pointers in the order they are to be tried, so
// a record has to leave both before it is deleted.
std::unordered_map<uint32_t, FcServer *> s_servers;  // by IPv4 address
std::list<FcServer *> s_groups[FC_SRV_GROUPS];
// Variables rather than the constants themselves, so that FcSrvTestSetIdleTimes can shorten them.
int32_t     s_keepAliveMs = KEEP_ALIVE_MS, s_idleSilenceMs = IDLE_SILENCE_MS;
#ifdef OV_DEV
FcSrvTestResolver s_resolver;
#endif

uint32_t Now() {
    return ExeTimeGetMs();
}

// The unsigned difference read as signed stays right when the millisecond clock wraps: from
// 0xFFFFFF00 to 0x100 is 512 ms. It holds for spans below 2^31 ms, about 24 days.
int32_t Age(uint32_t since) {
    return int32_t(Now() - since);
}

// Appends, so several packets can go out in one Send. The size field covers header and words: the
// greeting's three words give 4 + 12 = 16. It has 16 bits, so count may be at most 16382; with a
// count of 0 words may be null.
void AppendPacket(std::vector<uint8_t> * out, uint8_t seq, uint8_t type, const uint32_t words[], uint32_t count) {
    const FcPacketHeader header{seq, type, uint16_t(4 + 4 * count)};
    const auto * bytes = reinterpret_cast<const uint8_t *>(&header);
    out->insert(out->end(), bytes, bytes + sizeof(header));
    bytes = reinterpret_cast<const uint8_t *>(words);
    out->insert(out->end(), bytes, bytes + 4 * count);
}

// Does nothing for a server without a connection or with one being shut down, so callers need not
// check first.
void Send(FcServer * server, const std::vector<uint8_t> & bytes) {
    if (server->socket && !server->closing)
        ExeIoSockSend(server->socket, bytes.data(), uint32_t(bytes.size()));
}

// Sends the block size of the present pace only when it differs from the last one announced. A new
// connection starts at 16384, so pace 0 needs no packet at first, while pace 1 announces 512.
void AnnounceBlockSize(FcServer * server) {
    const uint32_t size = server->blockSize[s_pace];
    if (size == server->lastBlockSize)
        return;
    server->lastBlockSize = size;
    const uint32_t words[2] = {4, size};
    std::vector<uint8_t> packet;
    AppendPacket(&packet, server->seq, FC_PKT_BLOCK_SIZE, words, 2);
    Send(server, packet);
}

// Opens a new sequence number only when the previous one has come back, so seq is at most one
// ahead of ackedSeq. requestTime therefore belongs to the one outstanding number, which
// ReplyTiming relies on.
void AdvanceSeq(FcServer * server) {
    if (server->seq != server->ackedSeq)
        return;
    ++server->seq;
    server->requestTime = Now();
}

// Reports the payload bytes received since the last acknowledgement and zeroes the count, so the
// packet built here must be sent or those bytes are never reported.
void AppendAck(FcServer * server, std::vector<uint8_t> * out) {
    AppendPacket(out, server->seq, FC_PKT_ACK, &server->bytesSinceAck, 1);
    server->bytesSinceAck = 0;
}

void SendAck(FcServer * server) {
    std::vector<uint8_t> packet;
    AppendAck(server, &packet);
    Send(server, packet);
}

// Only starts the shutdown. The socket pointer stays set until OnSocket gets the closed event, and
// closing keeps a second shutdown and further sends away in between.
void Close(FcServer * server) {
    if (server->socket && !server->closing) {
        server->closing = true;
        ExeIoSockShutdown(server->socket, true);
    }
}

void Drop(FcServer * server, bool close) {
    // Restarts the waiting times in Attempt: this server is not retried for 10 s and its group
    // starts nothing for 5 s.
    server->attemptTime = Now();
    server->greeted = false;
    if (close)
        Close(server);
    if (server != s_current)
        return;
    s_current = nullptr;
    s_receiving = false;
    s_fileBuffer = {};
    // Zero ids tell the file cache that no server is in use. The partly received file was
    // discarded just above, as its remaining bytes cannot come from another connection.
    s_notices.push_back({FcSrvNotice::SERVER, 0, 0, 0, 0, {}});
}

// Takes the greeted server with the lowest reply time over all groups, and changes nothing when
// none has greeted or the best is already in use.
void Select() {
    if (s_shuttingDown)
        return;
    FcServer * best = nullptr;
    bool allDecided = true;
    for (const auto & group : s_groups) {
        FcServer * groupBest = nullptr;
        uint32_t total = 0, ready = 0, settled = 0;
        for (FcServer * server : group) {
            ++total;
            // An attempt between 3 and 10 s old without a greeting counts as settled: it has had
            // its chance to be quick, and the choice need not wait for it.
            if (server->greeted) {
                ++ready;
                if (!groupBest || server->rtt < groupBest->rtt)
                    groupBest = server;
            } else if (Age(server->attemptTime) > 3000 && Age(server->attemptTime) < 10000) {
                ++settled;
            }
        }
        settled += ready;
        // A group is decided when one of its servers has greeted, or when two (or its only one)
        // have settled. An empty group is decided at once, since both minimums are 0.
        allDecided = allDecided && (ready >= std::min(total, 1u) || settled >= std::min(total, 2u));
        if (groupBest && (!best || groupBest->rtt < best->rtt))
            best = groupBest;
    }
    if (!best || best == s_current)
        return;
    // A reply under 200 ms is taken immediately; a slower one waits until each group has had its
    // chance to offer something better.
    if (best->rtt >= 200 && !allDecided)
        return;
    // Changing servers throws away the file being received, so the gain must be at least 50 ms:
    // with a best of 80 ms, a current server at 120 ms stays and one at 130 ms is replaced.
    if (s_current && s_current->rtt < best->rtt + 50)
        return;
    // Queues the notice of the loss before the notice of the new server. The connection itself is
    // closed by the loop below, along with the others.
    if (s_current)
        Drop(s_current, false);
    s_current = best;
    for (auto & [address, server] : s_servers)
        if (server != best)
            Close(server);
    // Restarts both clocks, so that time spent waiting to be chosen does not count as silence.
    best->lastReceive = best->lastSend = Now();
    AnnounceBlockSize(best);
    const uint32_t port = ExeAddrGetPort(&best->address);
    if (port != s_clientPort) {
        s_clientPort = port;
        // A write already due is left to run its time; it saves whatever port is current when it
        // happens.
        if (!s_portSave)
            s_portSave = PORT_SAVE_TICKS;
    }
    s_notices.push_back({FcSrvNotice::SERVER, best->buildFileId, best->manifestFileId, 0, 0, {}});
}

// Starts at most one connection per group and call, and none while a server is in use. Limits are
// five attempts in progress overall, two connections per group, and 5 s between attempts within a
// group. A negative argument covers all groups.
void Attempt(int only) {
    if (s_current || s_shuttingDown)
        return;
    for (uint32_t group = 0; group < FC_SRV_GROUPS; ++group) {
        if (only >= 0 && group != uint32_t(only))
            continue;
        if (s_attempts >= 5)
            return;
        auto & list = s_groups[group];
        if (s_groupConnections[group] >= 2 ||
            std::any_of(list.begin(), list.end(), [](const FcServer * s) { return Age(s->attemptTime) < 5000; }))
            continue;
        auto it = std::find_if(list.begin(), list.end(), [](const FcServer * s) {
            return !s->attemptPending && !s->socket && Age(s->attemptTime) >= 10000;
        });
        if (it == list.end())
            continue;
        FcServer * server = *it;
        // Moves the chosen server to the back, so the group's servers take turns. The splice keeps
        // the node, and the pointer was read beforehand.
        list.splice(list.end(), list, it);
        server->attemptTime = Now();
        // Set after a failed connection or one that closed without a greeting. Port 80 turns into
        // 6112 and any other port into 80, so repeated failures alternate between the two.
        if (server->otherPort) {
            server->otherPort = false;
            ExeAddrSetPort(&server->address, ExeAddrGetPort(&server->address) == OTHER_PORT ? DEFAULT_PORT : OTHER_PORT);
        }
        server->attemptPending = true;
        wchar_t text[32];
        ExeAddrToString(&server->address, text, 32, EXE_ADDR_FORMAT_IP_PORT);
        LogPrintW(LOG_LEVEL_INFO, L"File server %ls: connecting", text);
        // Both counts are taken before the connect call. OnSocket returns the attempt when it
        // succeeds or fails, and the group's connection when it fails or closes.
        ++s_attempts;
        ++s_groupConnections[group];
        // The preamble and the greeting go out as soon as the connection is made.
        std::vector<uint8_t> initial{1, 0, 0, 0, 0};
        const uint32_t greeting[3] = {1, 0, 0};
        AppendPacket(&initial, FC_SRV_FIRST_SEQ, FC_PKT_GREETING, greeting, 3);
        uint32_t id = 0;
        // The raw pointer comes back in OnSocket, which is why FcSrvStop deletes no record while
        // attemptPending or its socket is set.
        ExeIoSockConnect(&id, &server->address, OnSocket, reinterpret_cast<uintptr_t>(server), initial.data(),
                         uint32_t(initial.size()), 65535, 65535);
    }
}

void AddAddresses(uint32_t slot, unsigned count, const NetAddress addresses[]) {
    for (unsigned i = 0; i < count; ++i) {
        // An address found under several names keeps its first record and group. For a new address
        // the map lookup inserts a null pointer, which is filled in through the reference.
        FcServer *& server = s_servers[addresses[i].address];
        if (server)
            continue;
        server = new FcServer;
        server->address = addresses[i];
        server->group = kSlotGroups[slot];
        // Dated just over 10 s back, so the server can be tried at once and does not trigger the 5
        // s pause of its group.
        server->attemptTime = Now() - 10001;
        s_groups[server->group].push_back(server);
    }
    // A name without addresses stays unresolved and is asked for again in the next round.
    if (count) {
        s_slotState[slot] = RESOLVED;
        Attempt(int(kSlotGroups[slot]));
    }
}

// Names the host looked up, so that a wrong domain shows. A name that finds nothing is tried
// every round: logged once, and only the run's first miss as a warning.
void LogLookup(uint32_t slot, const wchar_t name[], unsigned count) {
    if (count) {
        LogPrintW(LOG_LEVEL_INFO, L"File server name %ls: %u addresses", name, count);
    } else if (!(s_loggedMisses & (1u << slot))) {
        LogPrintW(s_loggedMisses ? LOG_LEVEL_INFO : LOG_LEVEL_ERROR, L"File server name %ls (port %u) not found",
                  name, s_clientPort);
        s_loggedMisses |= 1u << slot;
    }
}

void OnLookup(uintptr_t slot, const wchar_t name[], unsigned count, const NetAddress addresses[]) {
    s_lock.Enter();
    // Cleared even during shutdown, because FcSrvStop waits for this mask to reach zero before it
    // deletes servers.
    s_pendingLookups &= ~(1u << slot);
    LogLookup(uint32_t(slot), name, count);
    if (!s_shuttingDown)
        AddAddresses(uint32_t(slot), count, addresses);
    LeaveAndNotify();
}

// Asks for each name that has not yet given an address, in random order. Called with s_lock held.
void LookupRound() {
    s_lastLookup = Now();
    uint32_t order[SLOTS], count = 0;
    for (uint32_t slot = 0; slot < SLOTS; ++slot)
        if (s_slotState[slot] != RESOLVED)
            order[count++] = slot;
    RandMinStd random;
    RandMinStdSeed(&random, Now());
    // Shuffles by 2 * count random swaps, seeded from the clock, so the names are not asked for in
    // a fixed order.
    for (uint32_t n = 0; count && n < 2 * count; ++n) {
        const uint32_t a = RandMinStdUnsigned(&random) % count, b = RandMinStdUnsigned(&random) % count;
        if (a != b)
            std::swap(order[a], order[b]);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t slot = order[i];
        // The previous round's lookup has not answered; a second one would share its bit, and the
        // first answer would clear it for both.
        if (s_pendingLookups & (1u << slot))
            continue;
        wchar_t name[128];
        DnsNameFormat(FC_DNS_DOMAIN, L"File", slot + 1, 1, 128, name, s_nameFlags);
#ifdef OV_DEV
        if (s_resolver) {
            NetAddress addresses[4];
            const unsigned found = s_resolver(name, s_clientPort, addresses, 4);
            LogLookup(slot, name, found);
            AddAddresses(slot, found, addresses);
            continue;
        }
#endif
        s_pendingLookups |= 1u << slot;
        uint32_t id = 0;
        ExeAddrLookup(&id, OnLookup, name, s_clientPort, slot);
    }
}

// Leaves s_clientPort as it is when the profile is absent or unreadable, so the default has to be
// set beforehand. A stored port of 0 or above 65535 also gives 6112.
void ReadClientPort() {
    bool opened = false;
    if (!ExeFileStreamOpen(s_archive, PROFILE_FILE_ID, 0, FILE_OPEN_READ, &opened) || !opened)
        return;
    uint32_t size = 0;
    if (const uint8_t * bytes = ExeFileStreamRead(s_archive, PROFILE_FILE_ID, 0, &size)) {
        uint32_t textBytes = 0;
        if (const wchar_t * text = ExeFileDecodeText(bytes, size, &textBytes)) {
            HProfile profile = ProfileCreate();
            ProfileLoadText(profile, text, textBytes / sizeof(wchar_t));
            const uint32_t port = ProfileGetUnsigned(profile, L"File", L"ClientPort", DEFAULT_PORT, 0);
            s_clientPort = port && port <= 65535 ? port : DEFAULT_PORT;
            HandleClose(profile);
            ExeFileFreeData(text);
        }
    }
    ExeFileStreamRelease(s_archive, PROFILE_FILE_ID, 0, &opened);
}

int32_t OnTimer(uintptr_t) {
    s_lock.Enter();
    for (auto & [address, server] : s_servers) {
        // Drop only marks the server and starts its shutdown; it does not change s_servers, so the
        // loop can go on.
        if (server->socket && !server->greetedHere && !server->closing && Age(server->connectTime) >= GREETING_MS) {
            LogPrintA(LOG_LEVEL_ERROR, "File server connected but no greeting in %d ms; dropped", GREETING_MS);
            Drop(server, true);
        }
    }
    if (s_portSave && --s_portSave == 0)
        FcSrvSavePort(s_archive, s_clientPort);
    if (FcServer * server = s_current) {
        if (Age(server->lastSend) >= s_keepAliveMs) {
            std::vector<uint8_t> packet;
            AppendPacket(&packet, server->seq, FC_PKT_KEEP_ALIVE, nullptr, 0);
            Send(server, packet);
            server->lastSend = Now();
        }
        // While files are wanted, 30 s without data is enough to give up; an idle link is allowed
        // the longer limit.
        if (Age(server->lastReceive) >= (s_busy ? BUSY_SILENCE_MS : s_idleSilenceMs)) {
            LogPrintA(LOG_LEVEL_ERROR, "File server silent; dropped");
            Drop(server, true);
            Select();
        }
    } else {
        // Lookups and attempts run only without a server in use. The 30 s count from the start of
        // the last round, whether or not its answers have arrived.
        if (Age(s_lastLookup) >= 30000)
            LookupRound();
        Attempt(-1);
        Select();
    }
    LeaveAndNotify();
    return 300;
}

// Takes the whole list while still holding the lock and makes the calls after releasing it, in the
// order they were queued. Callers must treat shared state as possibly changed afterwards.
void LeaveAndNotify() {
    std::vector<FcSrvNotice> notices;
    notices.swap(s_notices);
    s_lock.Leave();
    for (FcSrvNotice & notice : notices) {
        switch (notice.kind) {
        case FcSrvNotice::SERVER:
            // A SERVER notice carries the build file id in fileId and the manifest file id in
            // checksum.
            FcOnServer(notice.fileId, notice.checksum);
            break;
        case FcSrvNotice::FILE:
            if (!FcOnFileData(notice.fileId, notice.checksum, notice.size, notice.compressedSize, std::move(notice.data)))
                LogPrintA(LOG_LEVEL_INFO, "File %#x not expected; ignored", notice.fileId);
            break;
        case FcSrvNotice::CANCEL_REPLY:
            FcOnCancelReply(notice.fileId);
            break;
        }
    }
}

} // namespace IFcSrv

void FcSrvStart(CExeFile * archive, uint32_t nameFlags) {
    using namespace IFcSrv;
    s_lock.Enter();
    s_archive = archive;
    s_nameFlags = nameFlags;
    s_shuttingDown = false;
    s_clientPort = DEFAULT_PORT;
    s_loggedMisses = 0;
    // Comes before the lookup round, which passes s_clientPort on with each name.
    ReadClientPort();
    for (uint32_t slot = 0; slot < SLOTS; ++slot)
        s_slotState[slot] = kSlotGroups[slot];
    LookupRound();
    ExeTimerCreate(&s_timer, OnTimer, 300, 0, FcGetPropContext());
    LeaveAndNotify();
}

void FcSrvStop() {
    using namespace IFcSrv;
    if (s_timer) {
        // Waits for a running OnTimer to end, so it must be done before taking s_lock: the timer
        // takes that lock too, and waiting while holding it would deadlock.
        ExeTimerDestroy(s_timer, EXE_TIMER_DESTROY_WAIT);
        s_timer = nullptr;
    }
    {
        COsLock hold(s_lock);
        // From here Attempt and Select do nothing and late lookup answers add no servers, so the
        // set can only shrink.
        s_shuttingDown = true;
        for (auto & [address, server] : s_servers)
            Close(server);
    }
    ExeIoSockAbortConnects(OnSocket, 0);
    ExeAddrCancel(OnLookup, 0);
    // Polls until the callbacks have come in. The lock is released for each sleep, since OnLookup
    // and OnSocket need it to clear the pending bits and socket pointers.
    for (;;) {
        {
            COsLock hold(s_lock);
            if (!s_pendingLookups) {
                for (auto it = s_servers.begin(); it != s_servers.end();) {
                    FcServer * server = it->second;
                    if (server->socket || server->attemptPending) {
                        ++it;
                        continue;
                    }
                    s_groups[server->group].remove(server);
                    delete server;
                    it = s_servers.erase(it);
                }
                if (s_servers.empty())
                    break;
            }
        }
        ExeIoSleep(10);
    }
    COsLock hold(s_lock);
    s_current = nullptr;
    s_receiving = false;
    s_fileBuffer = {};
    s_notices.clear();
    s_attempts = 0;
    std::fill(std::begin(s_groupConnections), std::end(s_groupConnections), 0u);
    s_archive = nullptr;
}

// Works from its arguments alone and touches no server state, so it does not depend on s_lock.
void FcSrvSavePort(CExeFile * archive, uint32_t port) {
    HProfile profile = ProfileCreate();
    ProfileSetInt(profile, L"File", L"ClientPort", port, 0);
    TArray<wchar_t> text(256);
    ProfileWriteText(profile, &text);
    HandleClose(profile);
    bool opened = false;
    ExeFileStreamWrite(archive, IFcSrv::PROFILE_FILE_ID, 0, text.Data(), uint32_t(text.Count() * sizeof(wchar_t)), 0,
                       &opened);
    ExeFileStreamRelease(archive, IFcSrv::PROFILE_FILE_ID, 0, &opened);
}

void FcSrvSendBatch(const std::vector<FcPair> & batch) {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    FcServer * server = s_current;
    if (!server)
        return;
    // Advanced before the packets are built, so the acknowledgement and the request carry the same
    // number, and the first reply to it measures the request's time.
    AdvanceSeq(server);
    std::vector<uint8_t> packet;
    if (server->bytesSinceAck)
        AppendAck(server, &packet);
    std::vector<uint32_t> words;
    // Two words per file: ten pairs make a packet of 84 bytes.
    for (const FcPair & pair : batch) {
        words.push_back(pair.fileId);
        words.push_back(pair.baseId);  // the previous-version id
    }
    AppendPacket(&packet, server->seq, FC_PKT_REQUEST, words.data(), uint32_t(words.size()));
    Send(server, packet);
}

void FcSrvSendCancel() {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    if (!s_current)
        return;
    std::vector<uint8_t> packet;
    AppendPacket(&packet, s_current->seq, FC_PKT_CANCEL, nullptr, 0);
    Send(s_current, packet);
}

void FcSrvSetBusy(bool busy) {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    // Going from idle to busy shortens the silence limit from 360 s to 30 s. Without the restart,
    // a link quiet for 100 s would be dropped at the next tick.
    if (busy && !s_busy && s_current)
        s_current->lastReceive = s_current->lastSend = Now();
    s_busy = busy;
}

void FcSrvSetPace(uint32_t pace) {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    // Keeps the value to 0 or 1, as it indexes the two-entry block size and target time tables.
    s_pace = pace & 1;
    if (s_current)
        AnnounceBlockSize(s_current);
}

void FcSrvDropCurrent() {
    using namespace IFcSrv;
    s_lock.Enter();
    if (s_current) {
        LogPrintA(LOG_LEVEL_ERROR, "File server dropped after a second failed file");
        Drop(s_current, true);
    }
    // Drop queued a notice, so a plain unlock would leave the file cache unaware of the loss until
    // some later call delivered it.
    LeaveAndNotify();
}

uint32_t FcSrvGetState() {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    if (s_current)
        return FC_STATE_CONNECTED;
    // Known servers outrank pending lookups: CONNECTING is reported as soon as one address exists,
    // even while other names are unanswered.
    if (!s_servers.empty())
        return FC_STATE_CONNECTING;
    return s_pendingLookups ? FC_STATE_LOOKUP : FC_STATE_NO_SERVER;
}

uint32_t FcSrvGetClientPort() {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    return s_clientPort;
}

// The file's figures read 0 between files. The total counts file payload only, without packet
// headers.
void FcSrvGetProgress(uint32_t * fileBytes, uint32_t * fileSize, uint32_t * totalBytes) {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    *fileBytes = s_receiving ? uint32_t(s_fileBuffer.size()) : 0;
    *fileSize = s_receiving ? s_fileCompressed : 0;
    *totalBytes = s_totalBytes;
}

#ifdef OV_DEV
// Takes effect at the next lookup round, so it should be set before FcSrvStart to cover the first
// one. Null goes back to real lookups.
void FcSrvTestSetResolver(FcSrvTestResolver resolver) {
    IFcSrv::s_resolver = resolver;
}

// A value of 0 restores the normal time. The 30 s limit used while busy is not affected.
void FcSrvTestSetIdleTimes(uint32_t keepAliveMs, uint32_t silenceMs) {
    using namespace IFcSrv;
    COsLock hold(s_lock);
    s_keepAliveMs = keepAliveMs ? int32_t(keepAliveMs) : KEEP_ALIVE_MS;
    s_idleSilenceMs = silenceMs ? int32_t(silenceMs) : IDLE_SILENCE_MS;
}
#endif
