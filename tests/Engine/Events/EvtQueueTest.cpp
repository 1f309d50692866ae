#include "Engine/Events/EvtQueue.h"
#include "Engine/Events/EvtRec.h"
#include "Support/TestAssert.h"

#include <string>
#include <vector>

namespace {

struct Seen {
    uint32_t type;
    bool live;
    std::string payload;
};

std::vector<Seen> Drain(EvtQueue * queue) {
    std::vector<Seen> seen;
    CEvtQueueReader reader(queue);
    EvtRecord record;
    while (reader.Next(&record))
        seen.push_back({record.type, record.live,
                        std::string(static_cast<const char *>(record.payload), record.size)});
    return seen;
}

} // namespace

TEST(EvtQueue, RecordsComeOutInOrderWithTheirLiveMark) {
    EvtQueue queue;
    EXPECT_TRUE(EvtQueueIsEmpty(&queue));
    EXPECT_EQ(EvtQueuePush(&queue, 25, 3, "abc", 2, "de", true), 1);
    EXPECT_EQ(EvtQueuePush(&queue, 36, 0, nullptr, 0, nullptr, false), 1);
    auto seen = Drain(&queue);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, 25u);
    EXPECT_TRUE(seen[0].live);
    EXPECT_EQ(seen[0].payload, "abcde");
    EXPECT_EQ(seen[1].type, 36u);
    EXPECT_FALSE(seen[1].live);
    EXPECT_TRUE(EvtQueueIsEmpty(&queue));
}

TEST(EvtQueue, LargestRecordsGetTheirOwnBlocks) {
    EvtQueue queue;
    std::string big(EVT_RECORD_MAX_PAYLOAD, 'x');
    big[0] = 'a';
    big.back() = 'z';
    ASSERT_EQ(EvtQueuePush(&queue, 35, uint32_t(big.size()), big.data(), 0, nullptr, true), 1);
    ASSERT_EQ(EvtQueuePush(&queue, 2, 4, "1234", 0, nullptr, true), 1);
    ASSERT_EQ(EvtQueuePush(&queue, 35, 9000, big.data(), 0, nullptr, true), 1);
    auto seen = Drain(&queue);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].payload, big);
    EXPECT_EQ(seen[1].payload, "1234");
    EXPECT_EQ(seen[2].payload, big.substr(0, 9000));
    EXPECT_ASSERTS(EvtQueuePush(&queue, 35, EVT_RECORD_MAX_PAYLOAD, big.data(), 1, "y", true));
    EXPECT_ASSERTS(EvtQueuePush(&queue, 0x8000, 0, nullptr, 0, nullptr, true));
    EXPECT_ASSERTS(EvtQueuePush(&queue, 3, 4, nullptr, 0, nullptr, true));
}

TEST(EvtQueue, QuitClosesTheQueue) {
    EvtQueue queue;
    ASSERT_EQ(EvtQueuePush(&queue, 1, 4, "aaaa", 0, nullptr, true), 1);
    ASSERT_EQ(EvtQueuePush(&queue, 6, 0, nullptr, 0, nullptr, true), 1);
    const uint32_t size = 1;
    const void * data = "q";
    EXPECT_EQ(EvtQueuePostApp(&queue, 0, 7, 1, &size, &data), 0);
    EXPECT_EQ(EvtQueuePush(&queue, 2, 4, "bbbb", 0, nullptr, true), 0);
    auto seen = Drain(&queue);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, 6u);
}

TEST(EvtQueue, AppMessagesJoinTheirPiecesBehindTheHeader) {
    EvtQueue queue;
    EvtQueueSetFlag(&queue, EVT_QUEUE_MARK_LIVE, true);
    const uint32_t sizes[] = {3, 0, 4};
    const void * const data[] = {"abc", nullptr, "defg"};
    ASSERT_EQ(EvtQueuePostApp(&queue, 77, 12, 3, sizes, data), 1);
    EvtQueueSetFlag(&queue, EVT_QUEUE_MARK_LIVE, false);
    ASSERT_EQ(EvtQueuePostApp(&queue, 0, 13, 0, nullptr, nullptr), 1);
    auto seen = Drain(&queue);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, uint32_t(EVT_APP_MESSAGE));
    EXPECT_TRUE(seen[0].live);
    ASSERT_EQ(seen[0].payload.size(), sizeof(EvtAppMessage) + 7);
    EvtAppMessage header;
    memcpy(&header, seen[0].payload.data(), sizeof(header));
    EXPECT_EQ(header.messageId, 12u);
    EXPECT_EQ(header.key, 77u);
    EXPECT_EQ(header.bytes, 7u);
    EXPECT_EQ(seen[0].payload.substr(sizeof(header)), "abcdefg");
    EXPECT_FALSE(seen[1].live);
    EXPECT_EQ(seen[1].payload.size(), sizeof(EvtAppMessage));
}

TEST(EvtQueue, ReaderHandsBackWhatItDidNotRead) {
    EvtQueue queue;
    for (int i = 0; i < 3; ++i)
        EvtQueuePush(&queue, 40, 4, &i, 0, nullptr, true);
    {
        CEvtQueueReader reader(&queue);
        EvtRecord record;
        ASSERT_TRUE(reader.Next(&record));
        ASSERT_TRUE(reader.Next(&record));
        EXPECT_EQ(*static_cast<const int *>(record.payload), 1);
        reader.PushBack();
        // Appended while the reader holds the blocks: left for the next reader.
        int late = 9;
        EvtQueuePush(&queue, 40, 4, &late, 0, nullptr, true);
    }
    auto seen = Drain(&queue);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].payload[0], 1);
    EXPECT_EQ(seen[1].payload[0], 2);
    EXPECT_EQ(seen[2].payload[0], 9);
}

TEST(EvtQueue, RecordedEventsParseUpToTheFirstIncompleteRecord) {
    // Type 25 (12 bytes, fixed), type 0xA3 = 35 with the live mark (variable, 2 bytes),
    // then a record cut short.
    std::vector<uint8_t> log = {25, 0x41, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12,
                                0xA3, 14, 0, 7, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'h', 'i',
                                36, 2, 4, 0};
    EvtQueue queue;
    uint32_t length = uint32_t(log.size());
    EXPECT_EQ(EvtQueueAppendRecorded(&queue, log.data(), &length), 1);
    EXPECT_EQ(length, 31u);
    auto seen = Drain(&queue);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, 25u);
    EXPECT_FALSE(seen[0].live);
    EXPECT_EQ(seen[0].payload.size(), 12u);
    EXPECT_EQ(seen[1].type, 35u);
    EXPECT_TRUE(seen[1].live);
    EXPECT_EQ(seen[1].payload.substr(sizeof(EvtAppMessage)), "hi");
    EXPECT_EQ(seen[2].type, 36u);

    // A type byte of 42 or more ends the log, and so does a start or application
    // message shorter than its header.
    const uint8_t bad[] = {36, 42, 36};
    length = sizeof(bad);
    EXPECT_EQ(EvtQueueAppendRecorded(&queue, bad, &length), 1);
    EXPECT_EQ(length, 1u);
    const uint8_t shortStart[] = {36, 4, 2, 0, 1, 2};
    length = sizeof(shortStart);
    EXPECT_EQ(EvtQueueAppendRecorded(&queue, shortStart, &length), 1);
    EXPECT_EQ(length, 1u);
}
