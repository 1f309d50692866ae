#include "Engine/Events/EvtContext.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "EvtTestLog.h"
#include "EvtTestSupport.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct StartPayload {
    uint32_t before;
    char secret[8];
    uint32_t after;
};

// What the handlers saw: every dispatch with its flags and payload, and the frame-mismatch pairs.
struct Seen {
    uint32_t type;
    uint32_t flags;
    std::vector<uint8_t> payload;
};
std::vector<Seen> g_seen;
std::vector<std::vector<uint32_t>> g_mismatches;
uint32_t g_frames;
std::string g_secretSeen;

void Note(const EvtDispatch * event, const void * data) {
    const auto * bytes = static_cast<const uint8_t *>(data);
    g_seen.push_back({event->type, event->flags, std::vector<uint8_t>(bytes, bytes + event->size)});
}

void OnFrame(const EvtDispatch * event, const void *) {
    // A result that depends on what was seen: a playback that diverges shows up as a mismatch.
    event->result->pair[0] = ++g_frames;
    event->result->pair[1] = uint32_t(g_seen.size());
}

void OnMismatch(const EvtDispatch *, const void * data) {
    const auto * words = static_cast<const uint32_t *>(data);
    g_mismatches.emplace_back(words, words + 4);
}

void OnStart(const EvtDispatch * event, const void * data) {
    StartPayload payload;
    ASSERT_EQ(event->size, sizeof(EvtStartHeader) + sizeof(payload));
    std::memcpy(&payload, static_cast<const uint8_t *>(data) + sizeof(EvtStartHeader), sizeof(payload));
    g_secretSeen.assign(payload.secret, sizeof(payload.secret));
    for (uint32_t type = 0; type <= EVT_REGISTER_MAX_TYPE; ++type)
        if (type != EVT_START && type != EVT_FRAME_MISMATCH)
            EvtRegisterHandler(type, Note, 0);
    EvtRegisterHandler(EVT_FRAME, OnFrame, -1);
    EvtRegisterHandler(EVT_FRAME_MISMATCH, OnMismatch, 0);
}

void PostMsg(uint32_t kind, int32_t x, int32_t y, uint32_t value, uint32_t flags = 0) {
    auto * block = static_cast<OsInputMsg *>(ALLOC(sizeof(OsInputMsg), 0));
    *block = {kind, x, y, value, flags, nullptr};
    const OsInputEvent record{nullptr, OS_INPUT_APP_WHOLE_MSG, 0, 0, block};
    OsInputPostEvent(&record);
}

void PostCandidates() {
    const uint32_t header[8] = {1, 1, 0, 0, 0, 9, 1, 4};
    auto * block = static_cast<uint8_t *>(ALLOC(sizeof(header) + 4, 0));
    std::memcpy(block, header, sizeof(header));
    std::memcpy(block + sizeof(header), "z\0\0\0", 4);
    const OsInputEvent record{nullptr, OS_INPUT_APP_CAND_OPENED, 0, 0, block};
    OsInputPostEvent(&record);
}

class EvtRecordPlayTest : public CEvtTest {
protected:
    void SetUp() override {
        CEvtTest::SetUp();
        g_seen.clear();
        g_mismatches.clear();
        g_frames = 0;
        g_secretSeen.clear();
    }
    void TearDown() override {
        EvtRecSetStartSecret(0, 0);
        CEvtTest::TearDown();
    }

    // A live run with input, messages and a signal, recorded to file; returns the trace.
    std::vector<TestRaised> Record(const CTestLogFile & file, CEvtRecSink * stream = nullptr) {
        EvtRecSetStartSecret(offsetof(StartPayload, secret), sizeof(StartPayload::secret));
        const StartPayload payload{7, {'h', 'u', 'n', 't', 'e', 'r', '2', 0}, 9};
        EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, OnStart, sizeof(payload),
                                                &payload, nullptr, stream, file.Path());
        uint32_t now = context->lastTickMs;
        TestTick(context, ++now);
        EXPECT_EQ(g_secretSeen, std::string("hunter2", 8));
        PostMsg(OS_INPUT_WINDOW_SIZE, 640, 480, 0);
        PostMsg(OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_SHIFT);
        PostMsg(OS_INPUT_KEY_DOWN, 0, 0, 0x41);
        PostMsg(OS_INPUT_KEY_DOWN, 0, 0, 0x41, OS_INPUT_FLAG_REPEAT);
        PostMsg(OS_INPUT_CHAR, 0, 0, 'A');
        TestTick(context, now += 16);
        PostMsg(OS_INPUT_MOUSE_MOVE, 320, 240, 0);
        PostMsg(OS_INPUT_MOUSE_DOWN, 320, 240, 0);
        PostMsg(OS_INPUT_MOUSE_UP, 321, 240, 0);
        PostMsg(OS_INPUT_WHEEL, 321, 240, 120);
        PostCandidates();
        PostMsg(OS_INPUT_WINDOW_ACTIVATION, 0, 0, 0);
        const char text[] = "message";
        EvtPost(context, 0, 77, sizeof(text), text);
        TestTick(context, now += 17);
        EvtSignalId(5, context);
        TestTick(context, now += 16);
        TestTick(context, now += 16);
        TestInContext(context, [] { EvtEndCurrentContext(); });
        EXPECT_EQ(TestTick(context, now += 16), 0);
        return TestRaisedEvents();
    }

    // Plays a log back; the test signals id 5 once the playback waits for it.
    std::vector<TestRaised> Play(const CTestLogFile & file) {
        // The recorded run's end requested the program's end: start afresh.
        EvtTestResetQuit();
        TestRaisedEvents().clear();
        EvtContext * context = EvtContextCreate(EVT_CTX_PLAYBACK_KIND, nullptr, 0, 0, OnStart, 0, nullptr,
                                                EvtFileCreate(file.Path()), nullptr, nullptr);
        uint32_t now = context->lastTickMs;
        size_t stalled = 0;
        bool signalled = false;
        while (TestTick(context, ++now)) {
            const size_t count = TestRaisedEvents().size();
            stalled = count == m_lastCount ? stalled + 1 : 0;
            m_lastCount = count;
            if (stalled == 3 && !signalled) {
                // Waiting: everything before the recorded signal was raised, nothing after it.
                EXPECT_EQ(TestRaisedEvents().back().type, uint32_t(EVT_CLOCK_STEP));
                EvtSignalId(5, context);
                signalled = true;
            }
            EXPECT_LT(stalled, 4u);
        }
        EXPECT_TRUE(signalled);
        return TestRaisedEvents();
    }

    size_t m_lastCount = 0;
};

std::vector<uint32_t> Types(const std::vector<TestRaised> & raised) {
    std::vector<uint32_t> types;
    for (const TestRaised & r : raised)
        types.push_back(r.type);
    return types;
}

// Keeps what a stream recorder sends; the sink itself dies with its context.
class CCopySink : public CEvtRecSink {
public:
    CCopySink(std::vector<uint8_t> * out, EvtContext ** context) : m_out(out), m_context(context) {}
    void Attach(EvtContext * context) override { *m_context = context; }
    void Write(uint32_t size, const void * data) override {
        const auto * bytes = static_cast<const uint8_t *>(data);
        m_out->insert(m_out->end(), bytes, bytes + size);
    }

private:
    std::vector<uint8_t> * m_out;
    EvtContext ** m_context;
};

std::vector<std::wstring> g_errors;
void CollectErrors(uint32_t level, const wchar_t text[]) {
    if (level == LOG_LEVEL_ERROR)
        g_errors.push_back(text);
}

} // namespace

TEST_F(EvtRecordPlayTest, PlaybackRaisesTheRecordedRunAgain) {
    CTestLogFile file(L"roundtrip.log");
    const std::vector<TestRaised> live = Record(file);
    const std::vector<Seen> liveSeen = g_seen;
    ASSERT_TRUE(file.Exists());

    // The file holds every raised event, in order, with the live mark; the secret is blank.
    const std::vector<uint8_t> log = file.Read();
    const uint8_t * cursor = log.data();
    uint32_t build = 0;
    ASSERT_TRUE(EvtRecCheckHeader(&cursor, log.data() + log.size(), &build));
    std::vector<EvtRecord> records;
    EvtRecord record;
    while (EvtRecRead(&cursor, log.data() + log.size(), &record) == EvtRecResult::RECORD)
        records.push_back(record);
    EXPECT_EQ(cursor, log.data() + log.size());
    ASSERT_EQ(records.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(records[i].type, live[i].type) << i;
        EXPECT_TRUE(records[i].live) << i;
        ASSERT_EQ(records[i].size, live[i].payload.size()) << i;
        if (i) {
            EXPECT_EQ(std::memcmp(records[i].payload, live[i].payload.data(), records[i].size), 0) << i;
        }
    }
    StartPayload recordedStart;
    std::memcpy(&recordedStart, static_cast<const uint8_t *>(records[0].payload) + sizeof(EvtStartHeader),
                sizeof(recordedStart));
    EXPECT_EQ(std::string(recordedStart.secret, 8), std::string(8, '\0'));
    EXPECT_EQ(recordedStart.before, 7u);
    EXPECT_EQ(recordedStart.after, 9u);
    const std::vector<uint32_t> types = Types(live);
    for (uint32_t type : {EVT_KEY_DOWN, EVT_CHAR, EVT_MOUSE_WHEEL, EVT_IME_CAND_OPENED, EVT_APP_MESSAGE,
                          EVT_SIGNAL, EVT_WINDOW_SIZE})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;

    // Playback: the same events with the same payloads reach the same handlers, as played back.
    g_seen.clear();
    g_frames = 0;
    const std::vector<TestRaised> played = Play(file);
    ASSERT_EQ(Types(played), types);
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_EQ(played[i].payload, live[i].payload) << i;
    EXPECT_EQ(g_secretSeen, std::string(8, '\0'));
    ASSERT_EQ(g_seen.size(), liveSeen.size());
    for (size_t i = 0; i < g_seen.size(); ++i) {
        EXPECT_EQ(g_seen[i].type, liveSeen[i].type) << i;
        EXPECT_EQ(g_seen[i].payload, liveSeen[i].payload) << i;
        if (g_seen[i].type != EVT_QUIT) {
            EXPECT_EQ(g_seen[i].flags, uint32_t(EVT_DISPATCH_PLAYED_BACK | EVT_DISPATCH_LIVE)) << i;
        }
    }
    EXPECT_TRUE(g_mismatches.empty());
}

TEST_F(EvtRecordPlayTest, ADifferentFrameResultIsReportedOnce) {
    CTestLogFile file(L"mismatch.log");
    Record(file);
    std::vector<uint8_t> log = file.Read();
    // The second frame result of the log: {2, n} becomes {2, n + 100}.
    const uint8_t * cursor = log.data() + sizeof(EvtLogHeader);
    EvtRecord record;
    int results = 0;
    while (EvtRecRead(&cursor, log.data() + log.size(), &record) == EvtRecResult::RECORD)
        if (record.type == EVT_FRAME_RESULT && ++results == 2)
            break;
    ASSERT_EQ(results, 2);
    uint32_t pair[2];
    std::memcpy(pair, record.payload, sizeof(pair));
    const uint32_t expected[4] = {pair[0], pair[1] + 100, pair[0], pair[1]};
    pair[1] += 100;
    std::memcpy(log.data() + (static_cast<const uint8_t *>(record.payload) - log.data()), pair, sizeof(pair));
    file.Write(log);
    g_seen.clear();
    g_frames = 0;
    Play(file);
    ASSERT_EQ(g_mismatches.size(), 1u);
    EXPECT_EQ(g_mismatches[0], std::vector<uint32_t>(expected, expected + 4));
}

TEST_F(EvtRecordPlayTest, StreamRecorderSendsWhatTheFileHolds) {
    CTestLogFile file(L"streamed.log");
    std::vector<uint8_t> stream;
    EvtContext * attached = nullptr;
    Record(file, new CCopySink(&stream, &attached));
    EXPECT_NE(attached, nullptr);
    EXPECT_EQ(stream, file.Read());
}

TEST_F(EvtRecordPlayTest, RecordingPastTheLimitStopsOnceAndSavesNothing) {
    CTestLogFile file(L"limit.log");
    g_errors.clear();
    LogAddHandler(CollectErrors);
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, Note, 0, nullptr, nullptr,
                                            nullptr, file.Path());
    uint32_t now = context->lastTickMs;
    TestTick(context, ++now);
    std::vector<uint8_t> big(60000, 1);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(EvtPost(context, 0, 1, uint32_t(big.size()), big.data()), 1);
        TestTick(context, ++now);
    }
    TestInContext(context, [] { EvtEndCurrentContext(); });
    EXPECT_EQ(TestTick(context, ++now), 0);
    LogRemoveHandler(CollectErrors);
    EXPECT_FALSE(file.Exists());
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].rfind(L"Event log recording stopped", 0), 0u) << g_errors[0];
}
