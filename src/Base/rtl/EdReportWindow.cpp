/*
 * Runs the window that shows a report and lets the user send it. EdRunReportWindow keeps one Send
 * on its stack and gives the window three callbacks over it: Start begins the mail, Poll gives the
 * state and the countdown text, and Stop aborts. The callbacks must not be used after that
 * function returns, because Send and the program name go with it.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdMail.h"
#include "Base/rtl/EdReport.h"
#include "Os/OsClock.h"

namespace IEdReportWindow {

// Index of the window text that holds the "%u" for the seconds left, "Cancel send:%u" among the
// defaults. Reordering the texts means changing this too.
constexpr unsigned COUNTDOWN_TEXT = 8;

// The one send a report window may make.
struct Send {
    EdReport * report;
    const char * programName;
    const char * kind;
    const char * file;
    int line;
    bool started;
    EdMailThread thread;
    uint32_t deadline;
};

bool Start(void * context, const char notes[], bool includeEmail) {
    auto * send = static_cast<Send *>(context);
    if (send->started)
        return false;
    // Set before the mail is started and not cleared again, so a second Start is refused even
    // after a failed or stopped first one.
    send->started = true;
    send->deadline = OsClockGetMs() + EdGetMailTimeLimit();
    send->thread = EdSendMail(send->programName, EdGetMailEndpoint(), send->kind, send->file, unsigned(send->line),
                              notes, ED_REPORT_TEXT_SIZE, send->report->text, false, includeEmail);
    return send->thread != nullptr;
}

int Poll(void * context, char buttonText[], size_t size) {
    auto * send = static_cast<Send *>(context);
    // Reading the difference as signed keeps it right when the clock wraps: a deadline of 0x10
    // seen at 0xFFFFFFF0 leaves 32 ms. A passed deadline gives a negative value.
    auto left = int32_t(send->deadline - OsClockGetMs());
    // Milliseconds are rounded up to seconds: 1 and 1000 both show 1, 1001 shows 2, and 0 appears
    // only once the deadline is reached.
    EdFormatCountdown(buttonText, size, EdGetText(COUNTDOWN_TEXT), left > 0 ? unsigned(left + 999) / 1000 : 0);
    uint32_t code = ED_MAIL_FAILED;
    if (send->thread && EdMailIsRunning(send->thread, &code))
        return code == ED_MAIL_SENT ? OS_CRASH_SEND_SENT : OS_CRASH_SEND_FAILED;
    return send->thread && left > 0 ? OS_CRASH_SEND_RUNNING : OS_CRASH_SEND_FAILED;
}

void Stop(void * context) {
    auto * send = static_cast<Send *>(context);
    EdMailAbort(send->thread);
    // Without a thread later polls see no running send, and the closing abort in EdRunReportWindow
    // does not get the same thread again.
    send->thread = nullptr;
}

} // namespace IEdReportWindow

void EdFormatCountdown(char out[], size_t size, const char text[], unsigned seconds) {
    if (!size)
        return;
    // The text comes from the translations: only its one "%u" is filled, nothing else is a format.
    size_t length = 0;
    bool filled = false;
    for (const char * p = text; *p && length + 1 < size; ++p) {
        if (!filled && p[0] == '%' && p[1] == 'u') {
            char digits[16];
            size_t count = 0;
            // Digits are produced lowest first and copied out backwards: 120 is stored as 0, 2, 1.
            // The do loop makes sure that 0 still yields one digit.
            do
                digits[count++] = char('0' + seconds % 10);
            while ((seconds /= 10) && count < sizeof(digits));
            while (count && length + 1 < size)
                out[length++] = digits[--count];
            filled = true;
            // Skips the "%"; the loop's own step then skips the "u".
            ++p;
            continue;
        }
        out[length++] = *p;
    }
    out[length] = 0;
}

void EdRunReportWindow(EdReport * report, const char kind[], const char file[], int line) {
    char programName[ED_PATH_CHARS];
    OsCrashGetProgramName(programName, sizeof(programName));
    IEdReportWindow::Send send{report, programName, kind, file, line, false, nullptr, 0};
    const OsCrashSend callbacks{&send, IEdReportWindow::Start, IEdReportWindow::Poll, IEdReportWindow::Stop};
    OsCrashWindow window{};
    window.programName = programName;
    for (unsigned i = 0; i < OS_CRASH_TEXTS; ++i)
        window.texts[i] = EdGetText(i);
    window.report = report->text;
    window.send = &callbacks;
    OsCrashRunReportWindow(&window);
    EdMailAbort(send.thread);
}
