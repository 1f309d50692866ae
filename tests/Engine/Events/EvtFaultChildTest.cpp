// A fault inside a recorded context's tick; run as a child by tools/crash_report_check.sh, which
// checks the crash log and the saved event log it leaves in OV_TEST_DATA_FOLDER.
#include "EvtTestSupport.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Exe/ExeThread.h"

#include <cstdlib>
#include <filesystem>

namespace {

volatile uintptr_t g_nowhere = 0;
int g_frames = 0;

void FaultOnThirdFrame(const EvtDispatch *, const void *) {
    if (++g_frames == 3)
        *reinterpret_cast<volatile int *>(g_nowhere) = g_frames;
}

void OnStart(const EvtDispatch *, const void *) {
    EvtRegisterHandler(EVT_FRAME, FaultOnThirdFrame, 0);
}

} // namespace

TEST(EvtChild, DISABLED_FaultsInARecordedTick) {
    const char * given = std::getenv("OV_TEST_DATA_FOLDER");
    ASSERT_NE(given, nullptr);
    const std::filesystem::path folder(given);
    ExeSetDataFolder(folder.wstring().c_str());
    EdSetHeadless(true);
    LogCapture * capture = LogCaptureOpen(false);
    EvtTestSetManualScheduling(true);
    const std::wstring path = (folder / "fault.log").wstring();
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, OnStart, 0, nullptr, nullptr,
                                            nullptr, path.c_str());
    uint32_t now = context->lastTickMs;
    for (int tick = 0; tick < 5; ++tick)
        TestTick(context, now += 16);
    LogCaptureClose(capture);
}
