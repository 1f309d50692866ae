// Extreme and damaged party data (fixed, printed seed): well-formed party messages whose ids come
// from a small pool (parties 0, 1, 2 and 65535, unknown players), mixed with the character
// client's calls and the queries, then damaged wire bytes. Nothing may crash or assert, no
// well-formed message breaks the connection, and the reset leaves no party, battle or entry behind.
#include "PyCliTestSupport.h"
#include "Client/Party/PyCli.h"
#include "Client/Party/PyCliModel.h"
#include "Net/Game/Conn/GcProtocol.h"

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr uint32_t SEED = 46701;
constexpr int ROUNDS = 6000;

class CPartyWire {
public:
    explicit CPartyWire(uint32_t seed) : m_rng(seed) {}

    uint32_t Next(uint32_t limit) { return uint32_t(m_rng() % limit); }

    // Ids that meet each other: parties, players, agents and entries.
    uint32_t Id() {
        static const uint32_t pool[] = {0, 1, 2, 3, 5, 6, 7, 65535};
        return Next(6) ? pool[Next(8)] : Next(0x10000);
    }

    uint32_t Byte() { return Next(4) ? Next(9) : Next(256); }

    // A well-formed message of the format.
    Bytes Message(const uint32_t * format, uint32_t fields) {
        Bytes out = GmdU16(format[0]);
        for (uint32_t i = 1; i < fields; ++i) {
            const uint32_t type = format[i] & 15, n = format[i] >> 8;
            Bytes field;
            switch (type) {
            case MSG_FIELD_INT: field = n == 1 ? GmdU8(Byte()) : n == 2 ? GmdU16(Id()) : GmdU32(uint32_t(m_rng())); break;
            case MSG_FIELD_STRING: field = PyStr(std::wstring(Next(n), wchar_t('a' + Next(26)))); break;
            case MSG_FIELD_COUNT: {
                const uint32_t count = Next(n + 1);
                field = GmdU16(count);
                for (uint32_t k = 0; k < count; ++k)
                    field = GmdCat({field, GmdU16(Id())});
                ++i;   // the array itself
                break;
            }
            case MSG_FIELD_GROUP: {
                // The group repeats the remaining 32-bit fields.
                const uint32_t count = Next(n + 1);
                field = GmdU8(count);
                for (uint32_t k = 0; k < count * (fields - i - 1); ++k)
                    field = GmdCat({field, GmdU32(Id())});
                i = fields;
                break;
            }
            default: ADD_FAILURE() << "field type " << type; break;
            }
            out.insert(out.end(), field.begin(), field.end());
        }
        return out;
    }

    // Bytes changed, cut or added.
    Bytes Damage(Bytes bytes) {
        switch (Next(3)) {
        case 0:
            for (uint32_t k = Next(4) + 1; k && bytes.size() > 2; --k)
                bytes[2 + Next(uint32_t(bytes.size() - 2))] = uint8_t(m_rng());
            break;
        case 1: bytes.resize(2 + Next(uint32_t(bytes.size() - 1))); break;
        default:
            for (uint32_t k = Next(8) + 1; k; --k)
                bytes.push_back(uint8_t(m_rng()));
            break;
        }
        return bytes;
    }

private:
    std::mt19937 m_rng;
};

using PyCliMutation = PyCliBench;

TEST_F(PyCliMutation, ExtremeAndDamagedPartyDataNeitherCrashesNorLeavesAnythingAfterTheReset) {
    std::printf("seed %u\n", SEED);
    // One connection at a time: a message the parser refuses ends it, and a new one follows.
    auto driver = std::make_unique<CGameMsgDriver>();
    CPartyWire wire(SEED);
    const GcProtocolTables tables = PyMsgProtocolTables();
    for (int round = 0; round < ROUNDS; ++round) {
        const MsgInEntry & entry = tables.incoming[wire.Next(uint32_t(tables.inCount))];
        ASSERT_EQ(driver->Feed(wire.Message(entry.format, entry.fieldCount)), 1) << "round " << round;
        switch (wire.Next(8)) {
        case 0: PyCliSetMemberAgent(wire.Id(), wire.Next(3) ? wire.Id() : 0); break;
        case 1: PyCliAddMinion(wire.Id(), wire.Id()); break;
        case 2: PyCliRemoveMinion(wire.Id(), wire.Id()); break;
        case 3: {
            const uint32_t party = wire.Id();
            for (uint32_t i = 0; PyCliPartyGetSlot(party, i); ++i) {}
            PyCliPartyFindSlotByAgent(party, wire.Id());
            PyCliPartyFindSlotByPlayer(party, wire.Id());
            if (PyCliGetContext()->own)
                for (uint32_t n = 0; PyCliGetArrivedMember(n); ++n) {}
            break;
        }
        case 4: {
            uint32_t cursor = 0;
            while (PyCliGetParty(&cursor)) {}
            cursor = 0;
            while (PyCliSearchNextEntry(&cursor)) {}
            break;
        }
        default: break;
        }
        if (round % 1000 == 999)
            PyCliReset();
        Take();
    }

    // Damaged wire bytes.
    for (int round = 0; round < ROUNDS / 2; ++round) {
        const MsgInEntry & entry = tables.incoming[wire.Next(uint32_t(tables.inCount))];
        if (!driver->Feed(wire.Damage(wire.Message(entry.format, entry.fieldCount)))) {
            driver.reset();
            driver = std::make_unique<CGameMsgDriver>();
        }
        Take();
    }

    PyCliReset();
    const std::string dump = PyCliDevDump();
    for (const char * line : {"\nown ", "\nparty ", "\nbattle ", "\nentry "})
        EXPECT_EQ(dump.find(line), std::string::npos) << dump;
    EXPECT_NE(dump.find("\nincoming [] outgoing [] arrivals []\nrecord [] []\n"), std::string::npos) << dump;
}

} // namespace
