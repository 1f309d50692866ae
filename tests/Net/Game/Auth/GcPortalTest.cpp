// The login portal with the stand-in library, run by tools/gc_portal_check.py in a folder of
// its own (OV_PORTAL_DIR): the test program's copy, archives seeded by OvArchiveTool (Ov.dat:
// the stand-in; Partial.dat: one export missing; Signed.dat and Other.dat: the stand-in signed
// with the program's and with another certificate) and the stand-in's call log.
#include "Base/rtl/File.h"
#include "Base/rtl/Path.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Os/OsPath.h"
#include "Os/OsSignature.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

fs::path ExeFolder() {
    wchar_t folder[OS_PATH_CHARS];
    PathGetExeFolder(folder, OS_PATH_CHARS);
    return folder;
}

fs::path TempFolder() {
    wchar_t folder[OS_PATH_CHARS];
    PathGetTempDir(folder, OS_PATH_CHARS);
    return folder;
}

size_t CountTempCopies() {
    size_t n = 0;
    for (const auto & entry : fs::directory_iterator(TempFolder()))
        n += entry.path().filename().wstring().starts_with(L"OvA") && entry.path().extension() == L".dll";
    return n;
}

class GcPortal : public ::testing::Test {
protected:
    void SetUp() override {
        const char * folder = std::getenv("OV_PORTAL_DIR");
        if (!folder)
            GTEST_SKIP() << "run by tools/gc_portal_check.py";
        m_log = fs::path(folder) / "standin.log";
        SetEnvironmentVariableW(L"OV_PORTAL_STANDIN_LOG", m_log.wstring().c_str());
        SetEnvironmentVariableW(L"OV_PORTAL_STANDIN", L"");
        fs::remove(m_log);
        OsSignatureAllowUnsigned(true);
        GcTestCatchPosts(true);
    }
    void TearDown() override {
        GcPortalUnload();
        GcTestCatchPosts(false);
        UseArchive(nullptr);
        OsSignatureAllowUnsigned(false);
    }

    // Makes the named archive beside the program the default one (null: none).
    void UseArchive(const wchar_t name[]) {
        if (m_archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(m_archive);
            m_archive = nullptr;
        }
        if (!name)
            return;
        uint32_t error = 0;
        m_archive = FileOpenArchive((ExeFolder() / name).wstring().c_str(), FILE_OPEN_READ | FILE_OPEN_READONLY,
                                    &error, nullptr);
        ASSERT_NE(m_archive, nullptr) << error;
        FileSetDefaultArchive(m_archive);
    }

    bool Load(const wchar_t server[] = nullptr, uint32_t port = 0) {
        bool needsRights = true;
        const bool loaded = GcPortalLoad({server, port, nullptr}, &needsRights);
        EXPECT_FALSE(needsRights);
        return loaded;
    }

    std::string StandInLog() const { return TestReadFile(m_log); }

    // One login to its outcome: the login result posted (result 0xFFFFFFFF when none was).
    GcLoginResult LoginWith(const wchar_t behaviour[], const wchar_t email[] = L"Someone@Example.invalid") {
        SetEnvironmentVariableW(L"OV_PORTAL_STANDIN", behaviour);
        GcTestTakePosted();
        GcLogin(email, L"password1", L"Ada Quill", L"");
        GcLoginResult result{};
        result.result = 0xFFFFFFFF;
        for (const GcPosted & p : GcTestTakePosted()) {
            if (p.id == GC_APP_LOGIN && p.data.size() == sizeof result)
                std::memcpy(&result, p.data.data(), sizeof result);
        }
        return result;
    }

    fs::path m_log;
    HArchive m_archive = nullptr;
};

} // namespace

TEST_F(GcPortal, WritesTheLibraryOnlyWhenItDiffersAndUsesACopyWhileLocked) {
    UseArchive(L"Ov.dat");
    const fs::path target = ExeFolder() / L"OvLoginClient.dll";
    const fs::path leftover = TempFolder() / L"OvA0000beef.dll";
    fs::remove(target);
    std::ofstream(leftover) << "left over";
    const std::string standIn = TestReadFile(fs::path(std::getenv("OV_PORTAL_DIR")) / "OvPortalStandIn.dll");

    ASSERT_TRUE(Load());
    EXPECT_TRUE(GcPortalIsInitialized());
    EXPECT_EQ(TestReadFile(target), standIn);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_NE(StandInLog().find("PortalInitialize 6112\n"), std::string::npos) << StandInLog();
    GcPortalUnload();
    EXPECT_FALSE(GcPortalIsInitialized());

    // The same bytes again: not rewritten.
    const auto old = fs::last_write_time(target) - std::chrono::hours(48);
    fs::last_write_time(target, old);
    ASSERT_TRUE(Load());
    GcPortalUnload();
    EXPECT_EQ(fs::last_write_time(target), old);

    // Other bytes: rewritten.
    std::ofstream(target, std::ios::binary | std::ios::app) << "x";
    ASSERT_TRUE(Load());
    GcPortalUnload();
    EXPECT_EQ(TestReadFile(target), standIn);

    // Locked by another program with other bytes: a temporary copy, removed at the unload.
    std::ofstream(target, std::ios::binary | std::ios::app) << "x";
    HANDLE hold = CreateFileW(target.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Load());
    EXPECT_EQ(CountTempCopies(), 1u);
    GcPortalUnload();
    EXPECT_EQ(CountTempCopies(), 0u);
    CloseHandle(hold);

    // Creating it is denied (a folder has the name): the portal needs rights unless the
    // installation check passes; then it takes a temporary copy.
    fs::remove(target);
    fs::create_directory(target);
    bool needsRights = false;
    EXPECT_FALSE(GcPortalLoad({nullptr, 0, nullptr}, &needsRights));
    EXPECT_TRUE(needsRights);
    EXPECT_FALSE(GcPortalIsInitialized());
    EXPECT_TRUE(GcPortalLoad({nullptr, 0, [] { return true; }}, &needsRights));
    EXPECT_FALSE(needsRights);
    EXPECT_EQ(CountTempCopies(), 1u);
    GcPortalUnload();
    fs::remove(target);

    // An unsigned library in an unsigned program without the development setting: refused.
    OsSignatureAllowUnsigned(false);
    CExeLogCollector log;
    EXPECT_FALSE(Load());
    EXPECT_EQ(log.Count(L"refused: unsigned; no login through the portal this run (an unsigned library loads with "
                        L"-devunsigned"), 1u);
    EXPECT_EQ(CountTempCopies(), 0u);
}

TEST_F(GcPortal, MissingExportFailsTheLoadAndLoginsGet248) {
    UseArchive(L"Partial.dat");
    CExeLogCollector log;
    EXPECT_FALSE(Load());
    EXPECT_EQ(log.Count(L"Portal function PortalGetGameAccountList not found in DLL"), 1u);
    EXPECT_FALSE(GcPortalIsInitialized());
    EXPECT_EQ(LoginWith(L"").result, GC_LOGIN_PORTAL_MISSING);
    // No library in the archive at all.
    UseArchive(nullptr);
    EXPECT_FALSE(Load());
    EXPECT_EQ(LoginWith(L"").result, GC_LOGIN_PORTAL_MISSING);
}

TEST_F(GcPortal, PortalServerOptionTakesOnlyDottedAddresses) {
    UseArchive(L"Ov.dat");
    struct Case {
        const wchar_t * server;
        uint32_t port;
        const char * call;  // the initialisation the stand-in saw; null: refused
    } cases[] = {
        {nullptr, 0, "PortalInitialize 6112"},
        {L"", 7001, "PortalInitialize 7001"},
        {L"127.0.0.5", 0, "PortalInitializeWithParams 1 0 127.0.0.5:6600 6600 "},
        {L"127.0.0.5:7000", 0, "PortalInitializeWithParams 1 0 127.0.0.5:7000 7000 "},
        {L"127.0.0.6", 7002, "PortalInitializeWithParams 1 0 127.0.0.6:7002 7002 "},
        {L"portal.example.invalid", 0, nullptr},
        {L"127.0.0", 0, nullptr},
    };
    for (const Case & c : cases) {
        fs::remove(m_log);
        CExeLogCollector log;
        EXPECT_EQ(Load(c.server, c.port), c.call != nullptr) << c.port;
        if (c.call) {
            EXPECT_NE(StandInLog().find(c.call), std::string::npos) << StandInLog();
        } else {
            EXPECT_EQ(log.Count(L"is not a dotted address"), 1u);
            EXPECT_FALSE(GcPortalIsInitialized());
        }
        GcPortalUnload();
    }
}

TEST_F(GcPortal, NotificationsEndInTheirResults) {
    UseArchive(L"Ov.dat");
    ASSERT_TRUE(Load());
    struct Case {
        const wchar_t * behaviour;
        uint32_t result;
        bool email;          // the account e-mail comes with the result
        const char * log;    // a line the stand-in must have written
        const char * never;  // one it must not have written
    } cases[] = {
        {L"login=42", 242, false, "notify 0 42", "PortalListGameAccounts"},
        {L"login=17", 17, false, "notify 0 17", "PortalListGameAccounts"},
        {L"accounts=0", 244, true, "notify 4 0", "PortalRequestGameToken"},
        {L"accounts=0;listerror=3", 249, true, "notify 4 3", "PortalRequestGameToken"},
        {L"accounts=2", 245, false, "PortalGetGameAccountList", "PortalRequestGameToken"},
        {L"notify=9", 243, false, "notify 9 0", "PortalListGameAccounts"},
        {L"notify=30", 243, false, "notify 30 0", "PortalListGameAccounts"},
        {L"token=31", 31, false, "PortalRequestGameToken ", "PortalGetUserId"},
        {L"password=password1;login=17", 17, false, "notify 0 17", "PortalListGameAccounts"},
        {L"password=password2", 13, false, "notify 0 13", "PortalListGameAccounts"},
    };
    for (const Case & c : cases) {
        fs::remove(m_log);
        const GcLoginResult r = LoginWith(c.behaviour);
        EXPECT_EQ(r.result, c.result) << c.behaviour;
        EXPECT_EQ(std::wstring(r.email), c.email ? L"Someone@Example.invalid" : L"") << c.behaviour;
        const std::string calls = StandInLog();
        EXPECT_NE(calls.find(c.log), std::string::npos) << c.behaviour << "\n" << calls;
        EXPECT_EQ(calls.find(c.never), std::string::npos) << c.behaviour << "\n" << calls;
        EXPECT_EQ(calls.find("password1"), std::string::npos) << c.behaviour << "\n" << calls;
    }
    const GcLoginResult r = LoginWith(L"login=42");
    EXPECT_EQ(r.portalWords[0], 42);
    EXPECT_EQ(r.portalWords[1], 0);  // the stand-in's second word: the notification code

    // A second step: message 205 with the portal's value, then the step answers the login.
    SetEnvironmentVariableW(L"OV_PORTAL_STANDIN", L"second=77;login=19");
    GcTestTakePosted();
    GcLogin(L"a@b.invalid", L"password1", nullptr, nullptr);
    std::vector<GcPosted> posted = GcTestTakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, GC_APP_PORTAL_SECOND_STEP);
    EXPECT_EQ(GcTestWord(posted[0]), 77u);
    GcSendSecondaryAuth(L"123456", 5);
    posted = GcTestTakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(GcTestWord(posted[0]), 19u);
    EXPECT_NE(StandInLog().find("PortalLoginSecondaryAuth 123456 5"), std::string::npos);

    // The code of the layer's language; none while no language is set.
    fs::remove(m_log);
    ASSERT_EQ(GcGetLanguage(), -1);  // first the code of no language, then that of 6
    LoginWith(L"login=1");
    GcSetLanguage(6);
    LoginWith(L"login=1");
    const std::string calls = StandInLog();
    const size_t none = calls.find("PortalLogin Someone@Example.invalid 9 (none)\n");
    EXPECT_NE(none, std::string::npos) << calls;
    EXPECT_GT(calls.find("PortalLogin Someone@Example.invalid 9 zh-Hant\n"), none) << calls;
    EXPECT_EQ(GcPortalLanguageCode(10), std::wstring(L"ru"));
    EXPECT_EQ(GcPortalLanguageCode(11), nullptr);
}

// The program signed with the "program" certificate: only a library signed with it loads.
TEST_F(GcPortal, SignedProgramLoadsOnlyItsOwnSignersLibrary) {
    if (!std::getenv("OV_PORTAL_SIGNED"))
        GTEST_SKIP() << "the signed run only";
    struct Case {
        const wchar_t * archive;
        bool loads;
        const wchar_t * log;
    } cases[] = {
        {L"Signed.dat", true, nullptr},
        {L"Other.dat", false, L"refused: signed by another certificate"},
        {L"Ov.dat", false, L"refused: unsigned"},  // even with the development setting on
    };
    for (const Case & c : cases) {
        UseArchive(c.archive);
        CExeLogCollector log;
        EXPECT_EQ(Load(), c.loads) << c.archive;
        if (c.log) {
            EXPECT_EQ(log.Count(c.log), 1u) << c.archive;
        }
        GcPortalUnload();
    }
}

// End to end with tools/auth_server.py (OV_AUTH_PORT): its only account holds the user
// identifier and token that the stand-in derives from this e-mail.
TEST_F(GcPortal, LogsInThroughTheAuthServer) {
    if (!std::getenv("OV_AUTH_PORT"))
        GTEST_SKIP() << "the loopback run only";
    ASSERT_TRUE(GcTestConnectLoopback());
    UseArchive(L"Ov.dat");
    ASSERT_TRUE(Load());
    auto login = [](const wchar_t behaviour[], const wchar_t email[], const wchar_t password[],
                    const wchar_t name[]) {
        SetEnvironmentVariableW(L"OV_PORTAL_STANDIN", behaviour);
        const size_t from = GcTestApp().size();
        GcLogin(email, password, name, L"");
        const int at = GcTestWaitApp(GC_APP_LOGIN, from);
        GcLoginResult out{};
        out.result = 0xFFFFFFFF;
        if (at >= 0 && GcTestApp()[size_t(at)].data.size() == sizeof out)
            std::memcpy(&out, GcTestApp()[size_t(at)].data.data(), sizeof out);
        return out;
    };
    const wchar_t email[] = L"Portal.Player@Example.invalid";

    GcLoginResult r = login(L"", email, L"password1", L"Ada Quill");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(std::wstring(r.characterName), L"Ada Quill");
    EXPECT_EQ(r.characterCount, 2u);
    // The portal state follows the login's completion.
    const int state = GcTestWaitApp(GC_APP_PORTAL_STATE);
    ASSERT_GE(state, 0);
    EXPECT_EQ(GcTestWord(GcTestApp()[size_t(state)]), 1u);
    EXPECT_TRUE(GcIsPortalLoginActive());
    // Without credentials: the stored game account's token again, and the remembered name.
    r = login(L"", nullptr, nullptr, nullptr);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(std::wstring(r.characterName), L"Ada Quill");
    // Once deleted, the remembered name is gone: the next such login names no character and
    // gets the first one left.
    const size_t from = GcTestApp().size();
    ASSERT_TRUE(GcDeleteCharacter(L"Ada Quill"));
    const int deleted = GcTestWaitApp(GC_APP_DELETED, from);
    ASSERT_GE(deleted, 0);
    EXPECT_EQ(GcTestWord(GcTestApp()[size_t(deleted)]), 0u);
    r = login(L"", nullptr, nullptr, nullptr);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(std::wstring(r.characterName), L"Tovik Oakes");
    // Another e-mail gets another token, which the server does not know.
    r = login(L"", L"someone.else@example.invalid", L"password1", L"Ada Quill");
    EXPECT_NE(r.result, 0u);
    EXPECT_NE(r.result, 0xFFFFFFFFu);

    const struct {
        const wchar_t * behaviour;
        uint32_t result;
    } paths[] = {
        {L"login=42", 242}, {L"notify=12", 243}, {L"accounts=0", 244},
        {L"accounts=2", 245}, {L"accounts=0;listerror=5", 249},
    };
    for (const auto & p : paths)
        EXPECT_EQ(login(p.behaviour, email, L"password1", L"Ada Quill").result, p.result) << p.behaviour;
    GcPortalUnload();
    EXPECT_EQ(login(L"", email, L"password1", L"Ada Quill").result, 248u);
    GcTestStopLayer();
}
