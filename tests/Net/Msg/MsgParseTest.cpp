/*
 * Feeds sealed bytes to connections on the test channel and checks which records come out and when
 * a connection gives up. A hand-built stream is first decoded in one piece and its fields checked;
 * the same bytes then go in cut differently and must give the same deliveries. The second test
 * puts a bad message between two good ones. ResetServer has to run before a new connection is fed,
 * because the sealing cipher state and the delivered list are shared within a test.
 */
#include "MsgTestSupport.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <random>

namespace {

// One of each incoming format, with a string that fills N - 1 units and a group of two.
Bytes Stream() {
    return Cat({WireU16(CODE_EMPTY),
                WireU16(CODE_MIXED), WireU32(0x11223344), {0x34, 0x12}, {1, 2, 3}, WireU16(2), {2, 1, 4, 3},
                WireString(u"1234567"),
                WireU16(CODE_GROUP), WireU32(7), {2}, WireU32(9), WireString(u"abc"), WireU32(10), WireString(u""),
                WireU16(CODE_GROUP), WireU32(8), {0},
                WireU16(CODE_WIDE), WireU32(1), WireU32(2), WireU32(3), WireU32(4), WireU32(5), {0xff},
                {0xef, 0xcd, 0xab}, {9, 8}, WireU16(1), WireU32(0xDEADBEEF)});
}

// Copies the raw bytes into a typed record; the size check catches a Rec that does not belong to
// the delivered code.
template <class Rec>
Rec As(const Delivery & d) {
    Rec r;
    EXPECT_EQ(d.record.size(), sizeof r);
    std::memcpy(&r, d.record.data(), sizeof r);
    return r;
}

} // namespace

TEST_F(MsgTest, BytesInAnySplitDecodeToTheSameRecords) {
    const Bytes plain = Stream();
    CMsgConn * whole = OpenEncrypted();
    ASSERT_EQ(Feed(whole, Seal(plain)), 1);
    // A copy, because ResetServer clears the shared list before the later rounds.
    const std::vector<Delivery> expected = s_delivered;

    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[0].code, CODE_EMPTY);
    const RecMixed mixed = As<RecMixed>(expected[1]);
    EXPECT_EQ(mixed.dword, 0x11223344u);
    EXPECT_EQ(mixed.int2, 0x1234u);
    EXPECT_EQ(mixed.count, 2u);
    EXPECT_EQ(mixed.array[0], 0x0102);
    EXPECT_EQ(mixed.array[1], 0x0304);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(mixed.str)), u"1234567");
    const RecGroup group = As<RecGroup>(expected[2]);
    EXPECT_EQ(group.count, 2u);
    EXPECT_EQ(group.items[0].value, 9u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(group.items[0].str)), u"abc");
    EXPECT_EQ(group.items[1].value, 10u);
    EXPECT_EQ(group.items[1].str[0], 0);
    // A group of 0 completes the message at once.
    EXPECT_EQ(As<RecGroup>(expected[3]).count, 0u);
    const RecWide wide = As<RecWide>(expected[4]);
    EXPECT_EQ(wide.d3[2], 5u);
    EXPECT_EQ(wide.int1, 0xffu);
    EXPECT_EQ(wide.int3, 0xabcdefu);
    EXPECT_EQ(wide.count, 1u);
    EXPECT_EQ(wide.array[0], 0xDEADBEEFu);

    // Byte by byte, and in random pieces, on fresh connections with the same key.
    std::mt19937 rng(2024);
    for (int round = 0; round < 20; ++round) {
        ResetServer();
        CMsgConn * conn = OpenEncrypted();
        const Bytes sealed = Seal(plain);
        for (size_t at = 0; at < sealed.size();) {
            // The remainder can be 0, so empty receives are covered too: they must return 1 and
            // change nothing, and the loop draws again.
            const size_t take = round == 0 ? 1 : std::min<size_t>(sealed.size() - at, rng() % 9);
            ASSERT_EQ(MsgReceive(conn, sealed.data() + at, take, nullptr), 1) << "round " << round;
            at += take;
        }
        // Whole records are compared, so the bytes behind a count or a string's end must also come
        // out alike.
        EXPECT_EQ(s_delivered, expected) << "round " << round;
    }
}

TEST_F(MsgTest, BadServerDataLatchesTheConnection) {
    const Bytes mixedHead = Cat({WireU16(CODE_MIXED), WireU32(1), {0, 0}, {0, 0, 0}});
    struct Case {
        const char * name;
        Bytes bad;
    } cases[] = {
        {"unknown code", WireU16(9)},
        {"code with bit 15", WireU16(0x8000 | CODE_EMPTY)},
        {"count one above", Cat({mixedHead, WireU16(5), Bytes(10, 0), WireString(u"")})},
        {"string of N units", Cat({mixedHead, WireU16(0), WireString(u"12345678")})},
        {"group one above", Cat({WireU16(CODE_GROUP), WireU32(1), {4}})},
        {"array count one above", Cat({WireU16(CODE_WIDE), Bytes(20 + 1 + 3 + 2, 0), WireU16(3)})},
        {"handler refuses", WireU16(CODE_REFUSED)},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        ResetServer();
        CMsgConn * conn = OpenEncrypted();
        // Delivery must stop at the bad message. In the group and array cases too few bytes follow
        // the count for even one element, so the refusal has to come from the count itself and not
        // from the data after it.
        EXPECT_EQ(Feed(conn, Seal(Cat({WireU16(CODE_EMPTY), c.bad, WireU16(CODE_EMPTY)}))), 0);
        EXPECT_EQ(s_delivered.size(), 1u);
        // This message is valid and sealed with the continuing cipher state, so its refusal comes
        // from the earlier failure.
        EXPECT_EQ(Feed(conn, Seal(WireU16(CODE_EMPTY))), 0);
        EXPECT_EQ(s_delivered.size(), 1u);
    }
}
