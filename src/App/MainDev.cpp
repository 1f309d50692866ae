#include "App/MainDev.h"
#ifdef OV_DEV
#include "App/MainArgs.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsCritSect.h"
#include "Os/OsStr.h"
#include "Os/OsThread.h"
#include "Os/OsTime.h"

#include <climits>
#include <cstdio>
#include <cwchar>

namespace IMainDev {

enum : unsigned {
    SLOT_QUIT_FRAMES = 100,
    SLOT_TRACE_PATH = 101,
};

const MainArgOption OPTIONS[] = {
    {L"devlocal", MAIN_ARG_KIND_FLAG, MAIN_ARG_LOCAL_SERVERS},
    {L"devnodownload", MAIN_ARG_KIND_FLAG, MAIN_ARG_DOWNLOADS_OFF},
    {L"devrecord", MAIN_ARG_KIND_STRING, MAIN_ARG_RECORD_PATH},
    {L"devplayback", MAIN_ARG_KIND_STRING, MAIN_ARG_PLAYBACK_PATH},
    {L"devquitframes", MAIN_ARG_KIND_NUMBER, SLOT_QUIT_FRAMES},
    {L"devtrace", MAIN_ARG_KIND_STRING, SLOT_TRACE_PATH},
};

uint32_t s_quitFrames;
uint32_t s_framesSeen;
wchar_t s_tracePath[260];
FILE * s_trace;
uint64_t s_traceStart;
COsCritSect s_traceLock;

void Store(const MainArgOption & option, const wchar_t value[]) {
    switch (option.slot) {
    case SLOT_QUIT_FRAMES:
        s_quitFrames = uint32_t(std::wcstoul(value, nullptr, 0));
        break;
    case SLOT_TRACE_PATH:
        std::wcsncpy(s_tracePath, value, 259);
        break;
    default:
        if (option.kind == MAIN_ARG_KIND_FLAG)
            MainArgSetFlag(option.slot, value[0] == L'1');
        else
            MainArgSetString(option.slot, value);
        break;
    }
}

void WriteLine(uint32_t level, const wchar_t text[]) {
    char line[LOG_TEXT_CHARS * 3];
    OsWideToMultiByte(line, text, sizeof(line), OS_CP_UTF8);
    COsLock hold(s_traceLock);
    if (s_trace)
        std::fprintf(s_trace, "%u %s\n", level, line);
}

void TraceEvent(const EvtContext * context, uint32_t type, uint32_t, const void *) {
    LogPrintA(0, "trace evt %u thread %u worker %u us %u", type, OsThreadGetCurrentId(), EvtDevBoundWorker(context),
              OsTimeTicksToUs(OsTimeGetTicks() - s_traceStart));
}

void CountFrame(const EvtDispatch *, const void *) {
    if (++s_framesSeen == s_quitFrames)
        EvtQuit();
}

} // namespace IMainDev

void MainDevParse(const wchar_t commandLine[]) {
    MainArgParseTable(commandLine, IMainDev::OPTIONS, sizeof(IMainDev::OPTIONS) / sizeof(IMainDev::OPTIONS[0]),
                      IMainDev::Store);
}

void MainDevStartTrace() {
    if (!IMainDev::s_tracePath[0])
        return;
    {
        COsLock hold(IMainDev::s_traceLock);
        IMainDev::s_trace = _wfopen(IMainDev::s_tracePath, L"w");
        IMainDev::s_traceStart = OsTimeGetTicks();
    }
    if (!IMainDev::s_trace)
        return;
    LogAddHandler(IMainDev::WriteLine);
    EvtDevSetTraceHook(IMainDev::TraceEvent);
    MainDevTrace("main");
}

void MainDevStopTrace() {
    if (!IMainDev::s_trace)
        return;
    EvtDevSetTraceHook(nullptr);
    LogRemoveHandler(IMainDev::WriteLine);
    COsLock hold(IMainDev::s_traceLock);
    std::fclose(IMainDev::s_trace);
    IMainDev::s_trace = nullptr;
}

void MainDevOnAppStart() {
    if (IMainDev::s_quitFrames)
        EvtRegisterHandler(EVT_FRAME, IMainDev::CountFrame, INT_MIN);
}

void MainDevTrace(const char what[]) {
    if (!IMainDev::s_trace)
        return;
    // Named threads say who they are; the main thread is not listed.
    const uint32_t id = OsThreadGetCurrentId();
    wchar_t name[16] = L"-";
    {
        COsLock hold(ExeThreadListLock());
        TList<ExeThreadRec> & threads = ExeThreadListGet();
        for (ExeThreadRec * thread = threads.Head(); thread; thread = threads.Next(thread))
            if (thread->id == id)
                std::wcsncpy(name, thread->name, 15);
    }
    LogPrintA(0, "trace %s thread %u name %ls", what, id, name);
}

void MainDevReset() {
    IMainDev::s_quitFrames = 0;
    IMainDev::s_framesSeen = 0;
    IMainDev::s_tracePath[0] = 0;
}

uint32_t MainDevQuitFrames() {
    return IMainDev::s_quitFrames;
}
#endif
