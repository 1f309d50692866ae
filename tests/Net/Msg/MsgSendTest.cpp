/*
 * Sends records through MsgSend and word lists through MsgSendEx, then compares the decrypted
 * bytes that reached the captured socket with hand-written hex. Encoded messages gather in the
 * connection's buffer until it fills or a flush is asked for, so most checks flush first and then
 * read SentPlain. That helper advances a cipher state, so it must see the sent bytes once and in
 * order. The other tests cover sending before the key exchange has ended and records that break
 * their format.
 */
#include "MsgTestSupport.h"
#include "Support/TestAssert.h"

#include <cstring>

namespace {

// The zeroed record supplies the string's terminator as long as the text has at most 7 units; 8
// units fill str completely, which the failure test uses. More than 8 would write past the record.
// The high half of int2 and array[3] lie outside what the format sends, so they must not show up
// on the wire.
RecMixed Mixed(const std::u16string & text) {
    RecMixed r{};
    r.code = CODE_MIXED;
    r.dword = 0x11223344;
    r.int2 = 0xABCD1234;
    r.blob[0] = 1, r.blob[1] = 2, r.blob[2] = 3;
    r.count = 3;
    r.array[0] = 0x0102, r.array[1] = 0x0304, r.array[2] = 0x0506, r.array[3] = 0xFFFF;
    std::memcpy(r.str, text.data(), text.size() * 2);
    return r;
}

// Code 2 with bit 15 set is 0x8002, low byte first. The int keeps two bytes of 0xABCD1234, and the
// string is a unit count without a terminator: 2 + 4 + 2 + 3 + 2 + 6 + 2 + 10 = 31 bytes.
const char MIXED_WIRE[] = "0280" "44332211" "3412" "010203" "0300" "020104030605" "0500" "6800e9006c006c006f00";

RecGroup Group(uint32_t count) {
    RecGroup r{};
    r.code = CODE_GROUP;
    r.dword = 7;
    r.count = count;
    r.items[0].value = 9;
    r.items[0].str[0] = u'a', r.items[0].str[1] = u'b';
    r.items[1].value = 10;
    r.items[2].value = 0xEEEEEEEE;  // past the count: never read
    return r;
}

// A group's count takes one byte, unlike the two bytes of an array count: 2 + 4 + 1 + (4 + 2 + 4)
// + (4 + 2) = 23 bytes.
const char GROUP_WIRE[] = "0580" "07000000" "02" "09000000" "0200" "61006200" "0a000000" "0000";

} // namespace

TEST_F(MsgTest, EverySentCodeCarriesTheBatchBitUnlessANewBatchIsAsked) {
    CMsgConn * conn = OpenEncrypted();
    const uint32_t empty = CODE_EMPTY;
    MsgSend(conn, 4, &empty);
    // The flag travels in the size argument, or in the word count for MsgSendEx, and leaves bit 15
    // of that one code clear: 0100 instead of 0180.
    MsgSend(conn, 4 | MSG_SEND_NEW_BATCH, &empty);
    MsgSend(conn, 4, &empty);
    const uintptr_t word = CODE_EMPTY;
    MsgSendEx(conn, &word, 1 | MSG_SEND_NEW_BATCH);
    MsgSendEx(conn, &word, 1);
    const RecMixed mixed = Mixed(u"h\u00e9llo");
    MsgSend(conn, sizeof mixed, &mixed);
    const RecGroup group = Group(2);
    MsgSend(conn, sizeof group, &group);
    // Five bare codes of 2 bytes plus the two records make 64 bytes, all still waiting in the
    // buffer.
    EXPECT_EQ(MsgConnPending(conn), 2 * 5 + 31 + 23u);
    MsgConnFlush(conn);
    EXPECT_EQ(Hex(SentPlain()), std::string("0180" "0100" "0180" "0100" "0180") + MIXED_WIRE + GROUP_WIRE);
}

TEST_F(MsgTest, ByteAndWordRecordsEncodeEveryFieldType) {
    CMsgConn * conn = OpenEncrypted();
    const std::u16string text = u"h\u00e9llo";
    const RecMixed mixed = Mixed(text);
    const std::u16string ab = u"ab", none = u"";
    const uint16_t array[3] = {0x0102, 0x0304, 0x0506};
    const uint8_t blob[3] = {1, 2, 3};
    // Word form: numbers are passed by value, while blobs, arrays and strings are passed as
    // addresses, so the named locals above must live until the send.
    const uintptr_t mixedWords[] = {CODE_MIXED, 0x11223344, 0xABCD1234, uintptr_t(blob), 3, uintptr_t(array),
                                    uintptr_t(text.c_str())};
    // The element count comes third, followed by a value and a string address per element: 3 + 2 *
    // 2 = 7 words.
    const uintptr_t groupWords[] = {CODE_GROUP, 7, 2, 9, uintptr_t(ab.c_str()), 10, uintptr_t(none.c_str())};
    RecWide wide{};
    wide.code = CODE_WIDE;
    wide.d2[0] = 1, wide.d2[1] = 2;
    wide.d3[0] = 3, wide.d3[1] = 4, wide.d3[2] = 5;
    // Wider than their fields on purpose: one byte of 0x1FF is ff, and three bytes of 0x12ABCDEF
    // are ef cd ab.
    wide.int1 = 0x1FF;
    wide.int3 = 0x12ABCDEF;
    wide.blob[0] = 9, wide.blob[1] = 8;
    wide.count = 2;
    wide.array[0] = 0xDEADBEEF, wide.array[1] = 0x01020304;
    const char wideWire[] = "0680" "0100000002000000" "030000000400000005000000" "ff" "efcdab" "0908" "0200"
                            "efbeadde04030201";
    // The short record's 12 bytes are just code, dword and count, which is enough when the count
    // is 0.
    struct Case {
        const char * name;
        std::function<void()> send;
        std::string wire;
    } cases[] = {
        {"mixed record", [&] { MsgSend(conn, sizeof mixed, &mixed); }, MIXED_WIRE},
        {"mixed words", [&] { MsgSendEx(conn, mixedWords, 7); }, MIXED_WIRE},
        {"group record", [&] { const RecGroup g = Group(2); MsgSend(conn, sizeof g, &g); }, GROUP_WIRE},
        {"group words", [&] { MsgSendEx(conn, groupWords, 7); }, GROUP_WIRE},
        // A group of 0 ends the message: what the record holds after it is not looked at.
        {"empty group, short record", [&] { const RecGroup g = Group(0); MsgSend(conn, 12, &g); }, "058007000000" "00"},
        {"empty group, whole record", [&] { const RecGroup g = Group(0); MsgSend(conn, sizeof g, &g); },
         "058007000000" "00"},
        {"all widths", [&] { MsgSend(conn, sizeof wide, &wide); }, wideWire},
    };
    for (const Case & c : cases) {
        c.send();
        // SentPlain sees only what has left the buffer; without the flush a case's bytes would
        // still be pending when they are compared.
        MsgConnFlush(conn);
        EXPECT_EQ(Hex(SentPlain()), c.wire) << c.name;
    }
}

TEST_F(MsgTest, AFullBufferIsFlushedAtOnceAndTheRestWaits) {
    CMsgConn * conn = OpenEncrypted();
    std::vector<uint8_t> fill(4 + 1459, 0x5A);
    uint32_t code = CODE_FILL;
    std::memcpy(fill.data(), &code, 4);
    // The 4-byte record code becomes 2 bytes on the wire, so 2 + 1458 = 1460 fills the buffer and
    // it leaves without a flush call.
    MsgSend(conn, 4 + 1458, fill.data());
    EXPECT_EQ(MsgConnPending(conn), 0u);
    Bytes piece = SentPlain();
    ASSERT_EQ(piece.size(), 1460u);
    EXPECT_EQ(Hex(Bytes(piece.begin(), piece.begin() + 3)), "03805a");

    code = CODE_SPILL;
    std::memcpy(fill.data(), &code, 4);
    // One byte more: 1460 go out at once and the last 0x5A stays pending until the next flush.
    MsgSend(conn, 4 + 1459, fill.data());
    EXPECT_EQ(MsgConnPending(conn), 1u);
    EXPECT_EQ(SentPlain().size(), 1460u);
    MsgConnFlushIfPending(conn);
    EXPECT_EQ(Hex(SentPlain()), "5a");
    // With nothing pending this call must send nothing.
    MsgConnFlushIfPending(conn);
    EXPECT_TRUE(SentPlain().empty());
}

TEST_F(MsgTest, NothingIsSentBeforeTheKeyExchangeEnds) {
    CMsgConn * conn = Open();
    // A copy, so that the comparison below shows whether the early send added anything.
    const Bytes keyPacket = s_sent;
    ASSERT_EQ(keyPacket.size(), 66u);
    EXPECT_EQ(keyPacket[0], 0);
    EXPECT_EQ(keyPacket[1], 66);
    const RecMixed mixed = Mixed(u"x");
    MsgSend(conn, sizeof mixed, &mixed);
    // The record is dropped, not queued for later; an explicit flush in this state is a
    // programming error and asserts.
    EXPECT_EQ(MsgConnPending(conn), 0u);
    EXPECT_EQ(s_sent, keyPacket);
    EXPECT_ASSERTS(MsgConnFlush(conn));
}

TEST_F(MsgTest, RecordsThatBreakTheirFormatAreFatal) {
    CMsgConn * conn = OpenEncrypted();
    RecMixed longest = Mixed(u"1234567");  // N - 1 units: accepted
    MsgSend(conn, sizeof longest, &longest);
    RecMixed tooLong = Mixed(u"12345678");
    RecMixed overCount = Mixed(u"x");
    // One more than the array holds; the encoder has to refuse the count before it reads the
    // elements.
    overCount.count = 5;
    RecGroup overGroup = Group(4);
    const RecMixed mixed = Mixed(u"x");
    const uint32_t unknown = 9;
    // Registered in the incoming table alone, so the outgoing lookup must not find it.
    const uint32_t registeredInOnly = CODE_REFUSED;
    struct Case {
        const char * name;
        std::function<void()> send;
    } cases[] = {
        {"string of N units", [&] { MsgSend(conn, sizeof tooLong, &tooLong); }},
        {"count above N", [&] { MsgSend(conn, sizeof overCount, &overCount); }},
        {"group above N", [&] { MsgSend(conn, sizeof overGroup, &overGroup); }},
        {"record too long", [&] { MsgSend(conn, sizeof mixed + 1, &mixed); }},
        {"record too short", [&] { MsgSend(conn, sizeof mixed - 1, &mixed); }},
        {"unknown code", [&] { MsgSend(conn, 4, &unknown); }},
        {"incoming-only code", [&] { MsgSend(conn, 4, &registeredInOnly); }},
        {"size below the code", [&] { MsgSend(conn, 3, &mixed); }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ASSERTS(c.send());
    }
    // The full text is compared; its 2 equals CODE_MIXED, the code of the record sent.
    const TestAssertion defErr = TestCatchAssert([&] { MsgSend(conn, sizeof mixed + 4, &mixed); });
    EXPECT_EQ(defErr.expression, "MsgDefErr: 2");
}
