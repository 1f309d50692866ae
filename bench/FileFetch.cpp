// Content delivery: files fetched from tools/file_server.py on 127.0.0.1 (bench/run starts it
// with 48 files of 512 KB and passes its port in OV_FILE_SERVER) and stored in a fresh archive,
// against a plain blocking read of the same bytes from the same server: in 64 KB receives, and
// (informative) in receives of the socket back end's 2,920 bytes. Also the time to load and
// expand a manifest of 100,000 records (informative).
#include "BenchUtil.h"
#include "Base/rtl/DnsName.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Net/Game/Files/FcInternal.h"
#include "Os/OsSockBlocking.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t FILES = 48;
constexpr uint32_t FILE_BYTES = 512 * 1024;
constexpr uint32_t FIRST_BASE = 30000;
constexpr int REPEATS = 5;
// Rounds of the fetch and its references: each side's best needs enough of them to meet a quiet
// moment of a shared machine.
constexpr int ROUNDS = 9;
constexpr uint32_t SOCKET_RECV_BYTES = 2920;

uint32_t g_port;

// Seconds from the request to every file stored, in a new archive each time. The archive lies in
// the memory file system bench/run names in OV_BENCH_MEMORY_DIR (else in the current folder): the
// line measures the download path, and a disk's speed moves more between rounds than the code's.
double Fetch(int round) {
    wchar_t folder[MAX_PATH] = L".";
    if (!GetEnvironmentVariableW(L"OV_BENCH_MEMORY_DIR", folder, MAX_PATH))
        wcscpy(folder, L".");
    wchar_t path[MAX_PATH + 32];
    swprintf(path, MAX_PATH + 32, L"%ls\\bench_fetch_%d.dat", folder, round);
    ExeIoDeleteFile(path);
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        std::fprintf(stderr, "archive %u\n", error);
        std::exit(1);
    }
    FcSrvSavePort(static_cast<CExeFile *>(FileGetObject(archive)), g_port);
    FcStart(archive, 0);
    std::vector<uint32_t> bases;
    for (uint32_t n = 0; n < FILES; ++n)
        bases.push_back(FIRST_BASE + n);
    // The manifest comes first; the clock starts once the server is selected.
    const uint32_t warm = FcRequestFiles(&bases[0], 1, 2);
    while (FcGetRequestState(warm) != FC_STATE_DONE)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // As the downloader does while it tracks a download: commits in batches, not per file.
    FileArchiveSetWriteThrough(archive, false);
    const auto start = std::chrono::steady_clock::now();
    const uint32_t id = FcRequestFiles(bases.data() + 1, FILES - 1, 2);
    // Polled as a frame loop would, not more often: under Wine every sleep is a call to the
    // Wine server, which the socket thread's receives wait for as well.
    while (FcGetRequestState(id) != FC_STATE_DONE)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    FileArchiveSetWriteThrough(archive, true);
    FcStop();
    HandleClose(archive);
    // The archive's file closes once its last request has finished.
    for (int tries = 0; !ExeIoDeleteFile(path) && tries < 5000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return seconds;
}

// Seconds to read the same files' bytes through a plain blocking socket, `chunk` bytes per
// receive at most.
double PlainRead(uint32_t chunk) {
    NetAddress address{};
    ExeAddrParse(&address, L"127.0.0.1", g_port);
    const auto start = std::chrono::steady_clock::now();
    OsBlockingSocket * socket = OsSockBlockingConnect(&address);
    OsSockBlockingSend(socket, "B", 1);
    std::vector<uint8_t> buffer(chunk);
    uint64_t total = 0;
    for (int n; (n = OsSockBlockingRecv(socket, buffer.data(), uint32_t(buffer.size()))) > 0;)
        total += uint32_t(n);
    OsSockBlockingClose(socket);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The bulk read also carries the manifest, the build file and the first file: count only
    // what the fetch timed.
    return seconds * double(uint64_t(FILES - 1) * FILE_BYTES) / double(total);
}

void ManifestExpansion() {
    constexpr uint32_t RECORDS = 100000;
    std::vector<uint32_t> words{0};
    for (uint32_t base = 1; base <= RECORDS; ++base) {
        words.push_back(base + 0x1000000);
        words.push_back(base);
        for (uint32_t depend = base + 1; depend <= RECORDS && depend <= base + base % 3; ++depend)
            words.push_back(depend);
        words.push_back(0);
    }
    const double seconds = BenchMedianSeconds(REPEATS, [&] {
        FcDepLoad(uint32_t(words.size() * 4), words.data());
        std::vector<FcPair> pairs;
        FcDepListAll(&pairs);
        FcDepExpand(&pairs, false);
    });
    BenchReportEnv("manifest_expand_100k", seconds * 1e3, nullptr, "ms");
    FcDepClear();
}

} // namespace

int main() {
    const char * port = std::getenv("OV_FILE_SERVER");
    ManifestExpansion();
    if (!port) {
        std::fprintf(stderr, "bench_FileFetch: no file server (OV_FILE_SERVER)\n");
        return 0;
    }
    g_port = uint32_t(std::atoi(port));
    DnsNameSetDomain(FC_DNS_DOMAIN, L"localhost");
    // Against a bulk read, and (informative) against a read of at most the socket back end's
    // receive buffer at a time, the most one of its receives can take.
    std::vector<double> ours, bulk, small;
    for (int round = 0; round < ROUNDS; ++round) {
        ours.push_back(Fetch(round));
        bulk.push_back(PlainRead(64 * 1024));
        small.push_back(PlainRead(SOCKET_RECV_BYTES));
    }
    // The three take turns each round; load only lengthens a round, so each side's best is its
    // figure, as in the other comparisons, with the spread of its rounds.
    const double megabytes = double(uint64_t(FILES - 1) * FILE_BYTES) / 1e6;
    BenchPrintRate("file_fetch_loopback", megabytes, "MB/s", BenchSideOf(ours), BenchSideOf(bulk));
    BenchPrintRate("file_fetch_vs_2920_recv", megabytes, "MB/s", BenchSideOf(ours), BenchSideOf(small));
    return 0;
}
