#include "App/Main.h"
#include "App/Diag.h"
#include "App/Inst.h"
#include "App/MainSlots.h"
#include "App/Param.h"
#include "App/MainDev.h"
#include "App/PrApi.h"
#include "Base/rtl/DnsName.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Url.h"
#include "Const/Const.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsPatch.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Files/Fc.h"
#include "Net/Game/Conn/GcConn.h"
#include "Os/OsLocale.h"
#include "Os/OsPath.h"
#include "Os/OsSession.h"

#include <atomic>
#include <cstddef>

namespace IMainStartup {

constexpr uint32_t TIMER_PERIOD_MS = 1;
constexpr uint32_t CRASH_TEXTS = 10;

LogCapture * s_capture;
bool s_downloaderOpened;
// Written before the quit request, read by the main thread once the run has ended.
std::atomic<int> s_exitCode;

} // namespace IMainStartup

void MainStartupFail(const char reason[]) {
    LogPrintA(LOG_LEVEL_ERROR, "Start-up ended: %s", reason);
    IMainStartup::s_exitCode = MAIN_EXIT_STARTUP_FAILED;
    EvtQuit();
}

int MainRun() {
    TimerPeriodScope period(IMainStartup::TIMER_PERIOD_MS);
    MainStartup();
    ExeIoRun();
    MainAfterExit();
    return IMainStartup::s_exitCode;
}

void MainStartup() {
    PathSetCurrentToExeFolder();
    UrlSetLanguage(OsGetUserLanguage());
    for (uint32_t i = 0; i < IMainStartup::CRASH_TEXTS; ++i)
        EdSetText(i, ConstGetEmbeddedText(CONST_TEXT_CRASH_REPORTER + i));
    IMainStartup::s_capture = LogCaptureOpen(false);
    ExeThreadMonitorStart(EXE_MONITOR_KEY_REPORTS, 0);

#ifdef OV_DEV
    // Before the named options, so that the trace and the terminal show what their parse logs.
    MainDevParse();
    if (!MainDevStartTrace()) {
        MainStartupFail("the trace file cannot be written");
        return;
    }
#endif
    ParamParse();
    if (ParamGetFlag(MAIN_SLOT_LOCAL_SERVERS)) {
        // Every server listens on the same port: the authentication server gets an address of
        // its own, away from the file servers on 127.0.0.1.
        ParamSetString(PARAM_AUTHSRV, L"127.0.0.2");
        ParamSetString(PARAM_PORTAL, L"127.0.0.1");
        // The file servers' names, File1-12 and this domain, name this machine too.
        DnsNameSetDomain(FC_DNS_DOMAIN, L"localhost");
    }
    if (ParamGetFlag(PARAM_EXIT)) {
        // A run that only reads its command line tells a fault in it by its exit code.
        if (ParamHadError())
            MainStartupFail("the command line has an error");
        else
            EvtQuit();
        return;
    }
    MainInitInstaller();
    wchar_t documents[OS_PATH_CHARS];
    InGetDocumentsPath(documents, OS_PATH_CHARS);
    ExeSetDataFolder(documents);
    if (ParamGetFlag(PARAM_DIAG)) {
        wchar_t folder[EXE_PATH_CHARS];
        ExeGetDataFolder(EXE_PATH_CHARS, folder);
        wchar_t logPath[EXE_PATH_CHARS];
        PathMake(logPath, EXE_PATH_CHARS, nullptr, folder, DiagGetLogFileName(), nullptr);
        DiagRun(logPath);
        EvtQuit();
        return;
    }
    if (!MainCheckInstall(0)) {
        MainStartupFail("the installation check ended this run");
        return;
    }
    // A literal authentication-server address replaces the server's name.
    const wchar_t * authServer = ParamGetString(PARAM_AUTHSRV);
    if (authServer[0] && GcConnSetFixedAuthServer(authServer))
        LogPrintA(LOG_LEVEL_INFO, "AuthSrv (%ls)", authServer);
    IMainStartup::s_downloaderOpened = true;
    DnEnable(!ParamGetFlag(MAIN_SLOT_DOWNLOADS_OFF));
    if (!DnOpen()) {
        const char * reason = DnGetStopReason();
        MainStartupFail(reason ? reason : "the data archive cannot be opened");
        return;
    }

    const wchar_t * playbackPath = ParamGetString(MAIN_SLOT_PLAYBACK_PATH);
    if (playbackPath[0]) {
        // The playback context's end ends the wait, as a live run's does.
        if (!EvtRunPlayback(MainAppStart, playbackPath))
            MainStartupFail("the event log cannot be played back");
        return;
    }
    PrefLoad();
#ifdef OV_DEV
    MainDevPresetPrefValues();
#endif
    MainStartParams params;
    MainCliFillStartParams(&params);
    const wchar_t * recordPath = ParamGetString(MAIN_SLOT_RECORD_PATH);
    // A recorded run keeps no password: the log's start record has it blank.
    EvtRecSetStartSecret(offsetof(MainStartParams, password), sizeof(params.password));
    // The system's requests to close the program, log off or shut down end the run in order.
    OsSessionStart(EvtQuit);
    EvtRunMain(MainAppStart, sizeof(params), &params, recordPath[0] ? recordPath : nullptr);
    MainCliClearPassword(&params);
}

void MainAfterExit() {
    if (IMainStartup::s_downloaderOpened) {
        IMainStartup::s_downloaderOpened = false;
        DnShutdown();
    }
    // Only now may an end of session waiting for the run go on (the system ends the process once
    // it does): the archive's last writes and its close have gone through.
    ExeFileWaitIdle();
    OsSessionStop();
    if (IMainStartup::s_capture) {
        LogCaptureClose(IMainStartup::s_capture);
        IMainStartup::s_capture = nullptr;
    }
#ifdef OV_DEV
    MainDevStopTrace();
#endif
    if (ParamGetFlag(PARAM_MCE))
        OsLaunchMediaCenter();
    InRelaunchElevated();
}
