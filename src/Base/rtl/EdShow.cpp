/*
 * Delivers a finished report: it goes to its log file first, then either a notice on standard
 * error or the report window follows, and the minidump comes last. EdIsHeadless makes that choice
 * and can be true only in OV_DEV builds.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdReport.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace IEdShow {
#ifdef OV_DEV
std::atomic<bool> s_headless{false};
#endif
} // namespace IEdShow

bool EdIsHeadless() {
#ifdef OV_DEV
    if (IEdShow::s_headless)
        return true;
    // Only the exact text "1" counts; "true" or "01" still brings up the window.
    const char * value = std::getenv("OV_CRASH_HEADLESS");
    return value && !std::strcmp(value, "1");
#else
    return false;
#endif
}

#ifdef OV_DEV
// Passing false withdraws just this flag; the environment variable can still make EdIsHeadless
// return true.
void EdSetHeadless(bool headless) {
    IEdShow::s_headless = headless;
}
#endif

void EdReportAppendFile(EdReport * report) {
    OsCrashAppendFile(report->logPath, report->text, report->length);
    report->written = true;
}

void EdReportEcho(const EdReport * report) {
    if (EdIsHeadless())
        OsCrashWriteStdErr(report->text, report->length);
}

// The report may be null, in which case the message stands without a path.
void EdNotice(const char what[], const EdReport * report) {
    OsCrashWriteStdErr(what, std::strlen(what));
    if (report) {
        char path[3 * ED_PATH_CHARS + 1];
        EdToReportText(path, sizeof(path), report->logPath);
        OsCrashWriteStdErr(" ", 1);
        OsCrashWriteStdErr(path, std::strlen(path));
    }
    OsCrashWriteStdErr("\n", 1);
}

void EdShowReport(EdReport * report, _EXCEPTION_POINTERS * pointers, const char kind[], const char file[], int line) {
    EdReportAppendFile(report);
    if (EdIsHeadless()) {
        EdNotice("Crash report written to", report);
    } else {
        OsCrashHideGameWindow();
        EdRunReportWindow(report, kind, file, line);
    }
    wchar_t dump[ED_PATH_CHARS];
    EdDataFile(dump, L"Crash.dmp");
    OsCrashWriteMinidump(dump, pointers);
}
