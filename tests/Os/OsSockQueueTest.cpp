// The sockets' send queue under partial sends: order kept, the rest not moved on every send,
// memory given back as the queue drains.
#include "Os/Win32/OsWin32SockQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

TEST(W9xSockQueue, PartialSendsKeepTheOrderWithLaterAppendsBehind) {
    CW9xSendQueue queue;
    std::deque<uint8_t> model;
    std::mt19937 random(20261215);
    uint8_t next = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(random() % 3000);
        for (uint8_t & byte : bytes)
            byte = next++;
        queue.Append(bytes.data(), bytes.size());
        model.insert(model.end(), bytes.begin(), bytes.end());
        const size_t sent = std::min<size_t>(random() % 3500, queue.Pending());
        queue.Consume(sent);
        model.erase(model.begin(), model.begin() + ptrdiff_t(sent));
        ASSERT_EQ(queue.Pending(), model.size());
        ASSERT_TRUE(std::equal(model.begin(), model.end(), queue.Front())) << "round " << round;
        ASSERT_EQ(queue.Empty(), model.empty());
    }
}

TEST(W9xSockQueue, SmallSendsFromALongQueueMoveItRarely) {
    constexpr size_t BYTES = 4 << 20, PART = 1460;
    std::vector<uint8_t> bytes(BYTES);
    for (size_t i = 0; i < BYTES; ++i)
        bytes[i] = uint8_t(i % 251);
    CW9xSendQueue queue;
    queue.Append(bytes.data(), BYTES);
    size_t moves = 0, sent = 0;
    while (!queue.Empty()) {
        const uint8_t * front = queue.Front();
        const size_t part = std::min(PART, queue.Pending());
        queue.Consume(part);
        sent += part;
        if (!queue.Empty()) {
            moves += queue.Front() != front + part;
            ASSERT_EQ(*queue.Front(), uint8_t(sent % 251));
            ASSERT_LE(queue.Capacity(), 2 * queue.Pending() + 2 * PART + 256);  // shrinks as it drains
        }
    }
    EXPECT_EQ(sent, BYTES);
    EXPECT_LE(moves, 24u);  // about log2 of the parts, not one per part
    EXPECT_EQ(queue.Capacity(), 0u);
}

} // namespace
