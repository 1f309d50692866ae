// Fetches against tools/file_server.py on loopback: tools/file_server_check.py runs this test
// once per scenario with the scenario in its environment, then checks the archive it leaves.
#include "Base/rtl/DnsName.h"
#include "Base/rtl/Log.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/FcInternal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives one fetch from start to stop, with its archive, base ids, port and options taken from the
// environment. The log handler, the domain and the optional resolver are installed before the
// cache starts, and s_groupAddresses is filled before Resolve, which reads it, is handed over. The
// test then polls every 20 ms until its end condition holds or 150 seconds pass, and prints the
// final counters for whoever reads the output.
std::string Env(const char name[]) {
    const char * value = std::getenv(name);
    return value ? value : "";
}

// Base 0 lets stoul take decimal and 0x forms, so "0x10,7" gives {16, 7}. Empty text gives an
// empty vector, so a caller taking element 0 needs the variable set; an empty piece between two
// commas makes stoul throw.
std::vector<uint32_t> Numbers(const std::string & text) {
    std::vector<uint32_t> numbers;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        numbers.push_back(uint32_t(std::stoul(text.substr(at, end - at), nullptr, 0)));
        at = end + 1;
    }
    return numbers;
}

std::vector<std::string> s_groupAddresses;  // the loopback address of each group's server

// File<n> of group g resolves to the group's address.
unsigned Resolve(const wchar_t name[], uint32_t port, NetAddress addresses[], unsigned) {
    static const unsigned kGroups[12] = {0, 1, 2, 0, 0, 0, 2, 2, 2, 1, 1, 1};
    // File7 gives slot 6 and so group 2, the third address. A name ending in 0 or without a number
    // wraps to the largest unsigned value, which the range check below turns away.
    const unsigned slot = unsigned(std::wcstoul(name + 4, nullptr, 10)) - 1;
    if (slot >= 12 || kGroups[slot] >= s_groupAddresses.size())
        return 0;
    const std::string & text = s_groupAddresses[kGroups[slot]];
    return ExeAddrParse(&addresses[0], std::wstring(text.begin(), text.end()).c_str(), port) ? 1 : 0;
}

// The program's log lines go to the scenario's output.
void PrintLog(uint32_t level, const wchar_t text[]) {
    printf("LOG %u %ls\n", level, text);
    fflush(stdout);
}

TEST(FcLoop, Fetch) {
    const std::string archivePath = Env("OV_FS_ARCHIVE");
    if (archivePath.empty())
        GTEST_SKIP() << "runs under tools/file_server_check.py (CTest entry Net_Game_fetch)";
    const std::vector<uint32_t> bases = Numbers(Env("OV_FS_BASES"));
    const uint32_t requestClass = Env("OV_FS_CLASS").empty() ? 2 : Numbers(Env("OV_FS_CLASS"))[0];
    const bool untilReceived = Env("OV_FS_WAIT") == "received";
    LogAddHandler(PrintLog);
    DnsNameSetDomain(FC_DNS_DOMAIN, L"localhost");
    if (!Env("OV_FS_RESOLVE").empty()) {
        std::string list = Env("OV_FS_RESOLVE");
        // Unlike Numbers, this keeps empty entries, because the position in the list is the group
        // number: "a,,b" still puts b at group 2.
        for (size_t at = 0; at <= list.size();) {
            const size_t end = std::min(list.find(',', at), list.size());
            s_groupAddresses.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        FcSrvTestSetResolver(Resolve);
    }

    uint32_t error = 0;
    const std::wstring path(archivePath.begin(), archivePath.end());
    HArchive archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    FcSrvSavePort(static_cast<CExeFile *>(FileGetObject(archive)), Numbers(Env("OV_FS_PORT"))[0]);

    FcStart(archive, 0);
    if (!Env("OV_FS_MODE").empty())
        FcSetPriorityMode(Numbers(Env("OV_FS_MODE"))[0]);
    const uint32_t id = FcRequestFiles(bases.data(), uint32_t(bases.size()), requestClass);
    FcStats stats{};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        FcGetStats(&stats);
        // Before any entry exists received equals created at 0, so a nonzero created is required
        // too.
        finished = untilReceived ? !stats.waiting && stats.created && stats.received == stats.created
                                 : FcGetRequestState(id) == FC_STATE_DONE;
    }
    // The loop read the counters before the request state, so they are read again to cover the
    // finish.
    FcGetStats(&stats);
    printf("FCSTATS created=%u received=%u satisfied=%u released=%u total=%u port=%u\n", stats.created,
           stats.received, stats.satisfied, stats.released, stats.totalBytes, FcGetClientPort());
    fflush(stdout);
    // A timeout is recorded without leaving the test, so the stop and the cleanup below still run.
    EXPECT_TRUE(finished) << "state " << FcGetRequestState(id);
    FcStop();
    FcSrvTestSetResolver(nullptr);
    HandleClose(archive);
    LogRemoveHandler(PrintLog);
}

} // namespace
