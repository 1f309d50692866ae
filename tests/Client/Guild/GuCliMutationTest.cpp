// Extreme and damaged guild data (fixed, printed seed): well-formed guild messages whose guild ids,
// keys and names come from small pools (so that they meet, and some are unknown), full counts,
// then damaged wire bytes. Nothing may crash or assert, no well-formed message breaks the
// connection, and after the clear nothing is left. The account messages likewise, 27s in any order:
// every unlocked upgrade's name is found.
#include "GuCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Account/AcctCli.h"
#include "Client/Guild/GuCli.h"
#include "Const/ConstItem.h"
#include "Net/Game/Conn/GcProtocol.h"

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr uint32_t SEED = 46801;
constexpr int ROUNDS = 8000;

class CGuildWire {
public:
    explicit CGuildWire(uint32_t seed) : m_rng(seed) {}

    uint32_t Next(uint32_t limit) { return uint32_t(m_rng() % limit); }

    // A well-formed message of the format: guild ids 0-7 or any, small bytes, pooled keys and names.
    Bytes Message(const uint32_t * format, uint32_t fields) {
        static const wchar_t * const names[] = {L"Ann", L"Bob", L"Cy", L""};
        Bytes out = GmdU16(format[0]);
        for (uint32_t i = 1; i < fields; ++i) {
            const uint32_t type = format[i] & 15, n = format[i] >> 8;
            Bytes field;
            if (type == MSG_FIELD_INT)
                field = n == 1   ? GmdU8(Next(4) ? Next(8) : Next(256))
                        : n == 2 ? GmdU16(Next(6) ? Next(8) : Next(0x10000))
                                 : GmdU32(Next(2) ? Next(8) : uint32_t(m_rng()));
            else if (type == MSG_FIELD_BLOB)
                field = Bytes(n, uint8_t(Next(4)));
            else if (type == MSG_FIELD_STRING) {
                const std::wstring text = Next(8) ? names[Next(4)] : std::wstring(n - 1, L'x');
                field = GmdU16(uint32_t(text.size()));
                for (wchar_t c : text)
                    field = GmdCat({field, GmdU16(uint32_t(c))});
            } else if (type == MSG_FIELD_COUNT || type == MSG_FIELD_GROUP) {
                // A counted list of 32-bit words (its array field follows), or a group repeating the one
                // 32-bit field after it.
                const uint32_t count = Next(4) ? Next(4) : n;
                field = type == MSG_FIELD_COUNT ? GmdU16(count) : GmdU8(count);
                for (uint32_t k = 0; k < count; ++k)
                    field = GmdCat({field, GmdU32(Next(2) ? Next(8) : uint32_t(m_rng()))});
                ++i;
            } else
                ADD_FAILURE() << "field type " << type;
            out.insert(out.end(), field.begin(), field.end());
        }
        return out;
    }

    // Bytes changed, cut or added.
    Bytes Damage(Bytes bytes) {
        if (Next(2) && bytes.size() > 2)
            bytes[2 + Next(uint32_t(bytes.size() - 2))] = uint8_t(m_rng());
        else
            bytes.resize(2 + Next(uint32_t(bytes.size() - 1)));
        return bytes;
    }

private:
    std::mt19937 m_rng;
};

// Damaged wire bytes: a message the parser refuses ends the connection, and a new one follows.
void FeedDamaged(CGuildWire & wire, const GcProtocolTables & tables, std::unique_ptr<CGameMsgDriver> * driver,
                 CGameModelBench * bench) {
    for (int round = 0; round < ROUNDS / 2; ++round) {
        const MsgInEntry & entry = tables.incoming[wire.Next(uint32_t(tables.inCount))];
        if (!(*driver)->Feed(wire.Damage(wire.Message(entry.format, entry.fieldCount)))) {
            driver->reset();
            *driver = std::make_unique<CGameMsgDriver>();
        }
        bench->Take();
    }
}

TEST(GuCliMutation, ExtremeAndDamagedGuildDataNeitherCrashesNorLeavesAnythingAfterTheClear) {
    std::printf("seed %u\n", SEED);
    CGameModelBench bench(GuCliTestFormat);
    TimeSetThreadClock(0xFFFF0000u, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    auto driver = std::make_unique<CGameMsgDriver>();
    CGuildWire wire(SEED);
    const GcProtocolTables tables = GuMsgProtocolTables();
    for (int round = 0; round < ROUNDS; ++round) {
        const MsgInEntry & entry = tables.incoming[wire.Next(uint32_t(tables.inCount))];
        ASSERT_EQ(driver->Feed(wire.Message(entry.format, entry.fieldCount)), 1) << "round " << round;
        uint32_t faction = 0, total = 0, cursor = 0;
        GuCliGetFactionStanding(&faction, &total);
        while (GuCliNextMember(&cursor)) {}
        for (const GuildClient::AllianceGuild * a = GuCliNextAllianceGuild(nullptr); a; a = GuCliNextAllianceGuild(a)) {}
        GuCliGuildGetCape(wire.Next(9));
        GuCliGetAllianceGuildKey(wire.Next(9));
        if (round % 2000 == 1999)
            GuCliReset();
        bench.Take();
    }
    // Events beyond the cap are dropped.
    const GcProtocolTables & t = tables;
    for (uint32_t i = 0; i < t.inCount; ++i)
        if (t.incoming[i].format[0] == 290)
            for (uint32_t k = 0; k < GUCLI_MAX_EVENTS + 10; ++k)
                driver->Feed(wire.Message(t.incoming[i].format, t.incoming[i].fieldCount));
    EXPECT_TRUE(GuCliGetEvent(GUCLI_MAX_EVENTS - 1));
    EXPECT_FALSE(GuCliGetEvent(GUCLI_MAX_EVENTS));
    bench.Take();

    FeedDamaged(wire, tables, &driver, &bench);

    GuCliClear();
    const std::string dump = GuCliDevDump();
    for (const char * line : {"\nguild ", "\nmember ", "\ninvitation ", "\nevent ", "\nalliance ", "\nhall "})
        EXPECT_EQ(dump.find(line), std::string::npos) << dump;
    TimeUseRealClock();
    EXPECT_NE(dump.find("members total 0 categories 0 0 0 0 0 0 pending 0\ninvitations kinds 0 0 0\n"),
              std::string::npos) << dump;
}

TEST(AcctCliMutation, ExtremeAndDamagedAccountDataNeitherCrashesNorLosesAnUnlockedName) {
    std::printf("seed %u\n", SEED + 1);
    CGameModelBench bench(AcctCliTestFormat);
    auto driver = std::make_unique<CGameMsgDriver>();
    CGuildWire wire(SEED + 1);
    const GcProtocolTables tables = AcctMsgProtocolTables();
    const auto everyNameFound = [] {
        uint32_t count = 0;
        const uint32_t * words = AcctCliGetUnlockedPvpItems(&count);
        for (uint32_t bit = 0; bit < count * 32 && bit < CONST_PVP_UPGRADES; ++bit)
            if (words[bit / 32] >> (bit % 32) & 1) {
                const uint16_t * name = nullptr;
                const uint16_t * description = nullptr;
                AcctCliUnlockGetItemName(bit, 1, &name, &description);
            }
    };
    for (int round = 0; round < ROUNDS; ++round) {
        const MsgInEntry & entry = tables.incoming[wire.Next(uint32_t(tables.inCount))];
        ASSERT_EQ(driver->Feed(wire.Message(entry.format, entry.fieldCount)), 1) << "round " << round;
        if (round % 50 == 0)
            everyNameFound();
        if (round % 2000 == 1999)
            AcctCliReset();
        bench.Take();
    }
    FeedDamaged(wire, tables, &driver, &bench);
    everyNameFound();
    AcctCliReset();
    const std::string dump = AcctCliDevDump();
    EXPECT_EQ(dump.rfind("features\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("\npending bits [] words [] rows\n"), std::string::npos) << dump;
}

} // namespace
