#include "Base/rtl/EdReport.h"
#include "Base/rtl/Log.h"

#include <cstdio>
#include <cwchar>

namespace IEdLogs {

// The last four lines printed; starts with empty texts, so an empty line is never printed.
struct Recent {
    wchar_t lines[4][LOG_TEXT_CHARS];
    unsigned next;
};

bool SeenRecently(Recent & recent, const wchar_t text[]) {
    for (const auto & line : recent.lines)
        if (!std::wcscmp(line, text))
            return true;
    std::wcsncpy(recent.lines[recent.next], text, LOG_TEXT_CHARS - 1);
    recent.next = (recent.next + 1) % 4;
    return false;
}

// Walks the retained lines; prints them once `skip` bytes of them have gone by, so that
// the newest lines fill the room left. Returns the bytes all of them need.
size_t Walk(EdReport * report, size_t skip) {
    Recent recent{};
    size_t total = 0;
    LogCapture * capture = LogCaptureOpen(true);
    uint32_t level = 0;
    while (const wchar_t * text = LogCaptureNext(capture, &level)) {
        if (SeenRecently(recent, text))
            continue;
        char text8[3 * LOG_TEXT_CHARS + 1];
        EdToReportText(text8, sizeof(text8), text);
        char line[sizeof(text8) + 32];
        int length = std::snprintf(line, sizeof(line), "(%u) %s\r\n", level, text8);
        if (length <= 0)
            continue;
        if (report && total >= skip)
            EdReportPrintf(report, "%s", line);
        total += size_t(length);
    }
    LogCaptureClose(capture);
    return total;
}

} // namespace IEdLogs

void EdReportErrorLogs(EdReport * report) {
    EdReportHeader(report, "Error Logs");
    size_t needed = IEdLogs::Walk(nullptr, 0);
    // Keep room for the sections that follow.
    size_t reserve = EdExtraSectionsSize() + 2;
    size_t room = ED_REPORT_TEXT_SIZE - report->length;
    room = room > reserve ? room - reserve : 0;
    IEdLogs::Walk(report, needed > room ? needed - room : 0);
    EdReportPrintf(report, "\r\n");
}
