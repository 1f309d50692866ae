// Two game sessions against tools/game_server.py, run by tools/ms_session_check.py with an archive
// whose manifest cache the script wrote and with tools/file_server.py serving the manifests' files
// to the real downloader, after a login and character choice at tools/auth_server.py whose account
// and character the game server sees in each connection's preamble: a team battle whose class-0 manifest fetches its files, posts the skill
// files and asks to go on; then a travel whose instance and 403 bring the languages and the cache's
// mask, 420 and a class-3 manifest fetch one map's files, and the server's drop leaves the resume
// record. The script reads the archive back afterwards.
#include "Client/ClientLoopback.h"
#include "Client/MsCliTestSupport.h"
#include "Client/Mission/MsCli.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Files/Fc.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/GcTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Pumps the connection and the downloader until the bench saw the line or the layer posted the
// message (id non-zero).
bool PumpUntil(CGameModelBench & bench, Lines * seen, const std::string & line, uint32_t id = 0) {
    return ExeTestWaitFor([&] {
        const bool posted = GcTestPump(id) && id;
        DnProgress progress{};  // as the progress display asks each frame: completions run
        DnGetProgressDetail(&progress);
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

// The downloader on the archive (made the default one, outside any property context) with the
// file cache started against the file server on the port, as at the program's start; the end
// stops it and closes the archive.
class CDownloader {
public:
    CDownloader(const std::wstring & path, uint32_t port) {
        m_open = DnArchiveTestOpen(path.c_str(), port);
        EXPECT_TRUE(m_open);
        if (!m_open)
            return;
        FcStart(DnArchiveGet(), 0);
        DnSetMode(0);
    }
    ~CDownloader() {
        if (m_open)
            FcStop();
        DnArchiveTestClose();
    }
    CDownloader(const CDownloader &) = delete;
    CDownloader & operator=(const CDownloader &) = delete;

private:
    bool m_open = false;
};

// Logs in on the authentication server at the port with the default account and chooses its
// character, as the login screens do before the first travel; false when a step failed.
bool LogIn(const char * port) {
    const std::wstring auth = L"127.0.0.1:" + std::wstring(port, port + std::strlen(port));
    if (GcConnSetFixedAuthServer(auth.c_str()) != 1)
        return false;
    GcConnConnect(0, nullptr);
    const uint8_t userId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, token[16] = {};
    if (!GcCreateLoginRequest(userId, token, L"Ada Quill", L""))
        return false;
    const int login = GcTestWaitApp(GC_APP_LOGIN);
    if (login < 0 || GcTestWord(GcTestApp()[size_t(login)]) != 0 || !GcSelectCharacter(L"Tovik Oakes"))
        return false;
    const int selected = GcTestWaitApp(GC_APP_SELECTED);
    return selected >= 0 && GcTestWord(GcTestApp()[size_t(selected)]) == 0;
}

// Waits for the travel's answer and hands it over: the session starts.
void Enter(CGameModelBench & bench, Lines * seen) {
    EXPECT_TRUE(PumpUntil(bench, seen, "", GC_APP_TRAVEL));
    Deliver(GC_APP_TRAVEL);
}

// Waits for the server's drop and hands it over: the session ends.
void Leave(CGameModelBench & bench, Lines * seen) {
    EXPECT_TRUE(PumpUntil(bench, seen, "", GC_APP_GAME_CLOSED));
    Deliver(GC_APP_GAME_CLOSED);
    for (std::string & l : bench.Take())
        seen->push_back(std::move(l));
    GcTestApp().clear();
}

} // namespace

TEST(MsCliSessionLoopback, ManifestsFetchTheirFilesAndTheResumeRecordStays) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_SESSION_OUT");
    const char * filePort = std::getenv("OV_SESSION_FILE_PORT");
    const char * authPort = std::getenv("OV_AUTH_PORT");
    if (!port || !out || !filePort || !authPort)
        GTEST_SKIP() << "run through tools/ms_session_check.py";
    const std::wstring path = (std::filesystem::path(out).parent_path() / "session.dat").wstring();
    CDownloader downloader(path, uint32_t(std::atoi(filePort)));
    CGameModelBench bench(MsCliTestFormat);
    DnTestSetHooks(nullptr);  // the real downloader, not the bench's record
    Lines seen;
    {
        CClientLoopback loop(uint16_t(std::atoi(port)), false);
        const uint8_t * address = reinterpret_cast<const uint8_t *>(&CClientLoopback::Address());
        ASSERT_TRUE(LogIn(authPort));
        GcTestApp().clear();

        // The team battle: its manifest comes after the languages; the downloads' end posts the
        // skill files, and 142 makes the server drop the connection.
        MsCliTravel(12, 9, 0, address, 45, 67, 0);
        Enter(bench, &seen);
        Leave(bench, &seen);
        seen.push_back("session " + std::to_string(MsCliIsMapFlag1()));

        const uint8_t key[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x60};
        MsCliSetInstanceKey(key);
        MsCliTravel(11, 5, 1, address, 44, 66, 0);
        Enter(bench, &seen);
        // The class-3 downloads' end asks for the next map: the mask makes the server drop.
        Leave(bench, &seen);
    }
    std::ofstream file(out);
    for (const std::string & line : seen)
        file << line << "\n";
    file << "session " << MsCliIsMapFlag1() << " flags 0x" << std::hex << MsCliGetGameFlags() << "\n";
}
