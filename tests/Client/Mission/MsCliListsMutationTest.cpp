// Damaged and extreme tournament, observe and feat messages (fixed, printed seed): ids at their
// edges, refresh ends without a begin, participant floods, lists of 0-2 parties. Nothing may crash
// or assert, and no message breaks the connection.
#include "Client/MsCliListsSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliFeat.h"
#include "Client/Mission/MsCliObserve.h"
#include "Client/Mission/MsCliTourn.h"

#include <cstdio>
#include <random>

namespace {

// Adding, removing or reordering a draw changes the messages after it, so the seed repeats a run
// only while the test code stays the same.
constexpr uint32_t SEED = 71125;
constexpr int ROUNDS = 6000;

class CRandom {
public:
    explicit CRandom(uint32_t seed) : m_rng(seed) {}
    uint32_t Next(uint32_t limit) { return uint32_t(m_rng() % limit); }
    // An id or value, often at its edges or small.
    uint32_t Int(uint32_t max) {
        // A quarter of the draws each go to 0, to max and to 0-7. The last case masks with max, so
        // max has to be all ones, such as 0xFFFF, to reach every value up to it.
        switch (Next(4)) {
        case 0: return 0;
        case 1: return max;
        case 2: return Next(8);
        default: return uint32_t(m_rng()) & max;
        }
    }
    std::wstring Text(uint32_t units) {
        // Gives 0 to units - 1 characters, each from 1 to 0xFFFE: no terminator inside the text,
        // but unpaired surrogates are possible.
        std::wstring text(Next(units), L' ');
        for (wchar_t & c : text)
            c = wchar_t(1 + Next(0xFFFE));
        return text;
    }

private:
    std::mt19937 m_rng;
};

using MsCliListsMutation = MsListsTest;

TEST_F(MsCliListsMutation, RandomListMessagesNeitherCrashNorBreakTheConnection) {
    std::printf("seed %u\n", SEED);
    CRandom r(SEED);
    const uint32_t maps[] = {MS_MAP_TYPE0, MS_MAP_TYPE4, MS_MAP_TYPE15};
    for (int round = 0; round < ROUNDS; ++round) {
        switch (r.Next(16)) {
        case 0: Feed(GmdMsg(372, {})); break;
        case 1: Feed(GmdMsg(373, {})); break;
        case 2:
        case 3: {
            // About half the ids are cut to 0-15, the range that other tournament messages also
            // draw from, so that updates hit records already there.
            Bytes m = MsTournMsg(r.Next(2) ? 374 : 377, {r.Int(0xFFFFFFFF) % (r.Next(2) ? 16 : 0xFFFFFFFF), r.Int(255),
                                                         r.Int(255), r.Int(255), r.Int(0xFFFFFFFF), r.Int(0xFFFFFFFF)});
            Feed(m);
            break;
        }
        case 4: Feed(GmdMsg(375 + r.Next(2), {GmdU32(r.Next(2) ? r.Next(16) : r.Int(0xFFFFFFFF))})); break;
        case 5: Feed(MsRegistrationMsg(378 + 2 * r.Next(2), r.Next(16), r.Int(0xFFFF), r.Int(255), r.Text(64))); break;
        case 6: Feed(GmdMsg(379, {GmdU32(r.Next(16)), GmdU16(r.Int(0xFFFF))})); break;
        case 7: {
            // About one in twenty of these rounds sends 5000 participants in a row, the others 1
            // to 5.
            const uint32_t flood = r.Next(20) ? 1 + r.Next(5) : 5000;
            for (uint32_t i = 0; i < flood; ++i)
                Feed(MsParticipantMsg(r.Int(0xFFFF), r.Text(64)));
            break;
        }
        case 8: Feed(GmdMsg(382, {GmdU32(r.Next(2) ? r.Next(16) : r.Int(0xFFFFFFFF)), GmdU16(r.Int(0xFFFF) % 300),
                                  GmdU8(r.Int(255))})); break;
        case 9: Feed(MsObserveMsg(r.Int(0xFFFFFFFF), r.Int(0xFFFF), r.Next(3), r.Text(48))); break;
        case 10: Feed(GmdMsg(419, {})); break;
        case 11:
            // Reducing both ids modulo 4 leaves 16 lists, so entries, closes and requests meet on
            // the same ones.
            Feed(MsFeatMsg(r.Int(0xFFFF) % 4, r.Int(255) % 4, r.Int(255), r.Text(64), {r.Text(20), r.Text(20)}));
            break;
        case 12: Feed(GmdMsg(408, {GmdU16(r.Int(0xFFFF) % 4), GmdU8(r.Int(255) % 4)})); break;
        case 13:
            MsCliTournRequestSlot(r.Next(16), r.Int(0xFFFF) % 300);
            MsCliFeatRequest(r.Next(4), r.Next(4));
            MsCliObserveRefresh();
            if (MsCliObserveGetMatchCount())
                MsCliObserveRequestMatch(MsCliObserveGetMatch(0)->matchId);
            break;
        case 14:
            EnterMap(maps[r.Next(3)]);
            MsCliTournUpdateStatus();
            // Up to 69999 ms at once, enough to pass both the fifteen-second observe pacing and
            // the one-minute freshness of feat lists.
            TimeAdvanceThreadClock(r.Next(70000));
            break;
        default:
            // A reset is rare, about 19 in 6000 rounds, so state from many messages builds up in
            // between.
            if (r.Next(20) == 0)
                MsCliReset();
            break;
        }
        // Drained each round so that notices and requests do not pile up.
        Take();
        MsListsTakeRequests();
    }
}

} // namespace
