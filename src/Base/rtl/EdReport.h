// Inside the crash reporter: the report text and the steps that write its sections.
#pragma once
#include "Os/OsCrash.h"
#include "Os/OsTime.h"

#include <cstddef>
#include <cstdint>

constexpr size_t   ED_REPORT_TEXT_SIZE = 0x80000;
constexpr unsigned ED_PATH_CHARS = 260;
constexpr unsigned ED_MAX_ADDRESSES = 16;
constexpr uint32_t ED_BUILD = 36879;
constexpr uint32_t ED_PROGRAM_ID = 1;
// The file the reporter names when a report has no source location of its own.
constexpr char     ED_SOURCE_FILE[] = "EdError.cpp";
// The lines exception and deadlock reports name in the mail's subject.
constexpr int      ED_EXCEPTION_LINE = 1083;
constexpr int      ED_DEADLOCK_LINE = 1301;

// One report, in virtual memory so that it can be written when the heap is broken.
struct EdReport {
    uint32_t length;
    bool written;  // appended to the crash log
    wchar_t logPath[ED_PATH_CHARS];
    char text[ED_REPORT_TEXT_SIZE + 1];  // always terminated
};

// What the system section shows.
struct EdSystemFacts {
    OsDateTime when;  // local time
    uint32_t programId;
    OsCrashSystem system;
    uint8_t addresses[ED_MAX_ADDRESSES][4];
    unsigned addressCount;
};

EdReport * EdReportBegin();
void       EdReportEnd(EdReport * report);
// Appends formatted text, cut at the end of the text area; a line feed that does not
// follow a carriage return becomes a blank.
void EdReportPrintf(EdReport * report, const char format[], ...) __attribute__((format(gnu_printf, 2, 3)));
void EdReportHeader(EdReport * report, const char title[]);
void EdReportAssertion(EdReport * report, const char expression[], const char file[], int line);
void EdReportHexBytes(EdReport * report, uintptr_t address, size_t size);
void EdReportHexDwords(EdReport * report, uintptr_t address, size_t size);
void EdReportRegisterMemory(EdReport * report, const char name[], uintptr_t value);
void EdReportSystem(EdReport * report);
void EdGatherSystem(EdSystemFacts * facts);
void EdReportSystemFacts(EdReport * report, const EdSystemFacts * facts);
void EdReportThread(EdReport * report, OsCrashSymbols * symbols, void * thread, const wchar_t name[],
                    const OsCrashContext * context, bool withRegisterMemory);
void EdReportTrace(EdReport * report, OsCrashSymbols * symbols, void * thread, const OsCrashContext * context);
void EdReportErrorLogs(EdReport * report);
void EdReportExtraSections(EdReport * report);
size_t EdExtraSectionsSize();
// Appends the report to the crash log, shows the report window and writes the minidump. Kind
// ("Assertion", "Exception", "Deadlock"), file and line name the report in its mail.
void EdShowReport(EdReport * report, _EXCEPTION_POINTERS * pointers, const char kind[], const char file[], int line);
// The report window, which offers to mail the report.
void EdRunReportWindow(EdReport * report, const char kind[], const char file[], int line);
// The Send button's text during a send: the text with its "%u" replaced by the seconds left.
void EdFormatCountdown(char out[], size_t size, const char text[], unsigned seconds);
// Appends the report to the crash log and marks it written.
void EdReportAppendFile(EdReport * report);
// Headless runs show no window: the report's opening lines go to the standard error stream
// at once, so that a crash in a test run leaves a trace in its output whatever follows.
void EdReportEcho(const EdReport * report);
// One line on the standard error stream: `what`, then the crash log's path when a report is given.
void EdNotice(const char what[], const EdReport * report);

// A file of the data folder.
void EdDataFile(wchar_t path[ED_PATH_CHARS], const wchar_t name[]);
// UTF-16 to 8-bit report text (UTF-8, like the mailed report).
void EdToReportText(char out[], size_t size, const wchar_t text[]);
bool EdIsHeadless();
