// Process entry of Ov.exe.
#include "Base/rtl/Log.h"

namespace IMain {

// Open from start-up to the end of the run: its lines feed the crash report.
LogCapture * s_startupCapture = nullptr;

void Startup() {
    s_startupCapture = LogCaptureOpen(false);
}

void AfterExit() {
    if (s_startupCapture) {
        LogCaptureClose(s_startupCapture);
        s_startupCapture = nullptr;
    }
}

} // namespace IMain

int main() {
    IMain::Startup();
    IMain::AfterExit();
    return 0;
}
