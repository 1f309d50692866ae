// What the tournament, observe and feat tests share: their notifications as text, the server's
// messages as wire bytes fed through the game connection's tables, and the requests sent.
#pragma once
#include "MsCliTestSupport.h"
#include "Support/GameModelBench.h"
#include "Support/GameMsgDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "TOURN_NOTICE 3 icon 4 left 50 <words>", "TOURN_SLOT 3 1", "FEAT_LIST 7 2" and the like.
std::string MsListsFormat(uint32_t message, const void * record);

// The tournament's 23 fields with its id, kind, phase, state and the seconds: start delay and elapsed.
struct TournFields {
    uint32_t id, kind, phase, state, delay, elapsed;
};
Bytes MsTournMsg(uint32_t code, const TournFields & t);
Bytes MsRegistrationMsg(uint32_t code, uint32_t id, uint32_t value, uint32_t state, const std::wstring & name);
Bytes MsParticipantMsg(uint32_t g1, const std::wstring & name);
Bytes MsObserveMsg(uint32_t id, uint32_t map, uint32_t parties, const std::wstring & first);
Bytes MsFeatMsg(uint32_t category, uint32_t selector, uint32_t index, const std::wstring & text,
                std::initializer_list<std::wstring> names);

// The mission requests 147, 148, 150 and 157 sent since the last call, as "code [words]".
Lines MsListsTakeRequests();

// The bench and a connection of the game tables; the substitute clock starts at 0xFFFF0000 ms and
// 1,000,000 s after the calendar's epoch; requests go to the hook.
class MsListsTest : public testing::Test {
protected:
    MsListsTest();
    ~MsListsTest() override;
    void  Feed(const Bytes & message) { ASSERT_EQ(m_driver.Feed(message), 1); }
    Lines Take() { return m_bench.Take(); }
    // Message 414: the instance on the map (with nothing else announced).
    void  EnterMap(uint32_t map);

    CGameModelBench m_bench;
    CGameMsgDriver  m_driver;
};

constexpr uint32_t MS_TEST_SECONDS = 1000000;
// Maps of the generated content by type: 4, 15 and 0.
constexpr uint32_t MS_MAP_TYPE4 = 15;
constexpr uint32_t MS_MAP_TYPE15 = 26;
constexpr uint32_t MS_MAP_TYPE0 = 30;
