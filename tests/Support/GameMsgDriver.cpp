/*
 * Feeds game messages to a real connection as if they came from the network. The driver gives the
 * connection's receiving cipher and its own sending cipher the same key, then encrypts the bytes
 * of each Feed and passes them to the receiver. The small builders put fields into wire order, low
 * byte first, and GmdCat joins them into a message.
 */
#include "Support/GameMsgDriver.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Msg/MsgInternal.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace {

constexpr uint8_t TEST_KEY[] = {0x4f, 0x76, 0x2d, 0x74, 0x65, 0x73, 0x74};

// Shared by all drivers and keyed anew by each constructor, so only the newest driver stays in
// step with its connection.
MsgRc4State g_send;

} // namespace

CGameMsgDriver::CGameMsgDriver(bool registerProtocol) : m_registered(registerProtocol) {
    if (m_registered)
        GcRegisterGameProtocol();
    m_conn = MsgConnCreate(nullptr, GC_GAME_CHANNEL, MSG_KEY_ENCRYPTED);
    EXPECT_NE(m_conn, nullptr);
    MsgRc4InitFromKey(&m_conn->receiveState, sizeof TEST_KEY, TEST_KEY);
    MsgRc4InitFromKey(&g_send, sizeof TEST_KEY, TEST_KEY);
}

CGameMsgDriver::~CGameMsgDriver() {
    if (m_conn)
        MsgConnDestroy(m_conn, false, 0);
    if (m_registered)
        GcUnregisterGameProtocol();
}

int CGameMsgDriver::Feed(const std::vector<uint8_t> & bytes) {
    std::vector<uint8_t> sealed(bytes.size());
    // Moves the sending stream on by the number of bytes, and the receiver must move equally far.
    // A skipped or repeated block would garble what follows.
    MsgRc4Crypt(&g_send, bytes.size(), bytes.data(), sealed.data());
    return MsgReceive(m_conn, sealed.data(), sealed.size(), nullptr);
}

std::vector<uint8_t> GmdU8(uint32_t value) {
    return {uint8_t(value)};
}

std::vector<uint8_t> GmdU16(uint32_t value) {
    // 0x1234 becomes 34 12; higher bits are dropped.
    return {uint8_t(value), uint8_t(value >> 8)};
}

std::vector<uint8_t> GmdU32(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

std::vector<uint8_t> GmdCat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto & part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<uint8_t> GmdF32(float value) {
    // Sends the bit pattern, not a converted number: 1.0 is 0x3F800000 and goes out as 00 00 80
    // 3F.
    return GmdU32(std::bit_cast<uint32_t>(value));
}

std::vector<uint8_t> GmdAgentCreate(uint32_t agent, uint32_t identity, uint32_t kind, float x, float y) {
    const float inf = std::numeric_limits<float>::infinity();
    const auto point = [](float px, float py) { return GmdCat({GmdF32(px), GmdF32(py)}); };
    return GmdCat({GmdU16(33), GmdU32(agent), GmdU32(identity), GmdU8(kind), GmdU8(0), point(x, y), GmdU16(0),
                   point(1, 0), GmdU8(1), GmdF32(100), GmdF32(1), GmdF32(20), GmdU32(0), GmdF32(20), GmdU32(0),
                   GmdU32(0), GmdU32(0), GmdU32(0), point(0, 0), point(inf, inf), GmdU16(0), GmdU32(0),
                   point(inf, inf), GmdU16(0)});
}
