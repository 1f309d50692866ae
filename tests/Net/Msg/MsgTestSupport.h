// A test channel with formats of every field type, and connections driven through the key
// exchange by a server played here: its packets, its two cipher states, the bytes sent.
#pragma once
#include "Base/crypt/CryptTestUtil.h"
#include "Net/Msg/Msg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Bit 7 of the channel lifts the outgoing element limit to 4,096 bytes.
constexpr int32_t TEST_CHANNEL = 0x81;

enum : uint32_t {
    CODE_EMPTY   = 1,  // no fields
    CODE_MIXED   = 2,  // dword, int(2), blob(3), count(4 x u16), array, string(8)
    CODE_FILL    = 3,  // blob(1458): 1,460 bytes on the wire
    CODE_SPILL   = 4,  // blob(1459): 1,461 bytes on the wire
    CODE_GROUP   = 5,  // dword, group(3) of {dword, string(4)}
    CODE_WIDE    = 6,  // dword2, dword3, int(1), int2(3), blob2(2), count(2 x u32), array2
    CODE_REFUSED = 7,  // incoming only: its handler fails the connection
};

#pragma pack(push, 1)
struct RecMixed {
    uint32_t code;
    uint32_t dword;
    uint32_t int2;
    uint8_t  blob[3];
    uint32_t count;
    uint16_t array[4];
    uint16_t str[8];
};
struct RecGroup {
    uint32_t code;
    uint32_t dword;
    uint32_t count;
    struct {
        uint32_t value;
        uint16_t str[4];
    } items[3];
};
struct RecWide {
    uint32_t code;
    uint32_t d2[2];
    uint32_t d3[3];
    uint32_t int1;
    uint32_t int3;
    uint8_t  blob[2];
    uint32_t count;
    uint32_t array[2];
};
#pragma pack(pop)
static_assert(sizeof(RecMixed) == 43 && sizeof(RecGroup) == 48 && sizeof(RecWide) == 46);

using Bytes = std::vector<uint8_t>;
inline std::string Hex(const Bytes & bytes) {
    return BytesHex(bytes.data(), bytes.size());
}
inline Bytes FromHex(const std::string & hex) {
    return HexBytes(hex);
}

// A decoded record as the handler saw it (its record size by code).
struct Delivery {
    uint32_t code;
    Bytes record;
    bool operator==(const Delivery &) const = default;
};

class MsgTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the server's cipher states and forgets what was delivered.
    void ResetServer();
    // A connection that has finished the key exchange.
    CMsgConn * OpenEncrypted(int32_t channel = TEST_CHANNEL);
    // A connection still in the key exchange (its client key packet is in s_sent).
    CMsgConn * Open(int32_t channel = TEST_CHANNEL);
    // The server's key packet for the connection key, against a connection's shared value.
    Bytes ServerKeyPacket(uint8_t length);
    // Bytes the client sent since the last call, decrypted with the server's state.
    Bytes SentPlain();
    // Encrypts plain bytes with the server's state.
    Bytes Seal(const Bytes & plain);
    int Feed(CMsgConn * conn, const Bytes & wire);

public:
    static std::vector<Delivery> s_delivered;
    static std::vector<uint32_t> s_events;
    static Bytes s_sent;
    static int s_eventResult;

protected:
    std::vector<CMsgConn *> m_conns;
    uint8_t m_seed[20];
    uint8_t m_connKey[20];
    MsgRc4State m_up, m_down;
    size_t m_sentRead = 0;
};

// Plain wire bytes of the test formats, built by hand.
Bytes WireU16(uint32_t value);
Bytes WireU32(uint32_t value);
Bytes WireString(const std::u16string & text);
Bytes Cat(std::initializer_list<Bytes> parts);
