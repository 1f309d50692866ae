// A game session against tools/game_server.py, run by tools/ms_session_check.py with an archive
// whose manifest cache the script wrote: the travel connects, the server's instance and 403 bring
// the languages and the cache's mask, 420 and the manifest fetch one map's files, and the server's
// drop leaves the resume record. The script reads the archive back afterwards.
#include "ClientLoopback.h"
#include "MsCliTestSupport.h"
#include "Client/MsCli.h"
#include "Net/Game/GcTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Pumps until the bench saw the line or the layer posted the message (id non-zero).
bool PumpUntil(CGameModelBench & bench, Lines * seen, const std::string & line, uint32_t id = 0) {
    return ExeTestWaitFor([&] {
        const bool posted = GcTestPump(id) && id;
        for (std::string & l : bench.Take())
            seen->push_back(std::move(l));
        return posted || (!id && std::find(seen->begin(), seen->end(), line) != seen->end());
    });
}

// Hands the last posted message with the id to the mission client.
void Deliver(uint32_t id) {
    const std::vector<GcPosted> & app = GcTestApp();
    for (auto m = app.rbegin(); m != app.rend(); ++m)
        if (m->id == id) {
            MsCliOnAppMessage(id, uint32_t(m->data.size()), m->data.data());
            return;
        }
    ADD_FAILURE() << "no message " << id;
}

} // namespace

TEST(MsCliSessionLoopback, ManifestAndResumeRecordInTheArchive) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_SESSION_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/ms_session_check.py";
    HArchive archive = nullptr;
    {
        uint32_t error = 0;
        const std::wstring path = (std::filesystem::path(out).parent_path() / "session.dat").wstring();
        archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr) << error;
        FileSetDefaultArchive(archive);
    }
    {
        CGameModelBench bench(MsCliTestFormat);
        CClientLoopback loop(uint16_t(std::atoi(port)), false);
        const uint8_t key[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x60};
        MsCliSetInstanceKey(key);
        MsCliTravel(11, 5, 1, reinterpret_cast<const uint8_t *>(&CClientLoopback::Address()), 44, 66, 0);

        Lines seen;
        EXPECT_TRUE(PumpUntil(bench, &seen, "", GC_APP_TRAVEL));
        Deliver(GC_APP_TRAVEL);
        EXPECT_TRUE(PumpUntil(bench, &seen, "DnAddCompletionCallback(0)"));
        bench.CompleteDownloads();
        // The next mask makes the server drop the connection.
        EXPECT_TRUE(PumpUntil(bench, &seen, "", GC_APP_GAME_CLOSED));
        Deliver(GC_APP_GAME_CLOSED);
        for (std::string & l : bench.Take())
            seen.push_back(std::move(l));
        std::ofstream file(out);
        for (const std::string & line : seen)
            file << line << "\n";
        file << "session " << MsCliIsMapFlag1() << " flags 0x" << std::hex << MsCliGetGameFlags() << "\n";
    }
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}
