// Children for tools/crash_mail_check.py, told by their environment where the mail goes.
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdMail.h"
#include "Base/rtl/EdReport.h"
#include "Base/rtl/Log.h"
#include "EdTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char * Setting(const char name[], const char fallback[]) {
    const char * value = std::getenv(name);
    return value ? value : fallback;
}

void ConfigureMail() {
    EdSetMailEndpoint(Setting("OV_TEST_MAIL_ENDPOINT", ""),
                      uint32_t(std::strtoul(Setting("OV_TEST_MAIL_LIMIT_MS", "60000"), nullptr, 10)));
    EdSetMailRecipients(Setting("OV_TEST_MAIL_RECIPIENTS", "crash-reports@example.invalid"));
    EdSetMailSender(L"player@example.invalid");
}

} // namespace

// The report window offers the mail; the script types notes and presses its buttons.
TEST(EdMailChild, DISABLED_AssertsWithReportWindow) {
    EdTestDataFolder();
    ConfigureMail();
    LogCapture * capture = LogCaptureOpen(false);
    LogPrintA(LOG_LEVEL_ERROR, "before the mail child's assertion");
    ASSERTMSG(capture == nullptr, "mail child assertion");
}

// No window: one synchronous send of a small report.
TEST(EdMailChild, DISABLED_SendsDirectly) {
    ConfigureMail();
    std::vector<char> text(ED_REPORT_TEXT_SIZE + 1, '\0');
    const char report[] = "*--> Crash <--*\r\nDeadlock\r\n.\r\n.starts with a dot\r\n";
    std::copy(report, report + sizeof(report), text.begin());
    uint32_t result = 7;
    EdSendMail("Ov.exe", EdGetMailEndpoint(), "Deadlock", "EdError.cpp", ED_DEADLOCK_LINE, "", ED_REPORT_TEXT_SIZE,
               text.data(), true, false, &result);
    std::printf("mail result %u\n", result);
    std::fflush(stdout);
}
