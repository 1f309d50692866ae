/*
 * Builds event logs in memory, writes them to a file and plays them back, checking which event
 * types come out and which errors are logged. Play runs a log to the end of its context, while
 * Refusal covers logs that EvtFileCreate turns down before a context exists. TickLog makes the
 * input and Expected the matching output, so the two must change together. Errors reach the tests
 * through g_log, which a log handler fills while a test runs.
 */
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "EvtTestLog.h"
#include "EvtTestSupport.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"
#include "Support/TestText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class EvtFileTest : public CEvtTest {
protected:
    void SetUp() override {
        CEvtTest::SetUp();
        g_log.clear();
        LogAddHandler(CollectLog);
    }
    void TearDown() override {
        LogRemoveHandler(CollectLog);
        EvtRecSetStartSecret(0, 0);
        CEvtTest::TearDown();
    }

    // Keeps error lines alone, so a test can compare g_log with an exact list. The handler is a
    // plain function without a user pointer, which is why g_log is static.
    static void CollectLog(uint32_t level, const wchar_t text[]) {
        if (level == LOG_LEVEL_ERROR)
            g_log.push_back(text);
    }

    // Plays a log to its end; returns the types raised.
    std::vector<uint32_t> Play(const std::vector<uint8_t> & log) {
        // A previous playback's end requested the program's end: start afresh.
        EvtTestResetQuit();
        // The raised events pile up across playbacks, and a test may call Play more than once.
        TestRaisedEvents().clear();
        CTestLogFile file(L"play.log");
        file.Write(log);
        EvtContext * context = EvtContextCreate(EVT_CTX_PLAYBACK_KIND, nullptr, 0, 0, OnStart, 0, nullptr,
                                                EvtFileCreate(file.Path()), nullptr, nullptr);
        uint32_t now = context->lastTickMs;
        // TestTick returns zero once the context has ended, which is what stops the loop.
        for (int ticks = 0; TestTick(context, ++now); ++ticks)
            EXPECT_LT(ticks, 1000);
        return TestRaisedTypes();
    }

    // The one error line of a log that cannot be played, and no playback source for it.
    std::string Refusal(const std::vector<uint8_t> * log) {
        CTestLogFile file(L"refused.log");
        // With a null log nothing is written, which gives the case of a file that cannot be
        // opened.
        if (log)
            file.Write(*log);
        g_log.clear();
        const CEvtPlayback * source = EvtFileCreate(file.Path());
        EXPECT_EQ(source, nullptr);
        delete source;
        EXPECT_EQ(g_log.size(), 1u);
        return g_log.empty() ? std::string() : TestNarrow(g_log.back());
    }

    static void OnStart(const EvtDispatch *, const void *) {}

    static std::vector<std::wstring> g_log;
};

std::vector<std::wstring> EvtFileTest::g_log;

// A log of ticks: start, then per tick a clock step, a key, a frame and a frame result.
std::vector<uint8_t> TickLog(uint32_t ticks) {
    std::vector<uint8_t> log = TestLogHeader();
    TestLogAppend(log, EVT_START | EVT_REC_LIVE, EvtStartHeader{1, 100, 0});
    for (uint32_t i = 0; i < ticks; ++i) {
        TestLogAppend(log, EVT_CLOCK_STEP | EVT_REC_LIVE, uint32_t(16));
        // Each tick presses a different key: 0x41, then 0x42 and so on.
        TestLogAppend(log, EVT_KEY_DOWN | EVT_REC_LIVE, EvtKeyPayload{0x41 + i, 0, 0});
        TestLogAppend(log, EVT_FRAME | EVT_REC_LIVE, uint32_t(16));
        TestLogAppend(log, EVT_FRAME_RESULT | EVT_REC_LIVE, uint64_t(0));
    }
    return log;
}

// The types one pass of TickLog's loop raises, in the same order and without the EVT_REC_LIVE bit
// that is set in the log.
const std::vector<uint32_t> TICK = {EVT_CLOCK_STEP, EVT_KEY_DOWN, EVT_FRAME, EVT_FRAME_RESULT};

std::vector<uint32_t> Expected(uint32_t ticks) {
    std::vector<uint32_t> types{EVT_START};
    for (uint32_t i = 0; i < ticks; ++i)
        types.insert(types.end(), TICK.begin(), TICK.end());
    // The quit is not in the log; the end of the playback raises it. Expected(2) is thus 1 + 2 * 4
    // + 1 = 10 types.
    types.push_back(EVT_QUIT);
    return types;
}

} // namespace

TEST_F(EvtFileTest, HeaderOnlyLogPlaysNothing) {
    EXPECT_EQ(Play(TestLogHeader()), (std::vector<uint32_t>{EVT_QUIT}));
    EXPECT_EQ(Play(TickLog(3)), Expected(3));
    EXPECT_TRUE(g_log.empty());
}

TEST_F(EvtFileTest, UnreadableBadOrForeignLogsAreRefusedWithTheReason) {
    // Finding the prefix at position 0 means the message starts with it; the rest holds the path,
    // which varies.
    EXPECT_EQ(Refusal(nullptr).rfind("Failed to open playback file '", 0), 0u);
    std::vector<uint8_t> log = TickLog(1);
    log[3] = 'E';
    EXPECT_EQ(Refusal(&log).rfind("Invalid playback file '", 0), 0u);
    log.resize(5);
    EXPECT_EQ(Refusal(&log).rfind("Invalid playback file '", 0), 0u);
    log.clear();
    EXPECT_EQ(Refusal(&log).rfind("Invalid playback file '", 0), 0u);
    log = TestLogHeader(AppGetBuild() + 7);
    const std::string text = Refusal(&log);
    EXPECT_NE(text.find("Incorrect build id for playback file '"), std::string::npos) << text;
    EXPECT_NE(text.find("': found " + std::to_string(AppGetBuild() + 7) + ", expected " +
                        std::to_string(AppGetBuild())),
              std::string::npos)
        << text;
}

// Each case puts two good ticks before the damage, so the result must be exactly Expected(2) and
// one error line, whatever follows the bad record.
TEST_F(EvtFileTest, CorruptRecordsEndThePlaybackThere) {
    const std::vector<uint8_t> good = TickLog(2);
    struct Case {
        const char * name;
        std::vector<uint8_t> log;
    };
    std::vector<uint8_t> unknown = good;
    unknown.push_back(0x2A);
    const std::vector<uint8_t> rest = TickLog(2);
    // Skips the second log's header (8 bytes) and start record (19 bytes), so that playable ticks
    // follow the bad byte and would show up if playback went on.
    unknown.insert(unknown.end(), rest.begin() + 8 + 19, rest.end());
    std::vector<uint8_t> truncated = good;
    // A key record cut off after two bytes of its payload.
    truncated.insert(truncated.end(), {EVT_KEY_DOWN, 0x41, 0});
    std::vector<uint8_t> secondStart = good;
    TestLogAppend(secondStart, EVT_START, EvtStartHeader{1, 100, 0});
    secondStart.insert(secondStart.end(), rest.begin() + 8 + 19, rest.end());
    std::vector<uint8_t> badKey = good;
    // The record is complete and of a known type; only its key code is out of range. The frame
    // after it must not be raised.
    TestLogAppend(badKey, EVT_KEY_UP, EvtKeyPayload{500, 0, 0});
    TestLogAppend(badKey, EVT_FRAME, uint32_t(16));
    const Case cases[] = {
        {"unknown type byte", unknown},
        {"truncated record", truncated},
        {"second start", secondStart},
        {"key code beyond the table", badKey},
    };
    for (const Case & c : cases) {
        g_log.clear();
        EXPECT_EQ(Play(c.log), Expected(2)) << c.name;
        EXPECT_EQ(g_log, std::vector<std::wstring>{L"Event log file invalid"}) << c.name;
    }
    // A log whose first replayed record is not the start: nothing of it is played.
    std::vector<uint8_t> noStart = TestLogHeader();
    TestLogAppend(noStart, EVT_CLOCK_STEP, uint32_t(16));
    g_log.clear();
    EXPECT_EQ(Play(noStart), (std::vector<uint32_t>{EVT_QUIT}));
    EXPECT_EQ(g_log, std::vector<std::wstring>{L"Event log file invalid"});
}
