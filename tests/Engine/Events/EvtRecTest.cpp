#include "Engine/Events/EvtContext.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "EvtTestLog.h"
#include "Os/OsFileSave.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string & text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Every record of a log after its header; stops at the first that is not complete and valid.
std::vector<EvtRecord> ReadRecords(const std::vector<uint8_t> & log, EvtRecResult * last = nullptr) {
    std::vector<EvtRecord> records;
    const uint8_t * cursor = log.data() + sizeof(EvtLogHeader);
    EvtRecord record;
    EvtRecResult result;
    while ((result = EvtRecRead(&cursor, log.data() + log.size(), &record)) == EvtRecResult::RECORD)
        records.push_back(record);
    if (last)
        *last = result;
    return records;
}

class CSink : public CEvtRecSink {
public:
    void Attach(EvtContext * context) override { attached = context; }
    void Write(uint32_t size, const void * data) override {
        const auto * bytes = static_cast<const uint8_t *>(data);
        stream.insert(stream.end(), bytes, bytes + size);
        writes.push_back(size);
    }
    EvtContext * attached = nullptr;
    std::vector<uint8_t> stream;
    std::vector<uint32_t> writes;
};

std::vector<std::wstring> g_log;
void CollectLog(uint32_t, const wchar_t text[]) {
    g_log.push_back(text);
}

} // namespace

TEST(EvtRecWriter, RecordsTakeTheirTypeByteLengthAndPayload) {
    CTestLogFile file(L"writer.log");
    CEvtRecWriter writer(EVT_REC_LIMIT);
    const EvtKeyPayload key{0x41, 0x4000, 4};
    ASSERT_TRUE(writer.Write(EVT_KEY_DOWN, sizeof(key), &key, false));
    EXPECT_EQ(writer.BytesHeld(), 13u);
    std::vector<uint8_t> message(20, 0);
    const EvtAppMessage header{9, 0, 8};
    std::memcpy(message.data(), &header, sizeof(header));
    ASSERT_TRUE(writer.Write(EVT_APP_MESSAGE, 20, message.data(), true));
    EXPECT_EQ(writer.BytesHeld(), 13u + 23u);
    ASSERT_TRUE(writer.Write(EVT_QUIT, 0, nullptr, true));
    EXPECT_ASSERTS(writer.Write(EVT_KEY_DOWN, 8, &key, false));
    EXPECT_ASSERTS(writer.Write(EVT_TYPE_COUNT, 0, nullptr, false));
    ASSERT_TRUE(writer.Save(file.Path()));

    const std::vector<uint8_t> log = file.Read();
    ASSERT_EQ(log.size(), 8u + 13 + 23 + 1);
    std::vector<uint8_t> header8 = TestLogHeader();
    EXPECT_TRUE(std::equal(header8.begin(), header8.end(), log.begin()));
    EXPECT_EQ(Bytes("rtve"), std::vector<uint8_t>(log.begin(), log.begin() + 4));
    EXPECT_EQ(log[8], EVT_KEY_DOWN);
    EXPECT_EQ(log[21], 0xA3);  // type 35 with the live mark
    EXPECT_EQ(log[22], 20);
    EXPECT_EQ(log[23], 0);
    EXPECT_EQ(log[44], 0x86);
    const std::vector<EvtRecord> records = ReadRecords(log);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, uint32_t(EVT_KEY_DOWN));
    EXPECT_FALSE(records[0].live);
    EXPECT_EQ(std::memcmp(records[0].payload, &key, sizeof(key)), 0);
    EXPECT_EQ(records[1].type, uint32_t(EVT_APP_MESSAGE));
    EXPECT_TRUE(records[1].live);
    EXPECT_EQ(records[1].size, 20u);
    EXPECT_EQ(records[2].type, uint32_t(EVT_QUIT));
}

TEST(EvtRecWriter, LimitRefusesARecordAndLeavesTheWriterUnchanged) {
    CEvtRecWriter writer(30);
    const uint32_t step = 16;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writer.Write(EVT_CLOCK_STEP, sizeof(step), &step, true));
    EXPECT_EQ(writer.BytesHeld(), 30u);
    EXPECT_FALSE(writer.Write(EVT_CLOCK_STEP, sizeof(step), &step, true));
    EXPECT_FALSE(writer.Write(EVT_QUIT, 0, nullptr, true));
    EXPECT_EQ(writer.BytesHeld(), 30u);
}

TEST(EvtRecWriter, StreamSendsTheHeaderOnceThenEachBlock) {
    CTestLogFile file(L"stream.log");
    CEvtRecWriter saved(EVT_REC_LIMIT);
    CEvtRecWriter streamed(EVT_REC_LIMIT);
    CSink sink;
    // 700 records of 13 bytes fill more than one 8,192-byte block; a 9,000-byte record gets
    // a block of its own, rounded up to 9,216 bytes.
    std::vector<uint8_t> big(9000, 0);
    const EvtAppMessage header{1, 0, 9000 - 12};
    std::memcpy(big.data(), &header, sizeof(header));
    for (uint32_t i = 0; i < 700; ++i) {
        const EvtKeyPayload key{i % OS_KEY_COUNT, 0, 0};
        ASSERT_TRUE(saved.Write(EVT_KEY_UP, sizeof(key), &key, true));
        ASSERT_TRUE(streamed.Write(EVT_KEY_UP, sizeof(key), &key, true));
        if (i == 650) {
            ASSERT_TRUE(saved.Write(EVT_APP_MESSAGE, 9000, big.data(), false));
            ASSERT_TRUE(streamed.Write(EVT_APP_MESSAGE, 9000, big.data(), false));
        }
        if (i == 300)
            streamed.Stream(&sink);
    }
    streamed.Stream(&sink);
    EXPECT_EQ(streamed.BytesHeld(), 0u);
    streamed.Stream(&sink);  // nothing new: nothing sent
    ASSERT_TRUE(saved.Save(file.Path()));
    EXPECT_EQ(sink.stream, file.Read());
    // Header and the first 301 records; then the recycled block with 350 records, the big
    // record's block (with the 16 records that fit behind it) and a last block.
    EXPECT_EQ(sink.writes, (std::vector<uint32_t>{8, 301 * 13, 350 * 13, 9003 + 16 * 13, 33 * 13}));
}

TEST(EvtRecWriter, FailedSavesLeaveNoFile) {
    CTestLogFile file(L"failed.log");
    CEvtRecWriter writer(EVT_REC_LIMIT);
    const uint32_t step = 16;
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(writer.Write(EVT_CLOCK_STEP, sizeof(step), &step, true));
    // The header is written, then a block write fails.
    OsDevFailNextSaveAfter(100);
    EXPECT_FALSE(writer.Save(file.Path()));
    EXPECT_FALSE(file.Exists());
    // An existing file is replaced, even by a failed save: no stale log is left.
    file.Write({1, 2, 3});
    OsDevFailNextSaveAfter(4);
    EXPECT_FALSE(writer.Save(file.Path()));
    EXPECT_FALSE(file.Exists());
    // The folder does not exist: the open fails.
    CTestLogFile missing(L"no_such_folder\\x.log");
    EXPECT_FALSE(writer.Save(missing.Path()));
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(writer.Save(file.Path()));
    EXPECT_EQ(file.Read().size(), 8u + 2000 * 5);
}

TEST(EvtRecRead, RecordsAreCheckedAgainstTheirTypes) {
    struct Case {
        const char * name;
        std::vector<uint8_t> bytes;
        EvtRecResult result;
    };
    auto start = [](uint32_t declared, uint32_t actual, uint64_t fileTime = 1) {
        std::vector<uint8_t> bytes{EVT_START, uint8_t(16 + actual), 0};
        const EvtStartHeader header{fileTime, 5, declared};
        const auto * p = reinterpret_cast<const uint8_t *>(&header);
        bytes.insert(bytes.end(), p, p + sizeof(header));
        bytes.resize(bytes.size() + actual, 0x55);
        return bytes;
    };
    auto words = [](uint8_t type, std::vector<uint32_t> values) {
        std::vector<uint8_t> bytes{type};
        const int32_t size = EvtTypeSize(type & 0x7F);
        if (size == EVT_SIZE_VARIABLE) {
            bytes.push_back(uint8_t(values.size() * 4));
            bytes.push_back(0);
        }
        const auto * p = reinterpret_cast<const uint8_t *>(values.data());
        bytes.insert(bytes.end(), p, p + values.size() * 4);
        return bytes;
    };
    std::vector<uint32_t> candidates(8, 0);
    candidates[7] = 4;
    candidates.push_back(0x41);
    std::vector<uint32_t> composition(9, 0);
    composition[7] = 4;
    composition[8] = 12;
    composition.resize(9 + 4, 7);
    std::vector<uint8_t> startCut = start(4, 4);
    startCut.pop_back();
    const Case cases[] = {
        {"empty", {}, EvtRecResult::INCOMPLETE},
        {"type 42", {42}, EvtRecResult::INVALID},
        {"type 127 live", {0xFF}, EvtRecResult::INVALID},
        {"quit", {EVT_QUIT}, EvtRecResult::RECORD},
        {"key cut short", {EVT_KEY_DOWN, 1, 0, 0}, EvtRecResult::INCOMPLETE},
        {"variable without its length", {EVT_APP_MESSAGE, 12}, EvtRecResult::INCOMPLETE},
        {"start", start(4, 4), EvtRecResult::RECORD},
        {"start shorter than its header", {EVT_START, 2, 0, 1, 2}, EvtRecResult::INVALID},
        {"start size disagrees", start(5, 4), EvtRecResult::INVALID},
        {"start without file time", start(4, 4, 0), EvtRecResult::INVALID},
        {"start cut short", startCut, EvtRecResult::INCOMPLETE},
        {"message", words(EVT_APP_MESSAGE, {3, 0, 4, 9}), EvtRecResult::RECORD},
        {"message size disagrees", words(EVT_APP_MESSAGE, {3, 0, 8, 9}), EvtRecResult::INVALID},
        {"message shorter than its header", words(EVT_APP_MESSAGE, {3, 0}), EvtRecResult::INVALID},
        {"candidates", words(EVT_IME_CAND_OPENED, candidates), EvtRecResult::RECORD},
        {"candidates without data", words(EVT_IME_CAND_CHANGED, std::vector<uint32_t>(candidates.begin(), candidates.end() - 1)), EvtRecResult::INVALID},
        {"reading", words(EVT_IME_READING, {1, 1, 0, 4, 0x41}), EvtRecResult::RECORD},
        {"reading header cut", words(EVT_IME_READING, {1, 1}), EvtRecResult::INVALID},
        {"composition", words(EVT_IME_COMPOSITION, composition), EvtRecResult::RECORD},
        {"composition lengths disagree", words(EVT_IME_COMPOSITION, std::vector<uint32_t>(composition.begin(), composition.end() - 1)), EvtRecResult::INVALID},
        {"clock step", words(EVT_CLOCK_STEP, {600000}), EvtRecResult::RECORD},
        {"clock step too long", words(EVT_CLOCK_STEP, {600001}), EvtRecResult::INVALID},
        {"frame too long", words(EVT_FRAME, {0xFFFFFFFF}), EvtRecResult::INVALID},
        {"key", words(EVT_KEY_UP, {116, 0, 0}), EvtRecResult::RECORD},
        {"key code beyond the table", words(EVT_KEY_UP, {117, 0, 0}), EvtRecResult::INVALID},
        {"button 4", words(EVT_MOUSE_DOWN, {4, 0, 0, 0, 0, 0}), EvtRecResult::RECORD},
        {"button 5", words(EVT_MOUSE_UP, {5, 0, 0, 0, 0, 0}), EvtRecResult::INVALID},
        {"wheel delta", words(EVT_MOUSE_WHEEL, {uint32_t(-120), 0, 0, 0, 0, 0}), EvtRecResult::RECORD},
    };
    g_log.clear();
    LogAddHandler(CollectLog);
    size_t invalid = 0;
    for (const Case & c : cases) {
        const uint8_t * cursor = c.bytes.data();
        EvtRecord record{};
        EXPECT_EQ(EvtRecRead(&cursor, c.bytes.data() + c.bytes.size(), &record), c.result) << c.name;
        if (c.result == EvtRecResult::RECORD) {
            EXPECT_EQ(cursor, c.bytes.data() + c.bytes.size()) << c.name;
            EXPECT_EQ(record.type, c.bytes[0] & 0x7Fu) << c.name;
        } else {
            EXPECT_EQ(cursor, c.bytes.data()) << c.name;
            invalid += c.result == EvtRecResult::INVALID;
        }
    }
    LogRemoveHandler(CollectLog);
    EXPECT_EQ(g_log, std::vector<std::wstring>(invalid, L"Event log file invalid"));
}

TEST(EvtRecRead, HeaderMagicAndBuild) {
    uint32_t build = 0;
    std::vector<uint8_t> log = TestLogHeader();
    const uint8_t * cursor = log.data();
    EXPECT_TRUE(EvtRecCheckHeader(&cursor, log.data() + log.size(), &build));
    EXPECT_EQ(cursor, log.data() + 8);
    EXPECT_EQ(build, AppGetBuild());

    log = TestLogHeader(AppGetBuild() + 1);
    cursor = log.data();
    EXPECT_FALSE(EvtRecCheckHeader(&cursor, log.data() + log.size(), &build));
    EXPECT_EQ(cursor, log.data() + 8);
    EXPECT_EQ(build, AppGetBuild() + 1);

    log[0] = 'R';
    build = 0;
    cursor = log.data();
    EXPECT_FALSE(EvtRecCheckHeader(&cursor, log.data() + log.size(), &build));
    EXPECT_EQ(cursor, log.data());
    EXPECT_EQ(build, 0u);

    log = TestLogHeader();
    cursor = log.data();
    EXPECT_FALSE(EvtRecCheckHeader(&cursor, log.data() + 7, &build));
}
