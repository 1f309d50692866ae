// What the party-client tests share: the notifications as text on the game-model bench, the
// server's party messages as wire bytes fed through the game connection's tables, and the model dump.
#pragma once
#include "Support/GameModelBench.h"
#include "Support/GameMsgDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// "LOCK 1", "S464 0 member [5 0 3]", "REFUSED 42 #2599" and the like; empty for other notifications.
std::string PyCliTestFormat(uint32_t message, const void * record);

// Wire fields: a string's length and units; a message's 16-bit code and its fields.
Bytes PyStr(const std::wstring & text);
Bytes PyMsg(uint32_t code, std::initializer_list<Bytes> fields);

// The requests the party client handed to the game connection's senders, as "code [words]".
Lines PyCliTestTakeRequests();

// The bench, with the thread's substitute clock, and the sender seam on.
class PyCliBench : public testing::Test {
protected:
    PyCliBench();
    ~PyCliBench() override;
    Lines Take() { return m_bench.Take(); }
    Lines Requests() { return PyCliTestTakeRequests(); }

    CGameModelBench m_bench;
};

// The bench with a connection of the game protocol's tables.
class PyCliTest : public PyCliBench {
protected:
    void Feed(const Bytes & message) { ASSERT_EQ(m_driver.Feed(message), 1); }

    CGameMsgDriver m_driver;
};
