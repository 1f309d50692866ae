// The socket back end (window messages, 2,920-byte receive buffer, send queue) against plain
// blocking sends and receives, both talking to tools/sock_peer.py on 127.0.0.1 (bench/run
// starts it and passes its port in OV_SOCK_PEER).
#include "BenchUtil.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Os/OsSockBlocking.h"
#include "Os/OsThread.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 33,554,432 bytes, an exact multiple of SEND_CHUNK, so the send loops run 512 times. With any
// other size they would send more than the sink command announces.
constexpr uint32_t STREAM_BYTES = 32u << 20;
constexpr uint32_t RECV_CHUNK = 2920;  // what the back end receives at a time
constexpr uint32_t SEND_CHUNK = 64u << 10;
constexpr int ROUND_TRIPS = 500;
constexpr int REPEATS = 5;
constexpr uint32_t PING_BYTES = 64;

// Set in main before the first Compare, because the measured functions take no parameters and read
// the address from here.
NetAddress g_peer;

// One connection of the back end, waited on by the benchmark thread.
struct Connection {
    // Shared by connect, data and close, so a wake-up says only that something happened; Await and
    // Close then test their own counter or flag.
    OsHandle event = OsEventCreate(false, false);
    ExeIoSocket * socket = nullptr;
    // Counts from the opening of the connection and is never reset, so bytes that arrive before
    // Await is called still count.
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> target{0};  // the event is set when received reaches it
    std::atomic<bool> closed{false};

    ~Connection() { OsHandleClose(event); }
};

// Hands each event to the benchmark thread, which is blocked in OsEventWait meanwhile. The connect
// record carries the Connection's address in userValue; later events find it in *userWord, which
// the connect branch fills.
int OnEvent(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord) {
    if (event == EXE_IO_SOCK_CONNECT_FAILED) {
        std::fprintf(stderr, "connect failed\n");
        std::exit(1);
    }
    if (event == EXE_IO_SOCK_CONNECTED) {
        auto * connection = reinterpret_cast<Connection *>(static_cast<ExeIoSockConnectRecord *>(record)->userValue);
        // Stored before the event is set, since Open uses the pointer as soon as it wakes.
        connection->socket = socket;
        *userWord = reinterpret_cast<uintptr_t>(connection);
        OsEventSet(connection->event);
        return 1;
    }
    auto * connection = reinterpret_cast<Connection *>(*userWord);
    if (event == EXE_IO_SOCK_CLOSED) {
        connection->closed = true;
        OsEventSet(connection->event);
        return 0;
    }
    auto * data = static_cast<ExeIoSockDataRecord *>(record);
    data->consumed = data->bytes;
    // The atomic += yields the new total, this block included: 2,920 bytes after an earlier 2,920
    // give 5,840, which meets a target of 5,000.
    const uint64_t total = connection->received += data->bytes;
    if (total >= connection->target)
        OsEventSet(connection->event);
    return 1;
}

void Open(Connection & connection, const std::string & command) {
    uint32_t id;
    ExeIoSockConnect(&id, &g_peer, OnEvent, reinterpret_cast<uintptr_t>(&connection), command.data(),
                     uint32_t(command.size()), 0, 0);
    OsEventWait(connection.event, OS_WAIT_INFINITE);
    // Nagle's algorithm can hold back a small send while earlier data is unacknowledged. It is off
    // on both sides, which matters most to the 64-byte round trips.
    ExeIoSockSetNagle(connection.socket, false);
}

void Close(Connection & connection) {
    ExeIoSockShutdown(connection.socket, true);
    // A data event may have caused the wake-up, so the flag decides. The socket is freed only
    // after the close has been reported.
    while (!connection.closed)
        OsEventWait(connection.event, OS_WAIT_INFINITE);
    ExeIoSockFree(connection.socket);
}

// Waits until `bytes` more have arrived since the last wait.
void Await(Connection & connection, uint64_t bytes) {
    // Target is raised before received is tested, while OnEvent adds to received before it reads
    // target, so at least one side sees the other's change and no wake-up is lost. Two round trips
    // move target to 64, then 128.
    connection.target += bytes;
    while (connection.received < connection.target)
        OsEventWait(connection.event, OS_WAIT_INFINITE);
}

OsBlockingSocket * OpenBlocking(const std::string & command) {
    OsBlockingSocket * socket = OsSockBlockingConnect(&g_peer);
    if (!socket) {
        std::fprintf(stderr, "blocking connect failed\n");
        std::exit(1);
    }
    OsSockBlockingSetNoDelay(socket, true);
    OsSockBlockingSend(socket, command.data(), uint32_t(command.size()));
    return socket;
}

void ReceiveBlocking(OsBlockingSocket * socket, uint64_t bytes, uint32_t chunk) {
    std::vector<char> buffer(chunk);
    // One receive may bring less than asked, so the sum decides. The chunk is not cut to the
    // remainder, which relies on the peer sending no more than `bytes`.
    for (uint64_t got = 0; got < bytes;) {
        const int n = OsSockBlockingRecv(socket, buffer.data(), chunk);
        // Ending the process keeps a short transfer out of the figures.
        if (n <= 0)
            std::exit(1);
        got += uint64_t(n);
    }
}

const std::string & Payload() {
    static const std::string s_payload(SEND_CHUNK, 'p');
    return s_payload;
}

// Seconds for the peer to stream STREAM_BYTES to us.
double ReceiveOurs() {
    Connection connection;
    // Connecting and closing fall inside the timed part, here and in ReceiveRef alike.
    return BenchMedianSeconds(1, [&] {
        Open(connection, "source " + std::to_string(STREAM_BYTES) + "\n");
        Await(connection, STREAM_BYTES);
        Close(connection);
    });
}

double ReceiveRef() {
    return BenchMedianSeconds(1, [&] {
        OsBlockingSocket * socket = OpenBlocking("source " + std::to_string(STREAM_BYTES) + "\n");
        ReceiveBlocking(socket, STREAM_BYTES, RECV_CHUNK);
        OsSockBlockingClose(socket);
    });
}

// Seconds to stream STREAM_BYTES to the peer until it acknowledges them.
double SendOurs() {
    Connection connection;
    return BenchMedianSeconds(1, [&] {
        Open(connection, "sink " + std::to_string(STREAM_BYTES) + "\n");
        for (uint32_t sent = 0; sent < STREAM_BYTES; sent += SEND_CHUNK)
            ExeIoSockSend(connection.socket, Payload().data(), SEND_CHUNK);
        // The sends may still be queued at this point, so the clock runs on until the peer's
        // one-byte reply.
        Await(connection, 1);
        Close(connection);
    });
}

double SendRef() {
    return BenchMedianSeconds(1, [&] {
        OsBlockingSocket * socket = OpenBlocking("sink " + std::to_string(STREAM_BYTES) + "\n");
        for (uint32_t sent = 0; sent < STREAM_BYTES; sent += SEND_CHUNK)
            OsSockBlockingSend(socket, Payload().data(), SEND_CHUNK);
        ReceiveBlocking(socket, 1, 1);
        OsSockBlockingClose(socket);
    });
}

// Seconds per 64-byte round trip through the peer's echo.
double RoundTripOurs() {
    Connection connection;
    Open(connection, "echo\n");
    const std::string ping(PING_BYTES, 'x');
    // Only the pings are timed; the connection is opened before and closed after. A total of 0.025
    // s over 500 trips gives 50 us each.
    const double seconds = BenchMedianSeconds(1, [&] {
        for (int i = 0; i < ROUND_TRIPS; ++i) {
            ExeIoSockSend(connection.socket, ping.data(), PING_BYTES);
            Await(connection, PING_BYTES);
        }
    });
    Close(connection);
    return seconds / ROUND_TRIPS;
}

double RoundTripRef() {
    OsBlockingSocket * socket = OpenBlocking("echo\n");
    const std::string ping(PING_BYTES, 'x');
    const double seconds = BenchMedianSeconds(1, [&] {
        for (int i = 0; i < ROUND_TRIPS; ++i) {
            OsSockBlockingSend(socket, ping.data(), PING_BYTES);
            ReceiveBlocking(socket, PING_BYTES, RECV_CHUNK);
        }
    });
    OsSockBlockingClose(socket);
    return seconds / ROUND_TRIPS;
}

// Runs both sides in alternation, so a change in machine load touches both alike.
void Compare(const char name[], double (*ours)(), double (*ref)(), bool throughput) {
    std::vector<double> oursSeconds, refSeconds;
    for (int repeat = 0; repeat < REPEATS; ++repeat) {
        oursSeconds.push_back(ours());
        refSeconds.push_back(ref());
    }
    const double o = BenchMedian(oursSeconds), r = BenchMedian(refSeconds);
    // The ratio is reference time over ours in both branches, so above 1 means ours is faster.
    // Medians of 0.10 s and 0.12 s print about 335.5 and 279.6 MB/s with a ratio of 1.2.
    if (throughput)
        BenchPrint(name, STREAM_BYTES / 1e6 / o, STREAM_BYTES / 1e6 / r, "MB/s", r / o);
    else
        BenchPrint(name, o * 1e6, r * 1e6, "us", r / o);
}

} // namespace

int main() {
    const char * port = std::getenv("OV_SOCK_PEER");
    if (!port) {
        std::fprintf(stderr, "bench_Sock: no peer (bench/run starts tools/sock_peer.py)\n");
        return 0;
    }
    ExeAddrParse(&g_peer, L"127.0.0.1", uint32_t(std::atoi(port)));
    Compare("sock_receive_32MB", ReceiveOurs, ReceiveRef, true);
    Compare("sock_send_32MB", SendOurs, SendRef, true);
    Compare("sock_round_trip_64B", RoundTripOurs, RoundTripRef, false);
    return 0;
}
