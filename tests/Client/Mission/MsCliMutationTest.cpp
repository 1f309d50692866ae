// Damaged and extreme server data (fixed, printed seed): the mission messages with random field
// values, floods of text fragments, chat history requests and damaged friend answers. Nothing may
// crash or assert, and no message breaks the connection.
#include "Client/MsCliTestSupport.h"
#include "Client/Communication/CommCli.h"
#include "Client/Friends/Friend.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Support/GameMsgDriver.h"

#include <cstring>
#include <random>

namespace {

constexpr uint32_t SEED = 65117;
constexpr int ROUNDS = 4000;

// The mission messages the client's own handlers take, and 265.
bool Built(uint32_t code) {
    static const uint32_t codes[] = {371, 383, 384, 386, 388, 389, 390, 391, 392, 396, 397, 398, 399, 400, 401, 402,
                                     404, 409, 414, 415, 416, 421, 422, 423, 424, 425, 427, 428, 429, 430, 431, 432,
                                     433, 434, 435, 436, 437, 438};
    for (uint32_t c : codes)
        if (c == code)
            return true;
    return false;
}

class CRandomWire {
public:
    explicit CRandomWire(uint32_t seed) : m_rng(seed) {}

    uint32_t Next(uint32_t limit) { return uint32_t(m_rng() % limit); }

    // An integer of n bytes, often at its edges.
    uint32_t Int(uint32_t bytes) {
        // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined; one
        // byte gives 255, two give 0xFFFF.
        const uint32_t max = bytes >= 4 ? 0xFFFFFFFFu : (1u << 8 * bytes) - 1;
        switch (Next(5)) {
        case 0: return 0;
        case 1: return max;
        case 2: return Next(40);
        default: return uint32_t(m_rng()) & max;
        }
    }

    // A message of the format with random fields, as the server sends it.
    std::vector<uint8_t> Message(const uint32_t * format, uint32_t fields) {
        // format[0] is the message code and goes out first as 16 bits; fields counts it too, so
        // the loop starts at 1.
        std::vector<uint8_t> out = GmdU16(format[0]);
        for (uint32_t i = 1; i < fields; ++i) {
            // A descriptor holds the field type in bits 0-3 and its size or limit from bit 8 up;
            // count fields also use bits 4-7.
            const uint32_t type = format[i] & 15, n = format[i] >> 8;
            switch (type) {
            case MSG_FIELD_RAW32:
            case MSG_FIELD_DWORD: Put(&out, Int(4), 4); break;
            case MSG_FIELD_DWORD2: Put(&out, Int(4), 4), Put(&out, Int(4), 4); break;
            case MSG_FIELD_DWORD3: for (int k = 0; k < 3; ++k) Put(&out, Int(4), 4); break;
            case MSG_FIELD_INT: Put(&out, Int(n), n); break;
            case MSG_FIELD_BLOB: for (uint32_t k = 0; k < n; ++k) out.push_back(uint8_t(m_rng())); break;
            case MSG_FIELD_STRING: {
                // n - 1 is the longest length sent, and at least half the draws take it, to press
                // on the field's upper limit. n must not be 0.
                const uint32_t length = Next(2) ? n - 1 : Next(n);
                Put(&out, length, 2);
                for (uint32_t k = 0; k < length; ++k)
                    Put(&out, 1 + Next(0xFFFF), 2);
                break;
            }
            case MSG_FIELD_COUNT: {
                // count may be 0 or the full n, and shift is the base-2 logarithm of the element
                // size: 2 means four-byte elements.
                const uint32_t count = Next(n + 1), shift = (format[i] >> 4) & 15;
                Put(&out, count, 2);
                for (uint32_t k = 0; k < count; ++k)
                    Put(&out, Int(1u << shift), 1u << shift);
                // The array has its own descriptor, which would otherwise be read as a further
                // field.
                ++i;   // the array itself
                break;
            }
            default: ADD_FAILURE() << "field type " << type; break;
            }
        }
        return out;
    }

    std::mt19937 & Rng() { return m_rng; }

private:
    static void Put(std::vector<uint8_t> * out, uint32_t value, uint32_t bytes) {
        // Low byte first: 0x1234 in two bytes is written as 34 12.
        for (uint32_t k = 0; k < bytes; ++k)
            out->push_back(uint8_t(value >> 8 * k));
    }

    std::mt19937 m_rng;
};

using MsCliMutation = MsCliTest;

TEST_F(MsCliMutation, RandomMissionMessagesNeitherCrashNorBreakTheConnection) {
    std::printf("seed %u\n", SEED);
    CCommGroup group;
    CGameMsgDriver driver;
    CRandomWire wire(SEED);
    const GcProtocolTables tables = MsMsgProtocolTables();
    std::vector<const MsgInEntry *> entries;
    for (size_t i = 0; i < tables.inCount; ++i)
        if (Built(tables.incoming[i].format[0]))
            entries.push_back(&tables.incoming[i]);
    ASSERT_EQ(entries.size(), 38u);
    for (int round = 0; round < ROUNDS; ++round) {
        const MsgInEntry * entry = entries[wire.Next(uint32_t(entries.size()))];
        // The message follows its format whatever the values in it, so the connection has to take
        // it and Feed has to return 1.
        ASSERT_EQ(driver.Feed(wire.Message(entry->format, entry->fieldCount)), 1) << "round " << round;
        if (round % 97 == 0)
            MsCliAdvanceProgress(float(wire.Int(4)) / 1000.0f);
        // Eight resets in 4000 rounds, the first at round 0, so messages also arrive on state that
        // many others have built up.
        if (round % 500 == 0)
            MsCliReset();
        Take();
    }
    // A flood of full fragments, then the text closes.
    const std::wstring fragment(121, L'z');
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(driver.Feed(GmdMsg(436, {GmdStr(fragment)})), 1);
    ASSERT_EQ(driver.Feed(GmdMsg(383, {GmdU8(1)})), 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(driver.Feed(GmdMsg(265, {GmdU32(wire.Int(4))})), 1);
    uint32_t remaining = 0;
    MsCliGetTimerRemaining(&remaining);
    MsCliProgressEntry bar{};
    // The results are ignored: the calls just have to survive the state left by the random
    // messages, for indexes in use or not.
    for (uint32_t index = 0; index < 256; ++index)
        MsCliProgressGetEntry(index, &bar);
    MsCliReset();
}

TEST_F(MsCliMutation, DamagedFriendAnswersAreRefusedOrApplied) {
    std::printf("seed %u\n", SEED);
    FriendTableResetAll();
    CRandomWire wire(SEED + 1);
    const uint32_t ids[] = {38, 39, 40, 44, 45};
    for (int round = 0; round < ROUNDS; ++round) {
        // The 128 bytes of payload room match the largest length drawn below, as Next(129) ends at
        // 128. The buffer is new and zeroed each round, so nothing of an earlier answer remains
        // behind a short one.
        std::vector<uint8_t> buffer(sizeof(EvtAppMessage) + 128);
        const uint32_t bytes = wire.Next(2) ? wire.Next(129) : 104;
        const EvtAppMessage header{ids[wire.Next(5)], 0, bytes};
        std::memcpy(buffer.data(), &header, sizeof header);
        for (uint32_t k = 0; k < bytes; ++k) {
            // Small names most of the time, so that answers meet entries.
            const uint32_t r = wire.Next(8);
            // Read as little-endian 16-bit units, an even byte of 'a' to 'e' followed by a 0 makes
            // one letter; about three draws in eight take a byte from Int instead.
            buffer[sizeof header + k] = uint8_t(r < 5 ? (k & 1 ? 0 : 'a' + r) : wire.Int(1));
        }
        FriendOnServerEvent(nullptr, buffer.data());
        Take();
    }
    uint32_t cursor = 0, count = 0;
    while (FriendNext(&cursor))
        ++count;
    uint32_t byType = 0;
    for (uint32_t type = 0; type < FRIEND_TYPES; ++type)
        byType += FriendGetCategoryCount(type);
    // The walk over the entries and the counts kept per type have to agree, however damaged the
    // answers were.
    EXPECT_EQ(count, byType);
    FriendTableResetAll();
}

} // namespace
