/*
 * Checks the text the crash reporter builds by calling its section writers one at a time and
 * comparing what lands in the report buffer. Most tests make a CTestReport, which begins a report
 * and ends it with the scope, and then read back the accumulated text. Two tests move the length
 * forward by hand, so that the end of the buffer is reached with little writing. The log tests
 * print between opening and closing a capture and have the report written before the close. Button
 * texts and extra sections belong to the reporter and not to one report, so they carry over from
 * test to test.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdReport.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "EdTestSupport.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <string>

namespace {


} // namespace

TEST(EdReport, LoneLineFeedBecomesBlank) {
    CTestReport report;
    // The last feed comes in through %s, so the replacement has to work on the formatted text and
    // not on the format string.
    EdReportPrintf(report.Get(), "a\nb\r\nc%s", "\n");
    EdReportPrintf(report.Get(), "\r");
    // This feed completes the pair begun by the previous call, so it must stay a line end. The
    // writer has to look at the last character already in the report, not only at the new piece.
    EdReportPrintf(report.Get(), "\nd");
    EXPECT_EQ(report.Text(), "a b\r\nc \r\nd");
}

TEST(EdReport, TextIsCutAtTheEndOfItsArea) {
    CTestReport report;
    // Leaves room for four characters, so of the eight printed next only "abcd" is kept.
    report->length = ED_REPORT_TEXT_SIZE - 4;
    EdReportPrintf(report.Get(), "%s", "abcdefgh");
    EXPECT_EQ(report->length, ED_REPORT_TEXT_SIZE);
    EXPECT_STREQ(report->text + ED_REPORT_TEXT_SIZE - 4, "abcd");
    EdReportPrintf(report.Get(), "more");
    EXPECT_EQ(report->length, ED_REPORT_TEXT_SIZE);
    // The terminator sits at index ED_REPORT_TEXT_SIZE, so the array needs one element more than
    // the longest text.
    EXPECT_EQ(report->text[ED_REPORT_TEXT_SIZE], 0);
}

TEST(EdReport, AssertionLineNamesFileAndLine) {
    CTestReport report;
    EdReportAssertion(report.Get(), "count < 4", "List.cpp", 120);
    EdReportAssertion(report.Get(), nullptr, nullptr, 7);
    EXPECT_EQ(report.Text(),
              "*--> Crash <--*\r\nAssertion: count < 4\r\nList.cpp(120)\r\n"
              "*--> Crash <--*\r\nAssertion: \r\nEdError.cpp(7)\r\n");
    // The assertion entry itself names the reporter's file for a null one.
    auto assertion = TestCatchAssert([] { EdAssertFail(nullptr, nullptr, 9); });
    EXPECT_EQ(assertion.file, "EdError.cpp");
    EXPECT_EQ(assertion.line, 9);
}

TEST(EdReport, SystemSection) {
    EdSystemFacts facts{};
    facts.when = {2024, 3, 7, 4, 9, 5, 2};
    // An id of 0 is printed as 1, and only the flags tell it from an id that was set: 0 here, 0x1
    // in the second report.
    facts.programId = 0;
    std::memcpy(facts.system.vendor, "GenuineIntel", 12);
    // The signature is printed as its hex digits in decimal: 0x6a5 gives 6:10:5.
    facts.system.signature = 0x6a5;
    facts.system.processors = 8;
    facts.system.osMajor = 6;
    facts.system.osMinor = 1;
    const uint8_t addresses[3][4] = {{10, 0, 0, 1}, {192, 168, 1, 20}, {127, 0, 0, 1}};
    std::memcpy(facts.addresses, addresses, sizeof(addresses));
    facts.addressCount = 3;
    CTestReport report;
    EdReportSystemFacts(report.Get(), &facts);
    EXPECT_EQ(report.Text(), "App: Ov.exe\r\nProgramId: 1\r\nBuild: 36879\r\nWhen: 3/7/2024 09:05:02\r\nFlags: 0\r\n\r\n"
                             "*--> System <--*\r\nName: *unknown*\r\n"
                             "IpAddr: 10.0.0.1 192.168.1.20 127.0.0.1\r\n"
                             "Processors: 8 [GenuineIntel:6:10:5]\r\nOSVersion: 6.1 (32 bit)\r\n\r\n");

    // The live machine: a name, and a set program id shows in the flags.
    EdGatherSystem(&facts);
    facts.programId = 5;
    CTestReport live;
    EdReportSystemFacts(live.Get(), &facts);
    EXPECT_EQ(live.Text().find("*unknown*"), std::string::npos) << live.Text();
    EXPECT_NE(live.Text().find("Flags: 0x1\r\n"), std::string::npos);
    // This build runs on 64-bit Windows either way: natively or under WOW64.
    EXPECT_NE(live.Text().find("(64 bit)"), std::string::npos);
    EXPECT_GT(facts.system.processors, 0u);
}

TEST(EdReport, HexDumpsSkipWhatCannotBeRead) {
    // The literal fills 21 bytes and the other 11 are zero, which gives the second dump line its
    // trailing dots.
    alignas(16) const char bytes[32] = "0123456789abcdef\x01\x02\x7f ~";
    CTestReport report;
    EdReportHexBytes(report.Get(), 0, 64);
    EdReportHexDwords(report.Get(), 0, 64);
    EdReportRegisterMemory(report.Get(), "eax", 8);
    // Not even a heading or a line end may be left behind for an address that cannot be read.
    EXPECT_EQ(report->length, 0u);
    EdReportHexBytes(report.Get(), reinterpret_cast<uintptr_t>(bytes), 32);
    std::string text = report.Text();
    EXPECT_NE(text.find("  30313233 34353637 38396162 63646566 0123456789abcdef\r\n"), std::string::npos) << text;
    // In the text column a blank and ~ stand for themselves, while 0x7f and the control bytes
    // become dots.
    EXPECT_NE(text.find("  01027f20 7e000000 00000000 00000000 ... ~...........\r\n"), std::string::npos) << text;

    CTestReport dwords;
    EdReportHexDwords(dwords.Get(), reinterpret_cast<uintptr_t>(bytes), 16);
    // The same memory as above, read as little-endian numbers: bytes 30 31 32 33 show as 33323130.
    // The text column keeps memory order.
    EXPECT_NE(dwords.Text().find("  33323130 37363534 62613938 66656463 0123456789abcdef\r\n"), std::string::npos)
        << dwords.Text();

    // Register memory: five lines around the value rounded down to four bytes.
    CTestReport registers;
    // The array is aligned to 16, so the value rounds down from bytes + 35 to bytes + 32, and the
    // line marked -32 begins at the array itself.
    EdReportRegisterMemory(registers.Get(), "ebx", reinterpret_cast<uintptr_t>(bytes) + 35);
    text = registers.Text();
    EXPECT_EQ(EdTestCount(text, "\r\n"), 5u) << text;
    EXPECT_EQ(text.rfind("ebx-32 ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nebx +0 "), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nebx+32 "), std::string::npos) << text;
}

TEST(EdReport, ErrorLogsLeaveOutRecentRepeats) {
    LogCapture * capture = LogCaptureOpen(false);
    // The empty line is not reported. The second A has only B between it and the first and is
    // dropped, as is the last E after a single A. The third A comes after B, C, D and E and is
    // shown again.
    for (const char * line : {"", "A", "B", "A", "C", "D", "E", "A", "E"})
        LogPrintA(LOG_LEVEL_ERROR, "%s", line);
    LogPrintW(LOG_LEVEL_INFO, L"caf\u00e9");
    CTestReport report;
    // Reports are written when the heap may be broken: reading the lines takes nothing from it.
    uint64_t allocations = MemDevAllocCount();
    EdReportErrorLogs(report.Get());
    EXPECT_EQ(MemDevAllocCount(), allocations);
    LogCaptureClose(capture);
    EXPECT_EQ(report.Text(), "*--> Error Logs <--*\r\n(2) A\r\n(2) B\r\n(2) C\r\n(2) D\r\n(2) E\r\n(2) A\r\n"
                             "(1) caf\xc3\xa9\r\n\r\n");
}

TEST(EdReport, ErrorLogsKeepTheNewestLinesThatFit) {
    LogCapture * capture = LogCaptureOpen(false);
    for (int i = 0; i < 1000; ++i)
        LogPrintA(LOG_LEVEL_INFO, "line %04d", i);
    // Stored before the logs are written, because the logs have to leave room for it in the 5000
    // characters that remain.
    EdWriteSection("Test Room", std::string(100, 'x').c_str());
    CTestReport report;
    report->length = ED_REPORT_TEXT_SIZE - 5000;
    EdReportErrorLogs(report.Get());
    EdReportExtraSections(report.Get());
    LogCaptureClose(capture);
    std::string text(report->text + ED_REPORT_TEXT_SIZE - 5000, report->length - (ED_REPORT_TEXT_SIZE - 5000));
    EXPECT_NE(text.find("(1) line 0999\r\n\r\n*--> Test Room <--*\r\n" + std::string(100, 'x') + "\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("(1) line 0000"), std::string::npos);
    EXPECT_GT(EdTestCount(text, "(1) line "), 250u);
}

TEST(EdReport, TextsAndSections) {
    EXPECT_STREQ(EdGetText(0), "&Send report to Tallomer");
    EXPECT_STREQ(EdGetText(9), "Sho&w details >>");
    // Valid indexes are 0 to 9. Setting a text beyond them does nothing, and reading one gives an
    // empty string.
    EdSetText(10, "ignored");
    EdSetText(99, "ignored");
    EXPECT_STREQ(EdGetText(10), "");
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_STRNE(EdGetText(i), "ignored") << i;
    // Kept as a copy and put back below, since the changed text would otherwise stay for tests
    // that run later.
    std::string old = EdGetText(8);
    EdSetText(8, "Abbrechen:%u");
    EXPECT_STREQ(EdGetText(8), "Abbrechen:%u");
    EdSetText(8, old.c_str());

    CTestReport report;
    size_t before = EdExtraSectionsSize();
    EdWriteSection("Game Context", "map 12\nstate 3");
    EdReportExtraSections(report.Get());
    std::string text = report.Text();
    // The size grows by exactly what the section adds to the report, heading and line ends
    // included. Sections left by earlier tests are covered by the size taken before.
    EXPECT_EQ(EdExtraSectionsSize(), before + text.size() - text.find("*--> Game Context"));
    EXPECT_NE(text.find("*--> Game Context <--*\r\nmap 12 state 3\r\n"), std::string::npos) << text;
}
