#include "App/Main.h"
#include "App/Diag.h"
#include "App/Inst.h"
#include "App/MainSlots.h"
#include "App/Param.h"
#include "App/MainDev.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Url.h"
#include "Const/Const.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsPatch.h"
#include "Net/Game/DnArchive.h"
#include "Os/OsLocale.h"
#include "Os/OsPath.h"

#include <cstddef>

namespace IMainStartup {

constexpr uint32_t TIMER_PERIOD_MS = 1;
constexpr uint32_t CRASH_TEXTS = 10;

LogCapture * s_capture;
bool s_downloaderOpened;

} // namespace IMainStartup

LogCapture ** MainStartupCapture() {
    return &IMainStartup::s_capture;
}

int MainRun() {
    TimerPeriodScope period(IMainStartup::TIMER_PERIOD_MS);
    MainStartup();
    ExeIoRun();
    MainAfterExit();
    return 0;
}

void MainStartup() {
    PathSetCurrentToExeFolder();
    UrlSetLanguage(OsGetUserLanguage());
    for (uint32_t i = 0; i < IMainStartup::CRASH_TEXTS; ++i)
        EdSetText(i, ConstGetEmbeddedText(CONST_TEXT_CRASH_REPORTER + i));
    IMainStartup::s_capture = LogCaptureOpen(false);
    ExeThreadMonitorStart(EXE_MONITOR_KEY_REPORTS, 0);

    ParamParse();
#ifdef OV_DEV
    MainDevParse();
    MainDevStartTrace();
#endif
    if (ParamGetFlag(MAIN_SLOT_LOCAL_SERVERS)) {
        ParamSetString(PARAM_AUTHSRV, L"127.0.0.1");
        ParamSetString(PARAM_PORTAL, L"127.0.0.1");
    }
    if (ParamGetFlag(PARAM_EXIT)) {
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
        EvtQuit();
        return;
    }
    // The authentication-server option joins here once the connection layer exists.
    IMainStartup::s_downloaderOpened = true;
    if (!DnArchiveOpen(true)) {
        EvtQuit();
        return;
    }

    const wchar_t * playbackPath = ParamGetString(MAIN_SLOT_PLAYBACK_PATH);
    if (playbackPath[0]) {
        // The playback context's end ends the wait, as a live run's does.
        EvtRunPlayback(MainAppStart, playbackPath);
        return;
    }
    PrefLoad();
    MainStartParams params;
    MainCliFillStartParams(&params);
    const wchar_t * recordPath = ParamGetString(MAIN_SLOT_RECORD_PATH);
    // A recorded run keeps no password: the log's start record has it blank.
    EvtRecSetStartSecret(offsetof(MainStartParams, password), sizeof(params.password));
    EvtRunMain(MainAppStart, sizeof(params), &params, recordPath[0] ? recordPath : nullptr);
    MainCliClearPassword(&params);
}

void MainAfterExit() {
    if (IMainStartup::s_downloaderOpened) {
        IMainStartup::s_downloaderOpened = false;
        DnArchiveClose();
    }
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
