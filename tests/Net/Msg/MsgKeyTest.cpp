/*
 * Covers the key exchange from the client's side: which server packets complete it, which ones end
 * the connection, and whether the arithmetic and the cipher setup give the right values. The
 * connection tests feed raw packets through Feed and read the outcome from the key state, from the
 * events the owner received and from the delivered messages. The remaining tests call the key
 * functions directly and need no connection.
 */
#include "Base/crypt/BigNum.h"
#include "MsgTestSupport.h"
#include "Support/TestAssert.h"

#include <cstring>

TEST_F(MsgTest, ServerKeyPacketsOfTheWrongLengthFailAndLatch) {
    const Bytes message = Cat({WireU16(CODE_EMPTY)});
    for (uint8_t length : {21, 22, 23}) {
        SCOPED_TRACE(int(length));
        // Each length gets a new connection, so the server's side starts over before it makes a
        // key packet and seals the message for it.
        ResetServer();
        CMsgConn * conn = Open();
        // The key packet and the first message arrive in one read.
        const Bytes read = Cat({ServerKeyPacket(length), Seal(message)});
        const int result = Feed(conn, read);
        if (length == 22) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(MsgConnKeyState(conn), MSG_KEY_ENCRYPTED);
            // Event 0 tells the owner that encryption is in place; other values are refusal codes.
            EXPECT_EQ(s_events, std::vector<uint32_t>{0});
            ASSERT_EQ(s_delivered.size(), 1u);
            EXPECT_EQ(s_delivered[0].code, CODE_EMPTY);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(s_delivered.empty());
            // A good packet afterwards is refused too.
            EXPECT_EQ(Feed(conn, ServerKeyPacket(22)), 0);
        }
        s_events.clear();
    }
}

TEST_F(MsgTest, MalformedAndRefusingKeyPacketsFailTheReceive) {
    // A packet starts with its type and its whole length, these two bytes included. A refusal has
    // type 2 and a code with the low byte first, so 34 12 00 00 is reported as 0x1234. Code 0 is
    // not reported, since the owner would take it for success. The split packet announces 22 bytes
    // but brings 5, and the receive fails instead of waiting for the rest.
    struct Case {
        const char * name;
        Bytes packet;
        std::vector<uint32_t> events;
    } cases[] = {
        {"refusal with a code", {2, 6, 0x34, 0x12, 0, 0}, {0x1234}},
        {"longer refusal", {2, 8, 7, 0, 0, 0, 0xEE, 0xEE}, {7}},
        {"refusal too short for its code", {2, 5, 7, 0, 0}, {}},
        {"refusal of code 0 is no success", {2, 6, 0, 0, 0, 0}, {}},
        {"client key packet from the server", {0, 4, 1, 2}, {}},
        {"unknown type", {3, 2}, {}},
        {"one byte", {1}, {}},
        {"split packet", {1, 22, 0, 0, 0}, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        s_events.clear();
        CMsgConn * conn = Open();
        EXPECT_EQ(Feed(conn, c.packet), 0);
        EXPECT_EQ(s_events, c.events);
        EXPECT_EQ(MsgConnKeyState(conn), MSG_KEY_EXCHANGE);
    }
}

TEST_F(MsgTest, AnOwnerThatRefusesEncryptionFailsTheConnection) {
    // Makes the owner's callback answer 0. It still hears event 0, but the good key packet then
    // fails, and so does the message after it.
    s_eventResult = 0;
    CMsgConn * conn = Open();
    EXPECT_EQ(Feed(conn, ServerKeyPacket(22)), 0);
    EXPECT_EQ(s_events, std::vector<uint32_t>{0});
    EXPECT_EQ(Feed(conn, Seal(WireU16(CODE_EMPTY))), 0);
    EXPECT_TRUE(s_delivered.empty());
}

TEST(MsgKey, BothSidesAgreeOnTheSharedValue) {
    size_t length = 0;
    const uint8_t * stored = MsgGetKeyParams(&length);
    ASSERT_EQ(length, MSG_KEY_PARAMS_BYTES);
    // The stored prime and generator with a server secret known here.
    uint8_t params[MSG_KEY_PARAMS_BYTES];
    std::memcpy(params, stored, length);
    // In the block the generator is at byte 4, the prime at 8 and the server's public value at 72,
    // the last two with 64 bytes each.
    const BigNum prime(64, params + 8), generator(params[4]), secret(0x9E3779B9u);
    BigNum serverValue;
    BigNumPowMod(&serverValue, generator, secret, prime);
    size_t size = 0;
    const void * bytes = BigNumGetBytes(serverValue, &size);
    // The computed value may be shorter than 64 bytes; clearing the field first leaves none of the
    // stored value behind it.
    std::memset(params + 72, 0, 64);
    std::memcpy(params + 72, bytes, size);

    for (uint8_t fill : {0x00, 0x5A, 0xFF}) {
        uint8_t seed[20];
        std::memset(seed, fill, sizeof seed);
        uint8_t shared[64], client[64];
        size_t sharedLength = 0, clientLength = 0;
        MsgKeyAgreement(length, params, sizeof seed, seed, shared, &sharedLength, client, &clientLength);
        ASSERT_GT(sharedLength, 0u);
        ASSERT_GT(clientLength, 0u);
        BigNum serverShared;
        // Diffie-Hellman from the other end: the client's public value raised to the server's
        // secret must equal the shared value the client found. They are compared as numbers, so a
        // difference in length alone does not matter.
        BigNumPowMod(&serverShared, BigNum(clientLength, client), secret, prime);
        EXPECT_EQ(0, BigNumCompare(serverShared, BigNum(sharedLength, shared))) << int(fill);
    }

    // A block of another length or version computes nothing.
    uint8_t shared[64], client[64];
    // The lengths start at 1, so a sum of 0 shows that the call set both.
    size_t sharedLength = 1, clientLength = 1;
    MsgKeyAgreement(length - 1, params, 0, nullptr, shared, &sharedLength, client, &clientLength);
    EXPECT_EQ(sharedLength + clientLength, 0u);
    params[0] = 2;
    MsgKeyAgreement(length, params, 0, nullptr, shared, &sharedLength, client, &clientLength);
    EXPECT_EQ(sharedLength + clientLength, 0u);
}

TEST(MsgKey, ShortKeysActAsZeroPaddedAndLongKeysAreFatal) {
    // Only the first 7 bytes are given and the other 14 are zero. Reading 20 bytes is therefore
    // the same as padding the 7-byte key with zeros, and 21 is one more than is allowed.
    const uint8_t key[21] = {1, 2, 3, 4, 5, 6, 7};
    MsgRc4State padded, shorter, plain;
    MsgRc4InitFromKey(&padded, 20, key);
    MsgRc4InitFromKey(&shorter, 7, key);
    EXPECT_EQ(0, std::memcmp(&padded, &shorter, sizeof padded));
    // The key is mixed before the schedule: the state differs from plain RC4 with the same bytes.
    CptRc4Init(&plain, 20, key);
    EXPECT_NE(0, std::memcmp(padded.s, plain.s, sizeof plain.s));
    EXPECT_ASSERTS(MsgRc4InitFromKey(&padded, 21, key));
}
