// Each party message on the same scene, as the server sends it: what the handler announces,
// which state bits it leaves, and what it refuses. The scene: own party 2 with players 5 and 6
// (a hero 60 of player 5, a henchman 70), party 4 invited by us, party 9 inviting us, battle 1.
#include "PyCliTestSupport.h"
#include "Client/Party/PyCli.h"
#include "Client/Party/PyCliModel.h"

#include <functional>

namespace {

// Scene() is called by the test body for each row rather than from SetUp(), because the whole
// table runs inside one TEST_F and a row would otherwise start from what the row before it left.
class PyCliOutcome : public PyCliTest {
protected:
    void Scene() {
        PyCliReset();
        // Each party is sent as 471, then a 464 per player, then 472. Party 2 gets players 5 and
        // 6; the other two get the player id + 10, so 14 in party 4 and 19 in party 9.
        for (uint32_t id : {2u, 4u, 9u}) {
            Feed(PyMsg(471, {GmdU16(id)}));
            Feed(PyMsg(464, {GmdU16(id), GmdU16(id == 2 ? 5 : id + 10), GmdU8(0)}));
            if (id == 2)
                Feed(PyMsg(464, {GmdU16(id), GmdU16(6), GmdU8(0)}));
            Feed(PyMsg(472, {GmdU16(id)}));
        }
        Feed(PyMsg(439, {GmdU16(2), GmdU8(1)}));
        // The 7 given here comes back as the last word of "S456 [0 60 5 7]" when 456 removes the
        // hero. The leading 0 stands for our own party: its notices carry 0, not the id 2.
        Feed(PyMsg(455, {GmdU16(2), GmdU16(5), GmdU16(60), GmdU8(7), GmdU8(0)}));
        Feed(PyMsg(452, {GmdU16(2), GmdU16(70), PyStr(L"Hench"), GmdU8(1), GmdU8(2)}));
        // 457 and 458 fill different lists, outgoing with party 4 and incoming with party 9. The
        // 461 and 462 rows rely on this: a 461 for party 4 must leave one entry in both.
        Feed(PyMsg(457, {GmdU16(4)}));
        Feed(PyMsg(458, {GmdU16(9)}));
        Feed(PyMsg(442, {GmdU8(1), GmdU8(2), PyStr(L"Field"), GmdU32(1), GmdU8(2), GmdU32(0)}));
        // Discards the notices raised while building the scene, so that a row compares only what
        // its own message caused.
        Take();
        // Or-ed in last, after the messages above have had their effect on the state. The 449 row
        // expects the whole value to be still set after a refusal.
        PyCliGetContext()->state |= PYCLI_STATE_PENDING;
    }
    static uint32_t State() { return PyCliGetContext()->state; }
};

// One row of the table. The lines are compared as a complete list in order, so an empty list
// demands silence, while a mask of 0 passes whatever the state holds.
struct Outcome {
    const char *                 what;
    Bytes                        message;
    Lines                        lines;
    uint32_t                     stateSet, stateClear;  // bits that must be set, and clear, afterwards
    std::function<bool()>        check;                  // the model afterwards (none: nothing to add)
};

} // namespace

TEST_F(PyCliOutcome, EveryMessageOnTheSameScene) {
    // Texts appear as Text() prints them. "Closed" in the 489 row starts with a unit too small to
    // be an id digit, so the id stays 0 and the six raw units follow: "#0+[67 108 111 115 101
    // 100]".
    const Outcome cases[] = {
        {"441 empties the battle list", PyMsg(441, {}), {"LIST_CHANGED"}, 0, 0, [] { return !PyCliGetPartyById(1); }},
        {"445 refuses the entry", PyMsg(445, {GmdU8(2)}), {"CHAT 10 #2599", "R115 2 #2599"}, PYCLI_STATE_PENDING_170,
         PYCLI_STATE_PENDING_ENTER, nullptr},
        {"448 with its flag", PyMsg(448, {GmdU16(3), GmdU8(1), PyStr(L"Gate")}), {"P12B \"Gate\" 1 3"},
         PYCLI_STATE_ENTRY, 0, nullptr},
        {"448 without", PyMsg(448, {GmdU16(3), GmdU8(0), PyStr(L"Gate")}), {"P12B \"Gate\" 0 3"}, 0,
         PYCLI_STATE_ENTRY, nullptr},
        {"449 refuses a request", PyMsg(449, {GmdU8(3)}), {"CHAT 10 #2582", "REFUSED 3 #2582"}, PYCLI_STATE_PENDING,
         0, nullptr},
        {"450 stores the option", PyMsg(450, {GmdU32(77)}), {}, 0, 0, [] { return PyCliGetContext()->option == 77; }},
        {"451 ready", PyMsg(451, {GmdU8(1)}), {"S451 1"}, PYCLI_STATE_READY, 0, nullptr},
        {"451 not ready", PyMsg(451, {GmdU8(0)}), {"S451 0"}, 0, PYCLI_STATE_READY, nullptr},
        {"454 drops the henchmen", PyMsg(454, {GmdU16(2)}), {"AvCharUpdatePartyMarks()", "S454 0"}, 0, 0,
         [] { return PyCliPartyGetHenchmanCount(2) == 0 && PyCliPartyGetHeroCount(2) == 1; }},
        {"454 of no party", PyMsg(454, {GmdU16(30)}), {}, 0, 0, [] { return PyCliPartyGetHenchmanCount(2) == 1; }},
        {"456 removes a hero", PyMsg(456, {GmdU16(2), GmdU16(5), GmdU16(60)}),
         {"AvCharUpdatePartyMark(60)", "S456 [0 60 5 7]"}, 0, 0, [] { return PyCliPartyGetHeroCount(2) == 0; }},
        {"456 of an unknown hero", PyMsg(456, {GmdU16(2), GmdU16(5), GmdU16(61)}), {"AvCharUpdatePartyMark(61)"}, 0,
         0, [] { return PyCliPartyGetHeroCount(2) == 1; }},
        {"461 withdraws an invitation to us", PyMsg(461, {GmdU16(9)}), {"P12F 9 2"}, 0, 0,
         [] { return PyCliGetContext()->incoming.empty(); }},
        {"461 of a party we invited", PyMsg(461, {GmdU16(4)}), {}, 0, 0,
         [] { return PyCliGetContext()->outgoing.size() == 1 && PyCliGetContext()->incoming.size() == 1; }},
        {"462 withdraws ours", PyMsg(462, {GmdU16(4)}), {"P12F 4 3"}, 0, 0,
         [] { return PyCliGetContext()->outgoing.empty(); }},
        {"463 in a party", PyMsg(463, {GmdU8(1)}), {"P120"}, PYCLI_STATE_IN_PARTY, 0, nullptr},
        {"463 out of it", PyMsg(463, {GmdU8(0)}), {"P120"}, 0, PYCLI_STATE_IN_PARTY, nullptr},
        {"466 sets a member's flag", PyMsg(466, {GmdU16(2), GmdU16(6)}), {"S466 0 [6 0 4]"}, 0, 0, nullptr},
        {"466 of no member", PyMsg(466, {GmdU16(2), GmdU16(8)}), {}, 0, 0, nullptr},
        {"467 sets the other flag", PyMsg(467, {GmdU16(2), GmdU16(5)}), {"S467 0 [5 0 1]"}, 0, 0, nullptr},
        {"467 of no party", PyMsg(467, {GmdU16(30), GmdU16(5)}), {}, 0, 0, nullptr},
        {"473 passes a text", PyMsg(473, {PyStr(L"Hello")}), {"S473 \"Hello\""}, 0, 0, nullptr},
        {"474", PyMsg(474, {}), {"S474"}, PYCLI_STATE_474, 0, nullptr},
        {"475 refuses with a reason", PyMsg(475, {GmdU8(2)}), {"CHAT 10 #2599", "R12A 2 #2599"},
         PYCLI_STATE_PENDING_ENTER, PYCLI_STATE_PENDING_170, nullptr},
        {"477", PyMsg(477, {}), {"S477"}, PYCLI_STATE_477, 0, nullptr},
        {"488 travel refused", PyMsg(488, {GmdU8(2)}), {"P138 2 8 #2599"}, 0, PYCLI_STATE_PENDING_TRAVEL, nullptr},
        {"489 travel refused with a text", PyMsg(489, {PyStr(L"Closed")}),
         {"P138 80 8 #0+[67 108 111 115 101 100]"}, 0, PYCLI_STATE_PENDING_TRAVEL, nullptr},
        {"490 travel result", PyMsg(490, {GmdU8(7)}), {"P138 80 7 #51804"}, 0, PYCLI_STATE_PENDING_TRAVEL, nullptr},
        {"491 travel result notice", PyMsg(491, {GmdU8(7)}), {"S491 7 #51804"}, PYCLI_STATE_PENDING_TRAVEL, 0,
         nullptr},
    };
    for (const Outcome & c : cases) {
        // Names the row in a failure message, since the checks below share the same source lines
        // for the whole table.
        SCOPED_TRACE(c.what);
        Scene();
        Feed(c.message);
        EXPECT_EQ(Take(), c.lines);
        // Masking first leaves the other bits free: a row fails only over bits it names, not over
        // the remaining ones the scene or the message left behind.
        EXPECT_EQ(State() & c.stateSet, c.stateSet);
        EXPECT_EQ(State() & c.stateClear, 0u);
        // A nullptr in the table makes an empty std::function, and calling one throws, so it is
        // tested first.
        if (c.check) {
            EXPECT_TRUE(c.check());
        }
    }
}
