// Damaged and extreme data for the gadget and chat clients (fixed, printed seed): gadget
// messages with random numbers, sequences and agents, floods of dialog pieces, and truncated,
// unterminated and flooding whisper messages. Nothing may crash or assert, and no gadget message
// breaks the connection.
#include "App/PrApi.h"
#include "Base/rtl/Time.h"
#include "Client/Chat/Ct.h"
#include "Client/Chat/CtFilter.h"
#include "Client/Gadget/GdCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Events/Evt.h"
#include "Engine/Map/MapProp.h"
#include "Client/MsCliTestSupport.h"
#include "Support/GameMsgDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Both tests seed their own CWire from this value, so each can be replayed alone from the printed
// seed. The random engine's output is fixed by the C++ standard.
constexpr uint32_t SEED = 27066;
constexpr int ROUNDS = 2000;

// Gives an empty text for each notification: these tests never compare what the model announces.
std::string Nothing(uint32_t, const void *) {
    return {};
}

class CWire {
public:
    explicit CWire(uint32_t seed) : m_rng(seed) {}
    // Returns 0 to limit - 1. The limit must not be 0, since the modulo would be undefined.
    uint32_t Next(uint32_t limit) { return uint32_t(m_rng() % limit); }
    // A value often at the edges of its width.
    uint32_t Int(uint32_t bytes) {
        // One byte gives 0xFF and two give 0xFFFF. Four bytes are handled apart because shifting a
        // 32-bit value by 32 is undefined.
        const uint32_t max = bytes >= 4 ? 0xFFFFFFFFu : (1u << 8 * bytes) - 1;
        switch (Next(4)) {
        case 0: return 0;
        case 1: return max;
        case 2: return Next(40);
        default: return uint32_t(m_rng()) & max;
        }
    }
    // Length runs from 0 to units - 1, so Text(32) yields at most 31 units. About a quarter of the
    // units come from 1 to 0xFFFE, so no zero ends the text early.
    std::wstring Text(uint32_t units) {
        std::wstring text(Next(units), L'a');
        for (wchar_t & c : text)
            c = wchar_t(Next(4) ? L'a' + Next(26) : 1 + Next(0xFFFE));
        return text;
    }

private:
    std::mt19937 m_rng;
};

// Only the agent, identity and kind vary. The first point, (100, 100), lies inside the world
// bounds the test sets, while two later points are infinite.
std::vector<uint8_t> Agent33(uint32_t agent, uint32_t identity, uint32_t kind) {
    const float inf = std::numeric_limits<float>::infinity();
    const auto point = [](float x, float y) { return GmdCat({GmdF32(x), GmdF32(y)}); };
    return GmdMsg(33, {GmdU32(agent), GmdU32(identity), GmdU8(kind), GmdU8(0), point(100, 100), GmdU16(0),
                       point(1, 0), GmdU8(1), GmdF32(100), GmdF32(1), GmdF32(20), GmdU32(0), GmdF32(20), GmdU32(0),
                       GmdU32(0), GmdU32(0), GmdU32(0), point(0, 0), point(inf, inf), GmdU16(0), GmdU32(0),
                       point(inf, inf), GmdU16(0)});
}

TEST(GdCtMutation, GadgetMessagesNeverAssert) {
    std::printf("seed %u\n", SEED);
    CWire wire(SEED);
    CGameModelBench bench(Nothing);
    CGameMsgDriver driver;
    AgSetWorldBounds(0, 0, 1000, 1000);
    for (int round = 0; round < ROUNDS; ++round) {
        // Ids 1 to 8 only, so that messages for the same agent meet often within the rounds.
        const uint32_t agent = 1 + wire.Next(8);
        std::vector<uint8_t> m;
        // Draws 0 to 15 build a message; 16 falls to the default, which feeds nothing.
        switch (wire.Next(17)) {
        case 0: m = GmdMsg(266, {GmdU32(wire.Int(4)), GmdU32(wire.Int(4)), GmdU32(wire.Int(4)), GmdU8(wire.Int(1)),
                                 GmdStr(wire.Text(32))}); break;
        case 1: m = GmdMsg(267, {GmdU32(wire.Int(4))}); break;
        case 2: m = GmdMsg(268, {GmdU32(agent), GmdStr(wire.Text(122))}); break;
        case 3:
            // A flood of pieces.
            for (uint32_t n = wire.Next(300); n--;) {
                // Up to 299 pieces are joined in one buffer, so a single Feed delivers them back
                // to back. A draw of 0 leaves the buffer empty.
                const std::vector<uint8_t> piece = GmdMsg(270, {GmdStr(std::wstring(121, L'p'))});
                m.insert(m.end(), piece.begin(), piece.end());
            }
            break;
        case 4: m = GmdMsg(271, {GmdU32(agent)}); break;
        case 5: m = GmdMsg(272, {GmdU32(agent)}); break;
        // The byte runs from 26 to 255; lower values are not sent.
        case 6: m = GmdMsg(273, {GmdU16(wire.Int(2)), GmdU8(26 + wire.Next(230)), GmdU32(wire.Int(4))}); break;
        case 7: m = GmdMsg(274, {GmdU16(wire.Int(2)), GmdU8(wire.Int(1))}); break;
        case 8: m = GmdMsg(275, {GmdU16(wire.Int(2)), GmdU32(wire.Int(4))}); break;
        case 9: m = GmdMsg(276, {GmdU16(wire.Int(2)), GmdU32(wire.Int(4)), GmdU32(wire.Int(4))}); break;
        case 10: m = GmdMsg(277, {GmdU32(agent), GmdU8(wire.Int(1))}); break;
        case 11: m = GmdMsg(278, {GmdU32(agent), GmdStr(wire.Text(32))}); break;
        case 12: m = GmdMsg(279, {GmdU32(agent), GmdU32(wire.Int(4))}); break;
        case 13: m = GmdMsg(280, {GmdU32(agent), GmdU32(wire.Int(4))}); break;
        case 14: m = Agent33(agent, wire.Int(4), 2 + wire.Next(2)); break;
        case 15: m = GmdMsg(34, {GmdU32(agent)}); break;
        default:
            // A random index may have no callback, hence the null test. The continue then skips
            // both the feed and the clock step.
            if (MapPropTextureFn callback = MapDevPropTextureCallback(wire.Int(2)))
                callback(nullptr, wire.Int(4), wire.Next(2));
            continue;
        }
        if (m.empty())
            continue;
        // Stops at the first refusal, as later rounds would only feed a connection that is already
        // broken.
        ASSERT_EQ(driver.Feed(m), 1) << "round " << round;
        AgAdvanceTime(int32_t(wire.Next(50)));
    }
    AgRemoveAllAgents(1);
}

TEST(GdCtMutation, WhisperMessagesNeverAssert) {
    std::printf("seed %u\n", SEED);
    CWire wire(SEED);
    CGameModelBench bench(Nothing);
    // The thread clock starts at 0 and moves only through the advance at the end of a round, so
    // timing repeats with the seed.
    TimeSetThreadClock(0, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    CtFilterTestReset();
    PrefLoad();
    CtStartup();
    CtChatEditEnable();
    for (int round = 0; round < ROUNDS; ++round) {
        // Random bytes of random length: truncated payloads and names without terminators.
        std::vector<uint8_t> buffer(sizeof(EvtAppMessage) + wire.Next(1200));
        // The header's room is left for the copy below. About one byte in 768 is zero (a third of
        // the bytes, 1 in 256 of those), so names seldom end by themselves.
        for (size_t i = sizeof(EvtAppMessage); i < buffer.size(); ++i)
            buffer[i] = uint8_t(wire.Next(3) ? 'a' + wire.Next(26) : wire.Next(256));
        // Ids run from 45 to 50. The byte count is the true payload length: the damage is in the
        // content, not in the count.
        const EvtAppMessage header{45 + wire.Next(6), 0, uint32_t(buffer.size() - sizeof(EvtAppMessage))};
        std::memcpy(buffer.data(), &header, sizeof header);
        // 123 would start a login: left to its own tests.
        if (header.messageId == 46 && header.bytes >= 4 && buffer[sizeof header] == 123)
            continue;
        CtOnServerEvent(nullptr, buffer.data());
        if (wire.Next(50) == 0)
            CtChatLogSetWhisperDelivery(wire.Next(2));
        TimeAdvanceThreadClock(wire.Next(5000));
    }
    // The loop may have left the setting at 0, so it is put to 1 before the shutdown.
    CtChatLogSetWhisperDelivery(1);
    CtShutdown();
    PrefTestReset();
    // Undoes TimeUseThreadClocks, so that later tests in the process do not run on the simulated
    // clock.
    TimeUseRealClock();
}

} // namespace
