/*
 * Builds the crash report by appending to one fixed text area and formats assertions and memory
 * dumps for it. EdReportBegin supplies the report, and the section writers append through
 * EdReportPrintf and Printable, which continue at the current length and keep the text terminated.
 * The dumps copy memory through OsCrashReadMemory and check its result instead of touching the
 * address themselves. No lock guards a report, so one thread at a time may append.
 */
#include "Base/rtl/EdReport.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeThread.h"
#include "Os/OsMemory.h"
#include "Os/OsStr.h"

#include <cstdarg>

namespace IEdReport {

constexpr size_t LINE_BYTES = 16;

// Bytes 32-126 as themselves, others as dots; only when all of them fit.
void Printable(EdReport * report, const uint8_t bytes[], size_t count) {
    // The text array has one byte more than this limit, so the terminator fits even when the area
    // is full.
    if (ED_REPORT_TEXT_SIZE - report->length < count)
        return;
    for (size_t i = 0; i < count; ++i)
        report->text[report->length++] = bytes[i] >= 32 && bytes[i] <= 126 ? char(bytes[i]) : '.';
    report->text[report->length] = 0;
}

// Puts the lowest address in the lowest byte: 78 56 34 12 reads as 12345678.
uint32_t Dword(const uint8_t bytes[]) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace IEdReport

EdReport * EdReportBegin() {
    // The pages must arrive zeroed, since the length, the written flag and the first text byte are
    // not set here.
    auto * report = static_cast<EdReport *>(OsCrashAllocPages(sizeof(EdReport)));
    if (!report)
        OsExitProcessNow(1);  // nothing to report with
    EdDataFile(report->logPath, L"Tallomer.log");
    return report;
}

void EdReportEnd(EdReport * report) {
    OsCrashFreePages(report);
}

void EdReportPrintf(EdReport * report, const char format[], ...) {
    size_t start = report->length;
    va_list args;
    va_start(args, format);
    // The size includes the terminator, so a full area passes 1 and gains nothing. The result must
    // count the characters kept, not those wanted, or the length would run past the area.
    size_t stored = StrPrintfVA(report->text + start, ED_REPORT_TEXT_SIZE + 1 - start, format, args);
    va_end(args);
    report->length = uint32_t(start + stored);
    // Only the new part is scanned, but its first character is compared with the one before it, so
    // a line end split over two calls survives.
    for (size_t i = start; i < report->length; ++i)
        if (report->text[i] == '\n' && (i == 0 || report->text[i - 1] != '\r'))
            report->text[i] = ' ';
}

void EdReportHeader(EdReport * report, const char title[]) {
    EdReportPrintf(report, "*--> %s <--*\r\n", title);
}

void EdReportAssertion(EdReport * report, const char expression[], const char file[], int line) {
    EdReportHeader(report, "Crash");
    EdReportPrintf(report, "%s: %s\r\n%s(%d)\r\n", "Assertion", expression ? expression : "",
                   file ? file : ED_SOURCE_FILE, line);
}

void EdReportHexBytes(EdReport * report, uintptr_t address, size_t size) {
    // Whole lines are printed, so a size of 20 shows 32 bytes. An unreadable line is left out and
    // the next is still tried.
    for (size_t offset = 0; offset < size; offset += IEdReport::LINE_BYTES) {
        uint8_t b[IEdReport::LINE_BYTES];
        if (!OsCrashReadMemory(b, address + offset, sizeof(b)))
            continue;
        EdReportPrintf(report,
                       "%p  %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x ",
                       reinterpret_cast<void *>(address + offset), b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                       b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        IEdReport::Printable(report, b, sizeof(b));
        EdReportPrintf(report, "\r\n");
    }
}

void EdReportHexDwords(EdReport * report, uintptr_t address, size_t size) {
    using IEdReport::Dword;
    for (size_t offset = 0; offset < size; offset += IEdReport::LINE_BYTES) {
        uint8_t b[IEdReport::LINE_BYTES];
        // Unlike EdReportHexBytes, the dump ends at the first unreadable line.
        if (!OsCrashReadMemory(b, address + offset, sizeof(b)))
            break;
        EdReportPrintf(report, "%p  %08x %08x %08x %08x ", reinterpret_cast<void *>(address + offset), Dword(b),
                       Dword(b + 4), Dword(b + 8), Dword(b + 12));
        IEdReport::Printable(report, b, sizeof(b));
        EdReportPrintf(report, "\r\n");
    }
}

void EdReportRegisterMemory(EdReport * report, const char name[], uintptr_t value) {
    using IEdReport::Dword;
    // Five lines surround the value, from 32 bytes below to 47 above the rounded base: 0x1006
    // gives base 0x1004 and lines starting at 0xFE4 through 0x1024.
    uintptr_t base = value & ~uintptr_t(3);
    for (int offset = -32; offset < 48; offset += int(IEdReport::LINE_BYTES)) {
        uint8_t b[IEdReport::LINE_BYTES];
        uintptr_t address = base + uintptr_t(intptr_t(offset));
        if (!OsCrashReadMemory(b, address, sizeof(b)))
            continue;
        EdReportPrintf(report, "%s%+3d %p  %08x %08x %08x %08x \r\n", name, offset,
                       reinterpret_cast<void *>(address), Dword(b), Dword(b + 4), Dword(b + 8), Dword(b + 12));
    }
}

void EdDataFile(wchar_t path[ED_PATH_CHARS], const wchar_t name[]) {
    ExeGetDataFolder(ED_PATH_CHARS, path);
    unsigned length = 0;
    while (path[length])
        ++length;
    // A separator is added only where the folder lacks one, and an empty folder leaves the bare
    // name. Each append keeps one character free for the terminator, so a long name is cut.
    if (length && path[length - 1] != L'\\' && path[length - 1] != L'/' && length + 1 < ED_PATH_CHARS)
        path[length++] = L'\\';
    for (unsigned i = 0; name[i] && length + 1 < ED_PATH_CHARS; ++i)
        path[length++] = name[i];
    path[length] = 0;
}

void EdToReportText(char out[], size_t size, const wchar_t text[]) {
    OsWideToMultiByte(out, text, int(size), OS_CP_UTF8);
}
