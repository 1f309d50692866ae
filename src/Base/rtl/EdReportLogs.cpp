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

// One pass over the retained lines: counts the bytes all of them need and, with a report,
// prints them once `skip` bytes have gone by, so that the newest lines fill the room left.
struct Pass {
    EdReport * report;
    size_t skip;
    size_t total;
    Recent recent;
};

void PrintLine(void * context, uint32_t level, const wchar_t text[]) {
    auto * pass = static_cast<Pass *>(context);
    if (SeenRecently(pass->recent, text))
        return;
    char text8[3 * LOG_TEXT_CHARS + 1];
    EdToReportText(text8, sizeof(text8), text);
    char line[sizeof(text8) + 32];
    int length = std::snprintf(line, sizeof(line), "(%u) %s\r\n", level, text8);
    if (length <= 0)
        return;
    if (pass->report && pass->total >= pass->skip)
        EdReportPrintf(pass->report, "%s", line);
    pass->total += size_t(length);
}

// Returns the bytes all retained lines need.
size_t Walk(EdReport * report, size_t skip) {
    Pass pass{report, skip, 0, {}};
    LogCaptureVisit(PrintLine, &pass);
    return pass.total;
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
