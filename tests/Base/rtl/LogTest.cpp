/*
 * Checks the two ways out of the log: handlers, which receive a line as it is printed, and
 * captures, which store lines to be read later. Tests that look at dispatched lines hold a
 * CCollector, which gathers them in g_seen and undoes the handler and clock settings when the test
 * ends. Captures are closed within the test that opened them, because the log is shared by the
 * whole process and one left open would upset the allocation test.
 */
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Support/TestAssert.h"

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<uint32_t, std::wstring>> g_seen;

void Collect(uint32_t level, const wchar_t text[]) {
    g_seen.emplace_back(level, text);
}

// Collects every dispatched line for the life of the object.
class CCollector {
public:
    CCollector() {
        g_seen.clear();
        LogAddHandler(Collect);
    }
    ~CCollector() {
        LogRemoveHandler(Collect);
        LogSetTestTime(false, 0);
    }
};

// The end of a capture is a null text with LOG_LEVEL_NONE. That level differs from the starting 0,
// so the check after the loop shows that the last call set it.
std::vector<std::pair<uint32_t, std::wstring>> ReadAll(LogCapture * capture) {
    std::vector<std::pair<uint32_t, std::wstring>> lines;
    uint32_t level = 0;
    while (const wchar_t * text = LogCaptureNext(capture, &level))
        lines.emplace_back(level, text);
    EXPECT_EQ(level, LOG_LEVEL_NONE);
    return lines;
}

} // namespace

TEST(Log, ErrorOnceWithinTenSeconds) {
    CCollector collector;
    static const char file[] = "LogTest.cpp";
    // The same report at 0, 5,000 and 9,999 ms prints once; at 10,000 ms again.
    const struct { uint32_t ms; size_t printed; } steps[] = {
        {1000000, 1}, {1005000, 1}, {1009999, 1}, {1010000, 2}, {1015000, 2},
    };
    // The ten seconds run from the last printed report, not the last suppressed one: 1,010,000 is
    // 1 ms after a suppressed call and still prints, while 1,015,000 is 5,000 ms after that print
    // and does not.
    for (const auto & step : steps) {
        LogSetTestTime(true, step.ms);
        LogErrorOnceW(LOG_LEVEL_ERROR, file, 10, L"disk %d full", 3);
        EXPECT_EQ(g_seen.size(), step.printed) << step.ms;
    }
    ASSERT_EQ(g_seen.size(), 2u);
    // The call passes LOG_LEVEL_ERROR, yet the handler receives the line as LOG_LEVEL_INFO.
    EXPECT_EQ(g_seen[0].first, LOG_LEVEL_INFO);
    EXPECT_EQ(g_seen[0].second, L"disk 3 full");
    // Another line, another file pointer or another text is a report of its own.
    static const char otherFile[] = "LogTest.cpp";
    LogErrorOnceW(LOG_LEVEL_ERROR, file, 11, L"disk %d full", 3);
    LogErrorOnceW(LOG_LEVEL_ERROR, otherFile, 10, L"disk %d full", 3);
    LogErrorOnceW(LOG_LEVEL_ERROR, file, 10, L"disk %d full", 4);
    EXPECT_EQ(g_seen.size(), 5u);
    // The clock wraps between two reports: still measured as 4 ms apart.
    LogSetTestTime(true, 0xfffffffe);
    LogErrorOnceW(LOG_LEVEL_ERROR, file, 20, L"wrap");
    // In 32-bit unsigned arithmetic 2 - 0xfffffffe is 4, so this report is suppressed and the
    // count stays at 6.
    LogSetTestTime(true, 2);
    LogErrorOnceW(LOG_LEVEL_ERROR, file, 20, L"wrap");
    EXPECT_EQ(g_seen.size(), 6u);
}

TEST(Log, ErrorOnceKeepsPerCentSigns) {
    CCollector collector;
    LogSetTestTime(true, 500);
    // The per cent signs in the argument have to come out as text; formatting the finished line a
    // second time would look for arguments that are not there.
    LogErrorOnceA(LOG_LEVEL_INFO, __FILE__, __LINE__, "%s at 100%%", "%s %d %n");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].second, L"%s %d %n at 100%");
}

TEST(Log, PrintFormatsAndCuts) {
    CCollector collector;
    LogPrintA(LOG_LEVEL_ERROR, "%s (%u)", "CreateFile", 5u);
    LogPrintW(0, L"%ls=%d", L"count", -7);
    // Longer than a line may be, so both variants have to cut it to LOG_TEXT_CHARS - 1 characters,
    // which leaves room for the terminator.
    std::string longText(3000, 'a');
    LogPrintA(LOG_LEVEL_MAX, "%s", longText.c_str());
    LogPrintW(LOG_LEVEL_MAX, L"%hs", longText.c_str());
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0], std::make_pair(uint32_t(LOG_LEVEL_ERROR), std::wstring(L"CreateFile (5)")));
    EXPECT_EQ(g_seen[1], std::make_pair(uint32_t(0), std::wstring(L"count=-7")));
    EXPECT_EQ(g_seen[2].second, std::wstring(LOG_TEXT_CHARS - 1, L'a'));
    EXPECT_EQ(g_seen[3].second, std::wstring(LOG_TEXT_CHARS - 1, L'a'));
}

TEST(Log, BadArgumentsAssert) {
    // LOG_LEVEL_NONE marks the end of a capture, so no line may carry it.
    EXPECT_ASSERTS(LogPrintA(LOG_LEVEL_NONE, "x"));
    EXPECT_ASSERTS(LogPrintA(LOG_LEVEL_INFO, nullptr));
    EXPECT_ASSERTS(LogPrintW(LOG_LEVEL_NONE, L"x"));
    EXPECT_ASSERTS(LogErrorOnceW(LOG_LEVEL_NONE, __FILE__, __LINE__, L"x"));
    EXPECT_ASSERTS(LogAddHandler(nullptr));
    EXPECT_ASSERTS(LogCaptureClose(nullptr));
    uint32_t level;
    EXPECT_ASSERTS(LogCaptureNext(nullptr, &level));
}

TEST(Log, AtMostFourHandlers) {
    static int calls[5];
    const LogHandler handlers[5] = {
        [](uint32_t, const wchar_t[]) { ++calls[0]; }, [](uint32_t, const wchar_t[]) { ++calls[1]; },
        [](uint32_t, const wchar_t[]) { ++calls[2]; }, [](uint32_t, const wchar_t[]) { ++calls[3]; },
        [](uint32_t, const wchar_t[]) { ++calls[4]; },
    };
    // The fifth handler is dropped without an assertion, so "one" reaches handlers 0 to 3.
    // Removing handler 1 frees a place for handler 4, and "two" reaches 0, 2, 3 and 4.
    for (LogHandler handler : handlers)
        LogAddHandler(handler);
    LogPrintA(LOG_LEVEL_INFO, "one");
    LogRemoveHandler(handlers[1]);
    LogAddHandler(handlers[4]);
    LogPrintA(LOG_LEVEL_INFO, "two");
    for (LogHandler handler : handlers)
        LogRemoveHandler(handler);
    LogPrintA(LOG_LEVEL_INFO, "three");
    EXPECT_EQ(calls[0], 2);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[3], 2);
    EXPECT_EQ(calls[4], 1);
}

TEST(Log, CaptureReadsOldestFirstWithLevels) {
    LogPrintA(LOG_LEVEL_INFO, "before any capture");
    LogCapture * longLived = LogCaptureOpen(false);
    LogCapture * second = LogCaptureOpen(false);
    LogPrintA(LOG_LEVEL_INFO, "first");
    LogPrintW(LOG_LEVEL_ERROR, L"second");
    LogPrintA(0, "third");
    // With true the reader also gets lines stored before it was opened; they were kept because the
    // other two captures were already open.
    LogCapture * reader = LogCaptureOpen(true);
    const std::vector<std::pair<uint32_t, std::wstring>> expected = {
        {LOG_LEVEL_INFO, L"first"}, {LOG_LEVEL_ERROR, L"second"}, {0, L"third"}};
    EXPECT_EQ(ReadAll(reader), expected);
    // At its end the reader sits at the back and sees only later lines.
    LogPrintA(LOG_LEVEL_INFO, "fourth");
    uint32_t level = 0;
    const wchar_t * text = LogCaptureNext(reader, &level);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, L"fourth");
    LogCaptureClose(reader);
    // Two open captures did not store any line twice.
    auto all = ReadAll(second);
    EXPECT_EQ(all.size(), 4u);
    LogCaptureClose(second);
    LogCaptureClose(longLived);
}

TEST(Log, NoAllocationWithoutCapture) {
    uint64_t before = MemDevAllocCount();
    for (int i = 0; i < 100; ++i) {
        LogPrintA(LOG_LEVEL_ERROR, "line %d", i);
        LogPrintW(LOG_LEVEL_INFO, L"line %d", i);
    }
    EXPECT_EQ(MemDevAllocCount(), before);
    LogCapture * capture = LogCaptureOpen(false);
    before = MemDevAllocCount();
    LogPrintA(LOG_LEVEL_ERROR, "kept");
    EXPECT_EQ(MemDevAllocCount(), before + 1);
    LogCaptureClose(capture);
}

TEST(Log, LongLivedCaptureKeepsNewestWithinBudget) {
    LogCapture * capture = LogCaptureOpen(false);
    LogPrintA(LOG_LEVEL_INFO, "line 0");
    uint32_t level = 0;
    const wchar_t * handedOut = LogCaptureNext(capture, &level);
    ASSERT_NE(handedOut, nullptr);
    // Twice the budget in 1 KiB lines.
    std::string pad(500, '.');
    const int count = int(2 * LOG_CAPTURE_BUDGET / 1024);
    for (int i = 1; i <= count; ++i)
        LogPrintA(LOG_LEVEL_INFO, "line %d %s", i, pad.c_str());
    // The line handed out last is still valid.
    EXPECT_STREQ(handedOut, L"line 0");
    auto lines = ReadAll(capture);
    ASSERT_FALSE(lines.empty());
    // The newest line has the longest number, so using its length for the others can only
    // overstate the size of the text.
    size_t kept = lines.size() * (lines.back().second.size() + 1) * sizeof(wchar_t);
    EXPECT_LE(kept, LOG_CAPTURE_BUDGET);
    EXPECT_GT(kept, LOG_CAPTURE_BUDGET * 9 / 10);
    std::wstring last = L"line " + std::to_wstring(count) + L" ";
    EXPECT_EQ(lines.back().second.substr(0, last.size()), last);
    int first = std::stoi(lines.front().second.substr(5));
    // The numbers must run on without a gap: if 1,000 lines are kept and the first is 1,001, the
    // last is 2,000, so only the oldest were dropped.
    EXPECT_EQ(first + int(lines.size()) - 1, count);
    LogCaptureClose(capture);
}
