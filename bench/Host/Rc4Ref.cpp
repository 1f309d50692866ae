// OpenSSL's RC4 as the reference of the message-stream and RC4 benchmarks, served on 127.0.0.1 so
// that the Windows programs can take turns with it: each request of two bytes names the processor
// the program runs on and the pieces (0: the message layer's 1,460 bytes, 1: 16 KiB blocks); the
// server runs one pass over the same 16 MiB in those pieces on that processor, then answers the
// pass's time in seconds (a little-endian double). On the same processor both sides meet the same
// neighbours. The port goes to the file named by the first argument as "export OV_RC4_REF=<port>";
// the server serves one client after another until the limit in seconds (second argument).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t STREAM_BYTES = 16u << 20;
constexpr size_t PIECES[]     = {1460, 16384};
constexpr size_t LARGEST      = 16384;

double Pass(RC4_KEY * key, const std::vector<uint8_t> & stream, size_t piece, uint8_t * sealed) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t n = std::min(piece, stream.size() - at);
        RC4(key, n, stream.data() + at, sealed);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Serves one client's requests until it closes or sends one the server does not know.
void Serve(int client, RC4_KEY * key, const std::vector<uint8_t> & stream, uint8_t * sealed) {
    uint8_t request[2];
    while (recv(client, request, sizeof request, MSG_WAITALL) == sizeof request && request[1] < std::size(PIECES)) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(request[0], &set);
        sched_setaffinity(0, sizeof set, &set);
        const double seconds = Pass(key, stream, PIECES[request[1]], sealed);
        if (write(client, &seconds, sizeof seconds) != sizeof seconds)
            break;
    }
}

} // namespace

int main(int argc, char ** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_Rc4Ref <env file> <limit seconds>\n");
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("bench_Rc4Ref");
        return 1;
    }
    alarm(unsigned(std::atoi(argv[2])));
    // Renamed into place, so that a reader never sees half a line.
    const std::string part = std::string(argv[1]) + ".part";
    if (FILE * env = std::fopen(part.c_str(), "w")) {
        std::fprintf(env, "export OV_RC4_REF=%u\n", unsigned(ntohs(address.sin_port)));
        std::fclose(env);
        std::rename(part.c_str(), argv[1]);
    }
    const std::vector<uint8_t> stream(STREAM_BYTES, 0x5A);
    std::vector<uint8_t> sealed(LARGEST);
    const uint8_t keyBytes[20] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    RC4_KEY key;
    RC4_set_key(&key, sizeof keyBytes, keyBytes);
    Pass(&key, stream, PIECES[0], sealed.data());
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0)
            break;
        Serve(client, &key, stream, sealed.data());
        close(client);
    }
    return 0;
}
