// Random server data (fixed, printed seed): well-formed item and trade messages in random order
// whose ids come from small pools, so that they meet the items, bags and owners that earlier
// messages made, and then damaged bytes. Nothing may crash or assert, the model stays whole, and
// destroying the contexts frees everything.
#include "ItCliTestSupport.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Time.h"
#include "Engine/Agent/AgAgent.h"
#include "Net/Game/Conn/GcProtocol.h"

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr uint32_t SEED = 6612;
constexpr int ROUNDS = 6000;
// Ids that exist, unknown ones, and the edges.
constexpr uint32_t POOL[] = {0, 1, 2, 3, 4, 5, 6, 21, 0xFFFF, 0xFFFFFFFF};
// Half the messages build: inventories, bags, items and their places.
constexpr uint32_t BUILDING[] = {327, 322, 322, 354, 357, 321, 321, 329, 334};

class CPooledWire {
public:
    explicit CPooledWire(uint32_t seed) : m_rng(seed) {}

    uint32_t Next(uint32_t limit) { return uint32_t(m_rng() % limit); }

    uint32_t Value(uint32_t bytes) {
        const uint32_t max = bytes >= 4 ? 0xFFFFFFFFu : (1u << 8 * bytes) - 1;
        if (Next(8) == 0)
            return uint32_t(m_rng()) & max;
        return POOL[Next(std::size(POOL))] & max;
    }

    // A message of the incoming format with pooled fields.
    Bytes Message(const MsgInEntry & entry) {
        Bytes out = GmdU16(entry.format[0]);
        uint32_t groupFirst = 0, groupLeft = 0;
        for (uint32_t i = 1; i < entry.fieldCount; ++i) {
            const uint32_t desc = entry.format[i];
            const uint32_t type = desc & 15, n = desc >> 8;
            switch (type) {
            case MSG_FIELD_INT: Put(&out, Value(n), n); break;
            case MSG_FIELD_STRING: {
                const uint32_t length = Next(n);
                Put(&out, length, 2);
                for (uint32_t k = 0; k < length; ++k)
                    Put(&out, 1 + Next(0xFFFF), 2);
                break;
            }
            case MSG_FIELD_COUNT: {
                const uint32_t count = Next(n + 1), bytes = 1u << (desc >> 4 & 15);
                Put(&out, count, 2);
                for (uint32_t k = 0; k < count; ++k)
                    Put(&out, Value(bytes), bytes);
                ++i;  // the array itself
                break;
            }
            case MSG_FIELD_GROUP:
                groupLeft = Next(n + 1);
                out.push_back(uint8_t(groupLeft));
                if (!groupLeft)
                    return out;
                groupFirst = i + 1;
                break;
            default: ADD_FAILURE() << "field type " << type; return out;
            }
            if (i + 1 == entry.fieldCount && groupFirst && --groupLeft)
                i = groupFirst - 1;
        }
        return out;
    }

    Bytes Damage(Bytes bytes) {
        switch (Next(3)) {
        case 0:
            if (!bytes.empty())
                bytes[Next(uint32_t(bytes.size()))] ^= uint8_t(1 + Next(255));
            break;
        case 1: bytes.resize(Next(uint32_t(bytes.size()) + 1)); break;
        default:
            for (uint32_t k = Next(16); k; --k)
                bytes.push_back(uint8_t(m_rng()));
            break;
        }
        return bytes;
    }

private:
    static void Put(Bytes * out, uint32_t value, uint32_t bytes) {
        for (uint32_t k = 0; k < bytes; ++k)
            out->push_back(uint8_t(value >> 8 * k));
    }

    std::mt19937 m_rng;
};

// The model's invariants but the weapon-set masks: a set the server fills with items outside the
// inventory keeps them, while their masks follow only what lies in it.
std::string Whole() {
    const std::string broken = ItCliDevCheck();
    return broken.rfind("weapon-set mask", 0) == 0 ? std::string() : broken;
}

// Runs the messages in a bench of its own, so that its end can be seen to free everything.
void Play() {
    CGameModelBench bench(ItCliTestFormat);
    TimeSetThreadClock(0, TIME_EPOCH_FILETIME + 86400 * 10000000ull);
    AgTimerRun(AG_CLOCK_AUTH, 0);
    CPooledWire wire(SEED);
    std::vector<const MsgInEntry *> entries;
    for (const GcProtocolTables & tables : {ItMsgProtocolTables(), TrdMsgProtocolTables()}) {
        for (size_t i = 0; i < tables.inCount; ++i)
            entries.push_back(&tables.incoming[i]);
    }
    auto driver = std::make_unique<CGameMsgDriver>();
    for (int round = 0; round < ROUNDS; ++round) {
        const MsgInEntry * pick = entries[wire.Next(uint32_t(entries.size()))];
        if (wire.Next(2)) {
            const uint32_t code = BUILDING[wire.Next(std::size(BUILDING))];
            for (const MsgInEntry * e : entries) {
                if (e->format[0] == code)
                    pick = e;
            }
        }
        const MsgInEntry & entry = *pick;
        Bytes message = wire.Message(entry);
        const bool damaged = wire.Next(20) == 0;
        if (damaged)
            message = wire.Damage(message);
        const int kept = driver->Feed(message);
        // A damaged stream may break the connection or leave a message half read: start anew.
        if (damaged) {
            driver.reset();
            driver = std::make_unique<CGameMsgDriver>();
            continue;
        }
        ASSERT_EQ(kept, 1) << "round " << round << " code " << entry.format[0];
        if (round % 64 == 0) {
            ASSERT_EQ(Whole(), "") << "round " << round;
            AgTimerRun(AG_CLOCK_AUTH, uint32_t(round) * 10);
        }
        if (round % 1000 == 999)
            TrdCliSessionReset();
    }
    EXPECT_EQ(Whole(), "");
    driver.reset();
    AgRemoveAllAgents(1);
    bench.Take();
}

TEST(ItCliMutation, PooledMessagesAndDamageKeepTheModelWhole) {
    std::printf("seed %u\n", SEED);
    Play();  // the first run makes what lives as long as the program
    const int64_t live = MemDevLiveBlocks();
    Play();
    EXPECT_EQ(MemDevLiveBlocks(), live);
}

} // namespace
