// The client side of bench_Rc4Ref, OpenSSL's RC4 served on the host (bench/run starts it and passes
// its port in OV_RC4_REF): a benchmark takes turns with it, each pass timed by its own side.
#pragma once
#include <winsock2.h>

#include "BenchUtil.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// The pieces a reference pass encrypts 16 MiB in: the message layer's 1,460-byte output buffers or
// 16 KiB blocks.
enum BenchRc4Pieces : uint8_t {
    BENCH_RC4_PIECES_1460  = 0,
    BENCH_RC4_PIECES_16KIB = 1,
};

// The connection to the reference named by `port`, INVALID_SOCKET without one.
inline SOCKET BenchRc4RefConnect(const char * port) {
    WSADATA data;
    if (!port || WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return INVALID_SOCKET;
    SOCKET peer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (peer != INVALID_SOCKET && connect(peer, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        closesocket(peer);
        peer = INVALID_SOCKET;
    }
    return peer;
}

// One pass of the reference on this thread's processor (on the same processor both sides meet the
// same neighbours); its time in seconds, 0 when the server did not answer.
inline double BenchRc4RefPass(SOCKET peer, BenchRc4Pieces pieces) {
    const char request[2] = {char(GetCurrentProcessorNumber()), char(pieces)};
    double seconds = 0;
    char * into = reinterpret_cast<char *>(&seconds);
    int got = 0;
    if (send(peer, request, sizeof request, 0) != int(sizeof request))
        return 0;
    while (got < int(sizeof seconds)) {
        const int n = recv(peer, into + got, int(sizeof seconds) - got, 0);
        if (n <= 0)
            return 0;
        got += n;
    }
    return seconds;
}

// Keeps this thread on the processor it runs on now (past the mask's width it stays where the
// system puts it), so that every pass of both sides runs there.
inline void BenchPinThread() {
    const DWORD processor = GetCurrentProcessorNumber();
    if (processor < 8 * sizeof(DWORD_PTR))
        SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << processor);
}

// Takes turns between `pass` (one pass of ours, its time in seconds) and the reference's passes over
// `megabytes` in the same pieces, after a warm-up of each, both on this thread's processor, and
// prints the line. Without a reference, ours alone against the figure in the environment variable
// `fallback` (or none). false when a reference was named but did not serve every pass: the run
// fails rather than leave a figure without its comparison unnoticed.
inline bool BenchRc4Compare(const char name[], BenchRc4Pieces pieces, double megabytes,
                            const std::function<double()> & pass, const char * fallback) {
    BenchPinThread();
    const char * port = std::getenv("OV_RC4_REF");
    const SOCKET reference = BenchRc4RefConnect(port);
    std::vector<double> ours, ref;
    pass();
    bool answered = reference != INVALID_SOCKET && BenchRc4RefPass(reference, pieces) > 0;
    for (int round = 0; round < BENCH_REPEATS; ++round) {
        ours.push_back(pass());
        if (answered) {
            ref.push_back(BenchRc4RefPass(reference, pieces));
            answered = ref.back() > 0;
        }
    }
    if (reference != INVALID_SOCKET)
        closesocket(reference);
    if (answered) {
        BenchPrintRate(name, megabytes, "MB/s", BenchSideOf(ours), BenchSideOf(ref));
        return true;
    }
    const BenchSide side = BenchSideOf(ours);
    BenchReportEnv(name, megabytes / side.best, fallback, "MB/s", &side);
    if (port)
        std::fprintf(stderr, "%s: the RC4 reference on port %s did not answer\n", name, port);
    return !port;
}
