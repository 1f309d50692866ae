// What the mission, communication and friend tests share: their notifications as text on the
// game-model bench, and wire fields of the server's messages.
#pragma once
#include "Support/GameModelBench.h"
#include "Support/GameMsgDriver.h"
#include "Engine/Events/Evt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// "TEXTS61 "abcd" ff00ff00", "CLOCK_B 1 0 "Run"", "FRIEND_ADDED 1 type 1 status 4 "Ann" "Ann Char"" and the like.
std::string MsCliTestFormat(uint32_t message, const void * record);

// While on, the load notice's listener cannot use the file (clears the result word).
void MsCliTestRejectLoads(bool on);

// The generator's map bloated and loaded as the current map; none is current when it does not load.
void MsCliTestOpenGeneratedMap();

// A string field on the wire: its length and its units.
std::vector<uint8_t> GmdStr(const std::wstring & text);
// A message: its 16-bit code and its fields.
std::vector<uint8_t> GmdMsg(uint32_t code, std::initializer_list<std::vector<uint8_t>> fields);

// An application message as the event system hands it over; `cut` bytes short of the payload.
template <class T>
std::vector<uint8_t> AppMessageBytes(uint32_t id, const T & payload, uint32_t cut = 0) {
    std::vector<uint8_t> buffer(sizeof(EvtAppMessage) + sizeof payload);
    const EvtAppMessage header{id, 0, uint32_t(sizeof payload) - cut};
    std::memcpy(buffer.data(), &header, sizeof header);
    std::memcpy(buffer.data() + sizeof header, &payload, sizeof payload);
    return buffer;
}

// The communication group on the game channel for the object's life (before the connection).
struct CCommGroup {
    CCommGroup();
    ~CCommGroup();
};

// The bench, with the thread's substitute clock starting at 0xFFFF0000.
class MsCliTest : public testing::Test {
protected:
    MsCliTest();
    ~MsCliTest() override;
    Lines Take() { return m_bench.Take(); }

    CGameModelBench m_bench;
};
