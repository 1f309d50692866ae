// Fetches against tools/file_server.py on loopback: tools/file_server_check.py runs this test
// once per scenario with the scenario in its environment, then checks the archive it leaves.
#include "Base/rtl/DnsName.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeTestSupport.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "Net/Game/Files/FcInternal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Env(const char name[]) {
    const char * value = std::getenv(name);
    return value ? value : "";
}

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

class FcLoop : public CEvtTest {};

// Frames of 20 ms (committing on the owner context when there is one) until `done` holds or
// `seconds` pass; whether it held.
template <typename F>
bool Wait(bool owner, unsigned * commits, int seconds, F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (owner && FcArchiveCommit())
            ++*commits;
    }
    return true;
}

void PrintStats(const char label[], unsigned commits) {
    FcStats stats{};
    FcGetStats(&stats);
    printf("%s created=%u received=%u satisfied=%u released=%u total=%u port=%u commits=%u\n", label, stats.created,
           stats.received, stats.satisfied, stats.released, stats.totalBytes, FcGetClientPort(), commits);
    fflush(stdout);
}

// One scenario: the environment names the archive, the server port (none: the one the archive
// keeps), the base ids and the scenario's own steps.
TEST_F(FcLoop, Fetch) {
    const std::string archivePath = Env("OV_FS_ARCHIVE");
    if (archivePath.empty())
        GTEST_SKIP() << "runs under tools/file_server_check.py (CTest entries Net_Game_fetch*)";
    const std::vector<uint32_t> bases = Numbers(Env("OV_FS_BASES"));
    const uint32_t requestClass = Env("OV_FS_CLASS").empty() ? 2 : Numbers(Env("OV_FS_CLASS"))[0];
    const bool untilReceived = Env("OV_FS_WAIT") == "received";
    const bool throttled = !Env("OV_FS_THROTTLED").empty();
    const bool owner = throttled || !Env("OV_FS_OWNER").empty();
    const uint32_t cancelAt = Env("OV_FS_CANCEL_AT").empty() ? 0 : Numbers(Env("OV_FS_CANCEL_AT"))[0];
    LogAddHandler(PrintLog);
    DnsNameSetDomain(FC_DNS_DOMAIN, L"localhost");
    if (!Env("OV_FS_RESOLVE").empty()) {
        std::string list = Env("OV_FS_RESOLVE");
        for (size_t at = 0; at <= list.size();) {
            const size_t end = std::min(list.find(',', at), list.size());
            s_groupAddresses.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        FcSrvTestSetResolver(Resolve);
    }
    if (!Env("OV_FS_IDLE_TIMES").empty()) {
        const std::vector<uint32_t> times = Numbers(Env("OV_FS_IDLE_TIMES"));
        FcSrvTestSetIdleTimes(times[0], times[1]);
    }

    uint32_t error = 0;
    const std::wstring path(archivePath.begin(), archivePath.end());
    HArchive archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    if (!Env("OV_FS_PORT").empty())
        FcSrvSavePort(static_cast<CExeFile *>(FileGetObject(archive)), Numbers(Env("OV_FS_PORT"))[0]);

    // The program's archive is the default one too: the map expander writes a map's cache stream there.
    FileSetDefaultArchive(archive);
    // The owner context of the storing step: an application context on this thread.
    EvtContext * context = nullptr;
    if (owner) {
        context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        TestTick(context, context->lastTickMs + 1);
        PropSetContext(context->prop);
    }
    FcStart(archive, 0);
    if (!Env("OV_FS_MODE").empty())
        FcSetPriorityMode(Numbers(Env("OV_FS_MODE"))[0]);
    if (throttled)
        FcSetPriorityMode(1u << 30);
    unsigned commits = 0;
    uint32_t id = FcRequestFiles(bases.data(), uint32_t(bases.size()), requestClass);
    const auto everythingReceived = [] {
        FcStats stats{};
        FcGetStats(&stats);
        return !stats.waiting && stats.created && stats.received == stats.created;
    };

    if (cancelAt) {
        // Cancelled in the middle of a transfer: what the server still sends comes in, then the
        // same request is made again.
        EXPECT_TRUE(Wait(owner, &commits, 60, [&] {
            FcStats stats{};
            FcGetStats(&stats);
            return stats.totalBytes >= cancelAt;
        }));
        FcCancelRequest(id);
        FcStats stats{};
        uint32_t lastTotal = 0;
        auto quiet = std::chrono::steady_clock::now();
        EXPECT_TRUE(Wait(owner, &commits, 60, [&] {
            const uint32_t state = FcGetStats(&stats);
            if (stats.totalBytes != lastTotal) {
                lastTotal = stats.totalBytes;
                quiet = std::chrono::steady_clock::now();
            }
            return state == FC_STATE_DONE && std::chrono::steady_clock::now() - quiet > std::chrono::seconds(1);
        }));
        PrintStats("CANCELLED", commits);
        id = FcRequestFiles(bases.data(), uint32_t(bases.size()), requestClass);
    }
    if (!Env("OV_FS_SHARE").empty()) {
        // A second request for the same files shares their entries; the first is cancelled once
        // they exist, and the second still gets every file.
        const uint32_t second = FcRequestFiles(bases.data(), uint32_t(bases.size()), requestClass);
        EXPECT_TRUE(Wait(owner, &commits, 60, [] {
            FcStats stats{};
            FcGetStats(&stats);
            return !stats.waiting && stats.created > 1;
        }));
        FcCancelRequest(id);
        EXPECT_EQ(FcGetRequestState(id), uint32_t(FC_STATE_DONE));
        id = second;
    }
    if (throttled) {
        // Heavy files wait while storing is throttled, however often the owner commits.
        EXPECT_TRUE(Wait(owner, &commits, 60, everythingReceived));
        Wait(owner, &commits, 1, [] { return false; });
        printf("THROTTLED state=%u\n", FcGetRequestState(id));
        PrintStats("THROTTLED", commits);
        FcSetPriorityMode(0);
    }
    const bool finished = Wait(owner, &commits, 150, [&] {
        return untilReceived ? everythingReceived() : FcGetRequestState(id) == FC_STATE_DONE;
    });
    EXPECT_TRUE(finished) << "state " << FcGetRequestState(id);
    // Idle on the connection a while (keep-alives, the port save).
    if (!Env("OV_FS_LINGER").empty())
        Wait(owner, &commits, int(Numbers(Env("OV_FS_LINGER"))[0]), [] { return false; });
    PrintStats("FCSTATS", commits);
    FcStop();
    // Maps the scenario names are then loaded as the program loads them, from the cache stream
    // the downloader's expander wrote.
    if (!Env("OV_FS_LOAD_MAPS").empty()) {
        for (const uint32_t map : Numbers(Env("OV_FS_LOAD_MAPS"))) {
            wchar_t name[FILE_NAME_CHARS];
            FileIdToName(map, name);
            MsProgress progress;
            MsProgressInit(&progress, nullptr, nullptr);
            MapObject * object = MapLoadFile(name, MAP_KIND_CLIENT, &progress);
            printf("MAPLOAD %#x loaded %d terrain %d\n", map, object ? 1 : 0, object && object->terrain ? 1 : 0);
            fflush(stdout);
            MapDataDestroy(object);
        }
    }
    FcSrvTestSetResolver(nullptr);
    FcSrvTestSetIdleTimes(0, 0);
    if (context) {
        EvtEndCurrentContext();
        PropSetContext(nullptr);
        TestTick(context, context->lastTickMs + 1);
    }
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    LogRemoveHandler(PrintLog);
}

} // namespace
