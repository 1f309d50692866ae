/*
 * Exercises message formats, the registration of protocols on channels, and the flush list that
 * gathers output of several connections. Format faults and registration faults are treated as
 * fatal and caught with EXPECT_ASSERTS, while opening a connection on an unregistered channel just
 * returns null. The connection tests rely on the shared fixture, which registers TEST_CHANNEL and
 * keeps the open connections in m_conns, so a test that destroys one itself must also take it out
 * of that list.
 */
#include "MsgTestSupport.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <thread>

namespace {

// For arrays and strings the size in bytes is n shifted left by shift: a string of 256 with shift
// 1 takes 512.
constexpr uint32_t F(uint32_t type, uint32_t shift, uint32_t n) {
    return MsgField(type, shift, n);
}

int Accept(const void *, void *) {
    return 1;
}

} // namespace

TEST(MsgFormat, MaxSizesAndTheRulesOfDescriptors) {
    // Sizes are those of the record in memory, starting with 4 bytes for the code. The count and
    // array row gives 4 + 4 + (4 << 1) = 16. In the group row an element is 4 + (4 << 1) = 12
    // bytes and there are 3 + 1 of them, after the code, a word and the group's count.
    struct Case {
        const char * name;
        std::vector<uint32_t> fields;  // after the code word
        uint32_t size;                 // 0: fatal
    } cases[] = {
        {"no fields", {}, 4},
        {"fixed words", {F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_DWORD2, 0, 0), F(MSG_FIELD_DWORD3, 0, 0)}, 28},
        {"int of 4", {F(MSG_FIELD_INT, 0, 4)}, 8},
        {"int of 5", {F(MSG_FIELD_INT, 0, 5)}, 0},
        {"int of 0", {F(MSG_FIELD_INT2, 0, 0)}, 0},
        {"blob at the limit", {F(MSG_FIELD_BLOB, 0, 512)}, 516},
        {"blob above the limit", {F(MSG_FIELD_BLOB2, 0, 513)}, 0},
        {"count and array", {F(MSG_FIELD_COUNT, 1, 4), F(MSG_FIELD_ARRAY, 0, 0)}, 16},
        {"array slot above the limit", {F(MSG_FIELD_COUNT, 1, 257), F(MSG_FIELD_ARRAY, 0, 0)}, 0},
        {"count without its array", {F(MSG_FIELD_COUNT, 0, 4)}, 0},
        {"count before a word", {F(MSG_FIELD_COUNT, 0, 4), F(MSG_FIELD_DWORD, 0, 0)}, 0},
        {"array without a count", {F(MSG_FIELD_ARRAY2, 0, 0)}, 0},
        {"string", {F(MSG_FIELD_STRING, 1, 256)}, 516},
        {"string above half the limit", {F(MSG_FIELD_STRING, 1, 258)}, 0},
        {"string of odd size", {F(MSG_FIELD_STRING, 1, 7)}, 0},
        {"string with shift 0", {F(MSG_FIELD_STRING, 0, 8)}, 0},
        // The group counts N + 1 elements.
        {"group", {F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_GROUP, 0, 3), F(MSG_FIELD_DWORD, 0, 0),
                   F(MSG_FIELD_STRING, 1, 4)}, 4 + 4 + 4 + 12 * 4},
        {"group of 129", {F(MSG_FIELD_GROUP, 0, 129), F(MSG_FIELD_DWORD, 0, 0)}, 0},
        {"empty group", {F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_GROUP, 0, 3)}, 0},
        {"two groups", {F(MSG_FIELD_GROUP, 0, 2), F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_GROUP, 0, 2),
                        F(MSG_FIELD_DWORD, 0, 0)}, 0},
        {"type 13", {13}, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> format = {1};
        format.insert(format.end(), c.fields.begin(), c.fields.end());
        // Zero can mark the fatal rows because even a message without fields has a size of 4.
        if (c.size)
            EXPECT_EQ(MsgFormatMaxSize(format.data(), uint32_t(format.size()), 512), c.size);
        else
            EXPECT_ASSERTS(MsgFormatMaxSize(format.data(), uint32_t(format.size()), 512));
    }
    // The first argument is the channel and the second the side. Bit 7 of the channel lifts the
    // outgoing limit from 512 to 4,096 bytes, and side 1 accepts only 512 where side 0 accepts
    // 4,096.
    EXPECT_EQ(MsgOutgoingLimit(0, 0), 512u);
    EXPECT_EQ(MsgOutgoingLimit(0x80, 0), 4096u);
    EXPECT_EQ(MsgIncomingLimit(0, 0), 4096u);
    EXPECT_EQ(MsgIncomingLimit(0, 1), 512u);
}

TEST(MsgChannel, RegistrationFaultsAreFatal) {
    const uint32_t one[] = {1, F(MSG_FIELD_DWORD, 0, 0)};
    // Each blob is within the 4,096 bytes allowed for incoming fields, but the group holds 2 + 1
    // elements, so the record needs over 12,288 bytes and breaks the total limit of 8,192.
    const uint32_t big[] = {2, F(MSG_FIELD_GROUP, 0, 2), F(MSG_FIELD_BLOB, 0, 4096)};
    // 600 bytes lie between the two limits: too much for an ordinary outgoing message, fine for an
    // incoming one on side 0.
    const uint32_t wide[] = {3, F(MSG_FIELD_BLOB, 0, 600)};
    const MsgOutEntry out[] = {{one, 2}};
    const MsgInEntry in[] = {{one, 2, Accept}};
    struct Case {
        const char * name;
        std::function<void()> second;
    } cases[] = {
        {"outgoing code twice", [&] { MsgRegisterProtocol(50, 0, out, 1, nullptr, 0); }},
        {"incoming code twice", [&] { MsgRegisterProtocol(50, 0, nullptr, 0, in, 1); }},
        {"no handler", [&] { const MsgInEntry e[] = {{wide, 2, nullptr}}; MsgRegisterProtocol(50, 0, nullptr, 0, e, 1); }},
        {"empty entry", [&] { const MsgInEntry e[] = {{wide, 0, Accept}}; MsgRegisterProtocol(50, 0, nullptr, 0, e, 1); }},
        {"record above 8,192", [&] { const MsgInEntry e[] = {{big, 3, Accept}}; MsgRegisterProtocol(50, 0, nullptr, 0, e, 1); }},
        {"outgoing blob above 512", [&] { const MsgOutEntry e[] = {{wide, 2}}; MsgRegisterProtocol(50, 0, e, 1, nullptr, 0); }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a valid registration of code 1 both ways, which the first two
        // cases then repeat. Unregistering afterwards gives the next case an empty channel.
        MsgRegisterProtocol(50, 0, out, 1, in, 1);
        EXPECT_ASSERTS(c.second());
        MsgUnregisterProtocol(50, 0);
    }
    // Incoming on side 0 allow 4,096 bytes; outgoing 512 unless bit 7 of the channel is set.
    const MsgInEntry wideIn[] = {{wide, 2, Accept}};
    const MsgOutEntry wideOut[] = {{wide, 2}};
    // These two calls pass by not asserting; there is no result to check.
    MsgRegisterProtocol(50, 0, nullptr, 0, wideIn, 1);
    MsgRegisterProtocol(0x80 | 50, 0, wideOut, 1, nullptr, 0);
    MsgUnregisterProtocol(50, 0);
    MsgUnregisterProtocol(0x80 | 50, 0);
}

TEST_F(MsgTest, ChannelsInUseRefuseRegistrationAndOutliveUnregistering) {
    // Nobody has registered channel 51, so no connection can be made on it.
    EXPECT_EQ(MsgConnCreate(nullptr, 51, MSG_KEY_EXCHANGE), nullptr);
    CMsgConn * conn = OpenEncrypted();
    const uint32_t one[] = {40};
    const MsgOutEntry out[] = {{one, 1}};
    EXPECT_ASSERTS(MsgRegisterProtocol(TEST_CHANNEL, 0, out, 1, nullptr, 0));
    // Unregistered while the connection lives: its tables stay until it goes.
    MsgUnregisterProtocol(TEST_CHANNEL, 0);
    // New connections are refused from here on, yet the existing one still decodes and delivers
    // the message fed next.
    EXPECT_EQ(MsgConnCreate(nullptr, TEST_CHANNEL, MSG_KEY_EXCHANGE), nullptr);
    EXPECT_EQ(Feed(conn, Seal(WireU16(CODE_EMPTY))), 1);
    EXPECT_EQ(s_delivered.size(), 1u);
    MsgConnDestroy(conn, false, 0);
    // The connection is gone already, so the fixture must not keep its pointer.
    m_conns.clear();
    SetUp();  // registered again for TearDown
}

TEST_F(MsgTest, TheFlushListSendsPendingOutputTogether) {
    MsgFlushList * list = MsgFlushListCreate(16);
    // Infinity means that no member has anything waiting.
    EXPECT_TRUE(std::isinf(MsgFlushListTimeToNext(list)));
    MsgFlushListFlushAll(list);  // an empty list does nothing

    CMsgConn * a = OpenEncrypted();
    CMsgConn * b = OpenEncrypted();
    MsgConnSetFlushList(a, list);
    MsgConnSetFlushList(b, list);
    const uint32_t empty = CODE_EMPTY;
    MsgSend(a, 4, &empty);
    MsgSend(b, 4, &empty);
    MsgSend(a, 4, &empty);
    // The first flush is due at once.
    EXPECT_LE(MsgFlushListTimeToNext(list), 0.0);
    const size_t before = s_sent.size();
    MsgFlushListFlushAll(list);
    // Three messages of 2 bytes each: the code takes 4 bytes in the record but only 2 on the wire.
    // Taking the difference leaves out whatever was sent earlier.
    EXPECT_EQ(s_sent.size() - before, 6u);
    EXPECT_EQ(MsgConnPending(a) + MsgConnPending(b), 0u);
    EXPECT_TRUE(std::isinf(MsgFlushListTimeToNext(list)));

    // With a long interval the next flush waits.
    MsgFlushListSetInterval(list, 100000);
    MsgSend(b, 4, &empty);
    const double wait = MsgFlushListTimeToNext(list);
    EXPECT_GT(wait, 99.0);
    EXPECT_LE(wait, 100.0);
    EXPECT_EQ(MsgConnPending(b), 2u);
    // A destroyed member leaves the list.
    MsgConnDestroy(b, false, 0);
    // Connection b was opened last, so it is the last entry.
    m_conns.pop_back();
    EXPECT_TRUE(std::isinf(MsgFlushListTimeToNext(list)));
    MsgSend(a, 4, &empty);
    // Destroying the list neither sends nor drops the output of its members: a keeps its 2 pending
    // bytes and stays usable.
    MsgFlushListDestroy(list);
    EXPECT_EQ(MsgConnPending(a), 2u);
}
