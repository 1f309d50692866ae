// Children for tools/downloader_screen_check.py: each shows a downloader window and prints how it
// ended; the script reads the screen and types on the real keyboard.
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnDlg.h"
#include "Net/Game/Download/DnInstall.h"
#include "Net/Game/Download/DnSplash.h"
#include "App/Inst.h"
#include "Base/rtl/InFolder.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

void Print(const char text[]) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Runs `round` every 10 ms until it answers false or `seconds` have passed: a window that stays up
// for the script's screenshots is timed by the clock, not by a count of rounds, whose drawing
// takes several times longer on a busy machine (the script stops waiting for the child after 30 s).
void ForSeconds(double seconds, const std::function<bool()> & round) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && round())
        OsSleep(10);
}

// Rounds of the update sequence with a fixed connection state until the splash ends or is ready.
void RunSplash(CDnSplash & splash, uint32_t state) {
    const FcStats stats{};
    for (int round = 0; round < 6000; ++round) {
        if (!splash.Update(state, stats)) {
            Print("Splash ended");
            return;
        }
        if (splash.Ready()) {
            Print("Splash ready");
            return;
        }
        OsSleep(10);
    }
}

TEST(DnScreenChild, DISABLED_ErrorBox) {
    DnErrorBox("Something went wrong in the test.\n\nPress OK to go on.");
    Print("ErrorBox returned");
}

TEST(DnScreenChild, DISABLED_SplashError) {
    auto splash = DnCreateSimpleSplash();
    RunSplash(*splash, FC_STATE_NO_SERVER);
}

TEST(DnScreenChild, DISABLED_InstallFolder) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dn-install-screen";
    std::filesystem::create_directories(folder);
    wchar_t path[OS_PATH_CHARS] = {};
    folder.wstring().copy(path, OS_PATH_CHARS - 1);
    InFolderSetFreeSpaceForTest(~0ull >> 1);
    MainInitInstaller();
    // A quarter downloaded: the download page's bar shows it.
    DnProgress quarter{};
    quarter.value = DN_PROGRESS_FULL / 4;
    quarter.percent = 25;
    DnTestSetProgress(&quarter);
    auto splash = DnCreateInstallSplash(path);
    RunSplash(*splash, FC_STATE_DONE);
    // The download page stays up a while for the screenshots.
    const FcStats stats{};
    ForSeconds(6, [&] {
        splash->Update(FC_STATE_DONE, stats);
        return true;
    });
    DnTestSetProgress(nullptr);
    std::filesystem::remove_all(folder);
}

// The simple splash's progress page at the first percentage, then at the next until its window
// is closed.
void ShowProgress(uint32_t first, uint32_t next) {
    DnProgress progress{};
    progress.percent = first;
    progress.phase = DN_PHASE_DOWNLOADING;
    progress.bytes = 512000;
    progress.remaining = 3;
    DnTestSetProgress(&progress);
    auto splash = DnCreateSimpleSplash();
    const FcStats stats{};
    bool open = splash->Update(FC_STATE_CONNECTED, stats);
    progress.percent = next;
    progress.key = 1;
    DnTestSetProgress(&progress);
    for (int round = 0; round < 3000 && open; ++round) {
        OsSleep(10);
        open = splash->Update(FC_STATE_CONNECTED, stats);
    }
    DnTestSetProgress(nullptr);
    Print("Progress shown");
}

TEST(DnScreenChild, DISABLED_Progress) {
    ShowProgress(37, 37);
}

TEST(DnScreenChild, DISABLED_ProgressFull) {
    ShowProgress(100, 100);
}

TEST(DnScreenChild, DISABLED_ProgressOver) {
    ShowProgress(150, 150);
}

// As inside an event handler of the application context, as the update runs: the context's
// clock stands still meanwhile.
class DnScreenChildInContext : public CEvtTest {};

TEST_F(DnScreenChildInContext, DISABLED_ProgressUnderStandingClock) {
    EvtContext * context =
        EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    TestTick(context, context->lastTickMs + 1);
    PropSetContext(context->prop);
    ShowProgress(37, 80);
    EvtEndCurrentContext();
    PropSetContext(nullptr);
    TestTick(context, context->lastTickMs + 1);
}

TEST(DnScreenChild, DISABLED_Connecting) {
    wchar_t folder[OS_PATH_CHARS] = L"C:\\Orvalis";
    auto splash = DnCreateInstallSplash(folder);
    const FcStats stats{};
    ForSeconds(8, [&] { return splash->Update(FC_STATE_CONNECTING, stats); });
    Print("Connecting shown");
}

TEST(DnScreenChild, DISABLED_InstallLocation) {
    std::printf("Install location choice %u\n", DnCheckInstallLocation(L"C:\\Orvalis\\Orvalis.exe", false, 0));
    std::fflush(stdout);
}

// A disc folder without its description: the install window asks for the first disc until closed.
TEST(DnScreenChild, DISABLED_InsertDisc) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dn-disc-screen" / "disc";
    std::filesystem::create_directories(folder);
    DnDiscTestSetFolder(folder.wstring().c_str());
    std::printf("Disc install returned %d\n", DnDiscInstall() ? 1 : 0);
    std::fflush(stdout);
    DnDiscTestSetFolder(nullptr);
    std::filesystem::remove_all(folder.parent_path());
}

} // namespace
