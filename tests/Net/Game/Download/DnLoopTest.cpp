// The downloader against tools/file_server.py on loopback: tools/downloader_check.py starts the
// server and runs these tests with its port and content in the environment.
#include "App/Inst.h"
#include "Base/rtl/InFolder.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Prop.h"
#include "Const/ConstView.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnSplash.h"
#include "Net/Game/Files/Fc.h"
#include "Net/Game/Files/FcInternal.h"
#include "Os/OsPath.h"
#include "Os/OsSignature.h"
#include "Os/OsThread.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Env(const char name[]) {
    const char * value = std::getenv(name);
    return value ? value : "";
}

std::vector<uint32_t> Bases(const char name[]) {
    std::vector<uint32_t> bases;
    const std::string text = Env(name);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        bases.push_back(uint32_t(std::stoul(text.substr(at, end - at))));
        at = end + 1;
    }
    return bases;
}

unsigned s_calls, s_idleCalls;
void Count() {
    ++s_calls;
}
void CountIdle() {
    ++s_idleCalls;
}

// An application context on the test thread with the file cache started on a fresh archive.
class DnLoop : public CEvtTest {
protected:
    void SetUp() override {
        if (Env("OV_DN_FOLDER").empty())
            GTEST_SKIP() << "runs under tools/downloader_check.py (CTest entry Net_Game_downloader)";
        CEvtTest::SetUp();
        const std::string folder = Env("OV_DN_FOLDER");
        const std::string name = folder + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
        const std::wstring path(name.begin(), name.end());
        ASSERT_TRUE(DnArchiveTestOpen(path.c_str(), uint32_t(std::stoul(Env("OV_DN_PORT")))));
        m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        PropSetContext(m_context->prop);
        FcStart(DnArchiveGet(), 0);
        DnSetMode(0);
        s_calls = s_idleCalls = 0;
    }

    void TearDown() override {
        if (!m_context)
            return;
        DnCancelAll();
        FcArchiveTestSetStoreDelay(0);
        FcStop();
        EvtEndCurrentContext();
        PropSetContext(nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        DnArchiveTestClose();
        CEvtTest::TearDown();
    }

    // Frames until the predicate holds (at most 60 s); the progress of the last frame.
    template <typename F>
    bool Frames(F done, DnProgress * progress) {
        for (int i = 0; i < 3000; ++i) {
            DnTick();
            DnGetProgressDetail(progress);
            if (done(*progress))
                return true;

            OsSleep(20);
        }
        return false;
    }

    // The big file asked for in the primary list: its record, the request still pending.
    static DnTestTracked RequestBigPrimary() {
        const std::vector<uint32_t> big = Bases("OV_DN_BIG");
        EXPECT_EQ(big.size(), 1u);
        DnRequestFiles(1, big.data(), DN_REQ_PRIMARY);
        DnTestTracked record{};
        EXPECT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, &record, 1), 1u);
        EXPECT_LT(FcGetRequestState(record.requestId), uint32_t(FC_STATE_DONE));
        return record;
    }

    EvtContext * m_context = nullptr;
};

TEST_F(DnLoop, BatchesTracksAndReportsProgress) {
    const std::vector<uint32_t> small = Bases("OV_DN_SMALL");
    ASSERT_GE(small.size(), 6u);
    DnSetMode(1);
    DnBeginTracking(true, true);
    // Two requests with the same flags make one batch; other flags flush it.
    DnRequestFiles(2, &small[0], DN_REQ_PRIMARY);
    DnRequestFiles(2, &small[2], DN_REQ_PRIMARY);
    EXPECT_EQ(DnTestBatchSize(), 4u);
    EXPECT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, nullptr, 0), 0u);
    DnRequestFiles(1, &small[4], DN_REQ_SECONDARY);
    DnTestTracked record{};
    ASSERT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, &record, 1), 1u);
    EXPECT_EQ(record.ids, 4u);
    EXPECT_EQ(DnTestBatchSize(), 1u);
    DnTick();
    EXPECT_EQ(DnTestGetTracked(DN_LIST_SECONDARY, &record, 1), 1u);
    EXPECT_EQ(DnTestBatchSize(), 0u);
    EXPECT_TRUE(DnIsBusy());
    // Normal requests are stored at once only outside the game's modes.
    DnSetMode(0);
    DnAddCompletionCallback(Count, DN_CALLBACK_RECEIVED);
    DnAddCompletionCallback(Count, DN_CALLBACK_RECEIVED);
    DnAddCompletionCallback(CountIdle, DN_CALLBACK_IDLE);
    EXPECT_EQ(s_calls + s_idleCalls, 0u);

    // Held: the estimate stays at 0 while everything arrives, and the downloader is busy until
    // the files have come.
    DnProgress progress{};
    unsigned moved = 0;
    ASSERT_TRUE(Frames([&](const DnProgress & p) {
        moved += p.value != 0 || p.remaining != ~0u;
        return !DnIsBusy();
    }, &progress));
    EXPECT_EQ(moved, 0u) << "the held estimate moved";
    EXPECT_EQ(progress.remaining, ~0u) << "not known while held";
    EXPECT_GT(progress.bytes, 0u) << "idle before the files came";
    FcStats stats{};
    FcGetStats(&stats);
    EXPECT_EQ(stats.received, stats.created);
    EXPECT_GE(stats.created, 5u) << "the manifest and the five files";
    EXPECT_EQ(s_calls, 1u) << "the received callbacks, once each";
    EXPECT_LE(s_idleCalls, 1u) << "the idle ones when every file was stored as well";

    // A releasing request lets it move to the end: 100 %, loading.
    DnRequestFiles(1, &small[5], DN_REQ_PRIMARY | DN_REQ_RELEASE);
    DnTick();
    std::vector<uint32_t> phases;
    ASSERT_TRUE(Frames([&](const DnProgress & p) {
        if (phases.empty() || phases.back() != p.phase)
            phases.push_back(p.phase);
        return p.percent == 100 && p.phase == DN_PHASE_LOADING;
    }, &progress));
    for (uint32_t phase : phases)
        EXPECT_TRUE(phase == DN_PHASE_CONNECTING || phase == DN_PHASE_DOWNLOADING || phase == DN_PHASE_DECOMPRESSING ||
                    phase == DN_PHASE_LOADING) << phase;
    EXPECT_GT(progress.bytes, 0u);
    EXPECT_EQ(progress.remaining, 0u);
    DnEndTracking();
    EXPECT_FALSE(DnIsBusy());
    EXPECT_EQ(s_calls, 1u);
    EXPECT_EQ(s_idleCalls, 1u) << "and the idle one";
    // Nothing requested: the callback runs at once.
    DnAddCompletionCallback(Count, DN_CALLBACK_RECEIVED);
    EXPECT_EQ(s_calls, 2u);
}

uint32_t s_modelFileId;
std::vector<int> s_missingAtIdle;
void CheckModelAtIdle() {
    for (uint8_t stream : {0, 2, 11, 1, 12})
        if (!FileArchiveExists(DnArchiveGet(), s_modelFileId, stream))
            s_missingAtIdle.push_back(stream);
    CountIdle();
}

// A fetched model with pictures is stored and bloated in both steps: streams 2 and 11, then the
// pictures' streams 1 and 12. "Not busy" means received, not stored: the idle callbacks are the
// point where every stream is in the archive. The store of the file's own stream is held back,
// so that a check made at "not busy" alone would find it missing.
TEST_F(DnLoop, StoredModelsAreBloated) {
    const std::vector<uint32_t> model = Bases("OV_DN_MODEL");  // base id, file id
    ASSERT_EQ(model.size(), 2u);
    s_modelFileId = model[1];
    s_missingAtIdle.clear();
    FcArchiveTestSetStoreDelay(300);
    DnRequestFiles(1, &model[0], DN_REQ_PRIMARY);
    DnAddCompletionCallback(CheckModelAtIdle, DN_CALLBACK_IDLE);
    DnProgress progress{};
    ASSERT_TRUE(Frames([](const DnProgress &) { return s_idleCalls != 0; }, &progress));
    EXPECT_EQ(s_missingAtIdle, std::vector<int>{}) << "streams missing when the idle callbacks ran";
    EXPECT_FALSE(DnIsBusy());
}

TEST_F(DnLoop, SuspendCancelsAndResumeSendsAgain) {
    const std::vector<uint32_t> big = Bases("OV_DN_BIG");
    ASSERT_EQ(big.size(), 1u);
    DnRequestFiles(1, big.data(), DN_REQ_PRIMARY);
    DnTestTracked record{};
    ASSERT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, &record, 1), 1u);
    const uint32_t first = record.requestId;
    EXPECT_LT(FcGetRequestState(first), uint32_t(FC_STATE_DONE));
    DnSuspend(true);
    EXPECT_EQ(FcGetRequestState(first), uint32_t(FC_STATE_DONE)) << "cancelled";
    // While suspended a tracked request is remembered, not sent.
    DnRequestFiles(1, big.data(), DN_REQ_SECONDARY);
    ASSERT_EQ(DnTestGetTracked(DN_LIST_SECONDARY, &record, 1), 1u);
    EXPECT_EQ(record.requestId, DN_NO_REQUEST);
    DnSuspend(false);
    ASSERT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, &record, 1), 1u);
    EXPECT_NE(record.requestId, first);
    EXPECT_NE(record.requestId, DN_NO_REQUEST);
    const uint32_t again = record.requestId;
    DnProgress progress{};
    EXPECT_TRUE(Frames([&](const DnProgress &) { return FcGetRequestState(again) == FC_STATE_DONE; }, &progress));
    EXPECT_TRUE(FileArchiveExists(DnArchiveGet(), big[0], 0));
}

// Cancelled while its files are in flight: the entries dropped before their data came count as
// done, so a later request completes, its callbacks run and the downloader turns idle.
TEST_F(DnLoop, CancelInFlightThenANewRequestCompletes) {
    const std::vector<uint32_t> small = Bases("OV_DN_SMALL");
    std::vector<uint32_t> bases = Bases("OV_DN_BIG");
    bases.insert(bases.end(), small.begin(), small.end());
    DnRequestFiles(uint32_t(bases.size()), bases.data(), DN_REQ_PRIMARY);
    // The big file first (the server pauses after each packet), the small ones queued behind it.
    DnProgress progress{};
    ASSERT_TRUE(Frames([&](const DnProgress &) {
        FcStats stats{};
        FcGetStats(&stats);
        return stats.created > bases.size() / 2 && stats.fileBytes > 0;
    }, &progress));
    DnCancelAll();
    FcStats stats{};
    ASSERT_TRUE(Frames([&](const DnProgress &) { return FcGetStats(&stats) == FC_STATE_DONE; }, &progress));
    EXPECT_LT(stats.received - stats.satisfied, stats.created) << "nothing was left to cancel";

    DnRequestFiles(uint32_t(small.size()), small.data(), 0);
    DnAddCompletionCallback(Count, DN_CALLBACK_RECEIVED);
    DnAddCompletionCallback(CountIdle, DN_CALLBACK_IDLE);
    EXPECT_TRUE(Frames([](const DnProgress &) { return !DnIsBusy() && s_calls == 1 && s_idleCalls == 1; }, &progress))
        << "busy " << DnIsBusy() << ", callbacks " << s_calls << " received, " << s_idleCalls << " idle";
    EXPECT_EQ(FcGetStats(&stats), uint32_t(FC_STATE_DONE));
    EXPECT_EQ(stats.received, stats.created);
    EXPECT_EQ(stats.released, stats.created);
    for (uint32_t base : small)
        EXPECT_TRUE(FileArchiveExists(DnArchiveGet(), base, 0)) << base;
}

uint32_t ManifestSize(uint32_t kind) {
    uint32_t count = 0;
    ConstGetManifest(kind, &count);
    return count;
}

// The primary list's pending requests are cancelled and forgotten, the secondary list is left to
// finish, and the built-in base list goes out untracked.
TEST_F(DnLoop, CancelPrimaryKeepsSecondaryAndAsksForTheBaseList) {
    const std::vector<uint32_t> small = Bases("OV_DN_SMALL");
    ASSERT_FALSE(small.empty());
    const DnTestTracked primary = RequestBigPrimary();
    DnRequestFiles(1, &small[0], DN_REQ_SECONDARY);
    DnTestTracked secondary{};
    ASSERT_EQ(DnTestGetTracked(DN_LIST_SECONDARY, &secondary, 1), 1u);
    ASSERT_FALSE(HasFailure());
    // Batched, so that the base list is seen before it goes out.
    DnSetMode(1);
    DnCancelPrimary();
    EXPECT_EQ(FcGetRequestState(primary.requestId), uint32_t(FC_STATE_DONE)) << "cancelled";
    EXPECT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, nullptr, 0), 0u);
    DnTestTracked kept{};
    ASSERT_EQ(DnTestGetTracked(DN_LIST_SECONDARY, &kept, 1), 1u);
    EXPECT_EQ(kept.requestId, secondary.requestId);
    EXPECT_EQ(DnTestBatchSize(), ManifestSize(1));
    DnTick();
    EXPECT_EQ(DnTestBatchSize(), 0u);
    EXPECT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, nullptr, 0), 0u) << "the base list is not tracked";
    EXPECT_EQ(DnTestGetTracked(DN_LIST_SECONDARY, nullptr, 0), 1u);
    EXPECT_TRUE(DnIsBusy());
    DnSetMode(0);  // normal requests are stored only outside the game's modes
    DnProgress progress{};
    ASSERT_TRUE(Frames([&](const DnProgress &) { return FcGetRequestState(secondary.requestId) == FC_STATE_DONE; },
                       &progress));
    EXPECT_TRUE(FileArchiveExists(DnArchiveGet(), small[0], 0)) << "the secondary request was not cancelled";
}

// The same cancel, then the base list tracked in the primary list and the second list behind it
// in the background; both come to nothing on this server, and at idle the lists are freed.
TEST_F(DnLoop, CancelPrimaryAndResetTracksTheBaseAndBackgroundLists) {
    const DnTestTracked first = RequestBigPrimary();
    ASSERT_FALSE(HasFailure());
    DnCancelPrimaryAndReset();
    EXPECT_EQ(FcGetRequestState(first.requestId), uint32_t(FC_STATE_DONE)) << "cancelled";
    DnTestTracked records[3]{};
    ASSERT_EQ(DnTestGetTracked(DN_LIST_PRIMARY, records, 3), 2u);
    EXPECT_EQ(records[0].ids, ManifestSize(1));
    EXPECT_EQ(records[0].flags, uint32_t(DN_REQ_PRIMARY));
    EXPECT_EQ(records[1].ids, ManifestSize(2));
    EXPECT_EQ(records[1].flags, uint32_t(DN_REQ_PRIMARY | DN_REQ_BACKGROUND));
    for (const DnTestTracked & record : {records[0], records[1]}) {
        EXPECT_NE(record.requestId, DN_NO_REQUEST);
        EXPECT_NE(record.requestId, first.requestId);
    }
    EXPECT_EQ(DnTestGetTracked(DN_LIST_SECONDARY, nullptr, 0), 0u);
    EXPECT_TRUE(DnIsBusy());
    DnProgress progress{};
    EXPECT_TRUE(Frames([](const DnProgress &) { return DnTestGetTracked(DN_LIST_PRIMARY, nullptr, 0) == 0; },
                       &progress));
}

bool IsOwnProgramFile(const std::filesystem::path & path) {
    wchar_t own[OS_PATH_CHARS];
    PathGetExeFolder(own, OS_PATH_CHARS);
    return path.lexically_normal() == (std::filesystem::path(own) / "Ov.exe").lexically_normal();
}

// Install mode's seams for a test: the administrator answer, room on the disk, the unsigned
// stand-in build; undone when the test ends.
struct InstallSeams {
    InstallSeams() {
        if (!InIsInitialized())
            MainInitInstaller();
        InDevForceAdmin(1);
        InFolderSetFreeSpaceForTest(~0ull >> 1);
        OsSignatureAllowUnsigned(true);
    }
    ~InstallSeams() {
        InDevSetFailHook(nullptr);
        OsSignatureAllowUnsigned(false);
        InFolderSetFreeSpaceForTest(~0ull);
        InDevForceAdmin(-1);
    }
};

// What the installer's program file held when its first registry step came.
std::filesystem::path s_programFile;
std::string s_installed;
bool s_registryAsked;

// Install mode with a build on the server: the build is fetched and handed to the installer,
// which writes it as the program file of the install folder (the folder of this program, a copy
// that tools/downloader_check.py --install runs); the registry steps fail here, so the install
// is undone and the sequence ends on "Unable To Install". The script answers the windows.
// With OV_DN_OWN the server's build is older than this program, which is installed instead.
TEST_F(DnLoop, DISABLED_InstallModeFetchesTheBuildAndHandsItToTheInstaller) {
    wchar_t own[OS_PATH_CHARS];
    ASSERT_TRUE(PathGetExeFile(own, OS_PATH_CHARS));
    const std::string image = TestReadFile(Env("OV_DN_OWN").empty() ? std::filesystem::path(Env("OV_DN_IMAGE"))
                                                                     : std::filesystem::path(own));
    ASSERT_FALSE(image.empty());
    InstallSeams seams;
    InDevSetFailHook([](const InAction & action) {
        const InActionInfo info = action.Info();
        // Only this copy's folder is written to, never an installation the test prefix may hold.
        if (info.kind == InActionKind::Folder)
            return !IsOwnProgramFile(std::filesystem::path(info.target) / "Ov.exe");
        if (info.kind == InActionKind::ProgramFile) {
            s_programFile = info.target;
            return !IsOwnProgramFile(s_programFile);
        }
        if (!s_registryAsked)
            s_installed = TestReadFile(s_programFile);
        s_registryAsked = true;
        return true;  // nothing of the test prefix's registry or shell is touched
    });
    EXPECT_FALSE(DnRunUpdate(true, false, false, nullptr));
    EXPECT_TRUE(s_registryAsked);
    EXPECT_TRUE(s_installed == image) << "the program file holds " << s_installed.size() << " bytes, the build "
                                      << image.size();
    EXPECT_FALSE(std::filesystem::exists(s_programFile)) << "the failed install is undone";
}

// Install mode to the end, in a Wine prefix of its own (tools/downloader_check.py --complete):
// every install step runs, and the update ends this run because the installed build has been
// started. The script reads the registry, the files and what the build recorded.
TEST_F(DnLoop, DISABLED_InstallModeInstallsTheBuildAndStartsIt) {
    InstallSeams seams;
    EXPECT_FALSE(DnRunUpdate(true, false, false, nullptr));
}

} // namespace
