// The party model fed with the server's party messages through the game connection's tables:
// the party update, the member order, the arrival list, the lock counter, the search board,
// refused server data and the guards of the requests.
#include "PyCliTestSupport.h"
#include "Client/Party/PyCli.h"
#include "Client/Party/PyCliModel.h"

#include <string>

namespace {

using PartyClient::MemberSlot;

// Drives the party model the way a server would: the helpers feed it wire messages, and the tests
// then compare its notification lines, query results and outgoing requests. Notifications pile up
// until Take drains them, so a test that checks exact lines has to drain its setup first. MakeOwn
// does that itself, while MakeParty, Hero, Henchman and Battle leave their lines queued. Where a
// helper or query takes a party id, 0 stands for the own party.
class PyCliModel : public PyCliTest {
protected:
    // Party `id` with the members, bound as the own party with party data present.
    void MakeOwn(uint32_t id, std::initializer_list<uint32_t> players) {
        // The party has to exist before 439 names it, because 439 for an unknown id is refused and
        // would leave no own party.
        MakeParty(id, players);
        Feed(PyMsg(439, {GmdU16(id), GmdU8(1)}));
        Take();
    }

    // Runs a whole update: 471 opens it, a 464 stages each player with flags 0, and 472 puts it in
    // force. On an existing party this replaces members, henchmen and heroes but keeps minions and
    // party flags.
    void MakeParty(uint32_t id, std::initializer_list<uint32_t> players) {
        Feed(PyMsg(471, {GmdU16(id)}));
        for (uint32_t player : players)
            Feed(PyMsg(464, {GmdU16(id), GmdU16(player), GmdU8(0)}));
        Feed(PyMsg(472, {GmdU16(id)}));
    }

    // `owner` is a player id and need not be a member; such a hero is stored but gets no place in
    // the member order.
    void Hero(uint32_t party, uint32_t owner, uint32_t agent) {
        Feed(PyMsg(455, {GmdU16(party), GmdU16(owner), GmdU16(agent), GmdU8(1), GmdU8(0)}));
    }

    // Every henchman gets the same name, "Hench", which the lookups by name depend on. Only the
    // agent id tells two of them apart.
    void Henchman(uint32_t party, uint32_t agent) {
        Feed(PyMsg(452, {GmdU16(party), GmdU16(agent), PyStr(L"Hench"), GmdU8(1), GmdU8(2)}));
    }

    // The entry is stored whatever its tournament, but PyCliGetParty may pass over it depending on
    // `kind` and `tournament`.
    void Battle(uint32_t id, uint32_t kind, uint32_t tournament) {
        Feed(PyMsg(442, {GmdU8(id), GmdU8(kind), PyStr(L"Field"), GmdU32(1), GmdU8(2), GmdU32(tournament)}));
    }

    // Renders the slots as text, " p5 a50" being player 5 followed by agent 50, and checks on the
    // way that each slot's position equals its index. An absent or empty party gives an empty
    // string, since its first slot is already null.
    static std::string Order(uint32_t party) {
        std::string line;
        for (uint32_t i = 0; const MemberSlot * slot = PyCliPartyGetSlot(party, i); ++i) {
            EXPECT_EQ(slot->position, i);
            line += slot->kind ? " a" : " p";
            line += std::to_string(slot->key);
        }
        return line;
    }

    // The first word of each request.
    Lines Codes() {
        Lines codes;
        // Requests also drains, so a request is seen by one call only. A line without fields, such
        // as "169", has no space; find then gives npos and substr keeps the whole line.
        for (const std::string & line : Requests())
            codes.push_back(line.substr(0, line.find(' ')));
        return codes;
    }
};

TEST_F(PyCliModel, AnUpdateFillsTheStagedPartySilentlyWhileOthersChangeAtOnce) {
    MakeParty(4, {});
    Take();
    Feed(PyMsg(471, {GmdU16(3)}));
    Feed(PyMsg(464, {GmdU16(3), GmdU16(7), GmdU8(7)}));
    Henchman(3, 30);
    Hero(3, 7, 31);
    // The three messages for party 3 went to the staged copy, so the queries still see nothing
    // until 472.
    EXPECT_EQ(PyCliPartyGetMemberCount(3), 0u);
    Feed(PyMsg(464, {GmdU16(4), GmdU16(8), GmdU8(1)}));
    // Party 4 has no update open, so its 464 applies and is announced at once. That this is the
    // only line also proves the staged changes for party 3 were silent.
    EXPECT_EQ(Take(), Lines{"S464 4 [8 0 1]"});
    Feed(PyMsg(472, {GmdU16(3)}));
    // Putting the update in force gives one general refresh instead of a line for each staged
    // member, henchman and hero.
    EXPECT_EQ(Take(), Lines{"AvCharUpdatePartyMarks()"});
    ASSERT_EQ(PyCliPartyGetMemberCount(3), 1u);
    EXPECT_EQ(PyCliPartyGetMember(3, 0)->flags, 3u);   // bits 0 and 1 of the message
    EXPECT_EQ(PyCliPartyGetHenchmanCount(3), 1u);
    EXPECT_EQ(PyCliPartyGetHeroCount(3), 1u);

    // A second update replaces the three lists and keeps the minions and flags.
    PyCliAddMinion(3, 90);
    Feed(PyMsg(479, {GmdU16(3), GmdU8(6)}));
    MakeParty(3, {9, 10});
    EXPECT_EQ(PyCliPartyGetMemberCount(3), 2u);
    EXPECT_EQ(PyCliPartyGetHenchmanCount(3) + PyCliPartyGetHeroCount(3), 0u);
    EXPECT_EQ(PyCliPartyGetMinionCount(3), 1u);
    EXPECT_EQ(PyCliPartyGetFlags(3), 6u);
    EXPECT_EQ(Order(3), " p9 p10 a90");
}

TEST_F(PyCliModel, MembershipByAgentNameAndPlayer) {
    MakeOwn(2, {5, 6});
    Hero(0, 5, 50);
    Henchman(0, 70);
    MakeParty(3, {8});
    struct Case {
        const char *    name;
        uint32_t        party;
        uint32_t        agent, player;
        const wchar_t * henchman;
        bool            expected;
    } const cases[] = {
        {"own hero", 0, 50, 0, nullptr, true},     {"own henchman", 0, 70, 0, nullptr, true},
        {"stranger", 0, 99, 0, nullptr, false},    {"own member", 0, 0, 5, nullptr, true},
        {"other party's member", 0, 0, 8, nullptr, false}, {"that party", 3, 0, 8, nullptr, true},
        {"absent party", 12, 50, 0, nullptr, false}, {"henchman's name", 0, 0, 0, L"Hench", true},
        {"another name", 0, 0, 0, L"Henchman", false}, {"name in the other party", 3, 0, 0, L"Hench", false},
    };
    for (const Case & c : cases) {
        // A row is tested by the first key it sets: the name, then the agent, then the player.
        // Names must match whole, so "Henchman" does not find "Hench".
        const bool found = c.henchman ? PyCliPartyHasName(c.party, c.henchman)
                           : c.agent  ? PyCliPartyHasAgent(c.party, c.agent)
                                      : PyCliPartyLookupHelper(c.party, c.player);
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST_F(PyCliModel, TheMemberOrderPutsEachMembersHeroesAfterItThenHenchmenThenMinions) {
    MakeOwn(2, {5, 6});
    Hero(0, 6, 60);
    Hero(0, 5, 50);
    Hero(0, 9, 90);   // owned by no member
    Henchman(0, 70);
    Hero(0, 5, 51);
    PyCliAddMinion(2, 80);
    // Hero 60 arrived before 50 but follows its owner 6, while 50 and 51 keep their arrival order
    // behind player 5. Hero 90 is left out because player 9 is no member.
    EXPECT_EQ(Order(0), " p5 a50 a51 p6 a60 a70 a80");
    EXPECT_EQ(PyCliPartyFindSlotByAgent(0, 90), nullptr);
    ASSERT_NE(PyCliPartyFindSlotByPlayer(0, 6), nullptr);
    // Positions count every slot, not just players: p5, a50 and a51 take 0 to 2, so p6 is at 3.
    EXPECT_EQ(PyCliPartyFindSlotByPlayer(0, 6)->position, 3u);
    EXPECT_EQ(PyCliPartyFindSlotByAgent(2, 70)->position, 5u);
    uint32_t owner = 0;
    // The hero without a slot is still in the hero list, so this lookup finds it although the
    // lookup by slot does not.
    EXPECT_TRUE(PyCliPartyFindHero(0, 90, &owner));
    EXPECT_EQ(owner, 9u);
    // A change marks the order for rebuilding.
    PyCliRemoveMinion(0, 80);
    Feed(PyMsg(453, {GmdU16(2), GmdU16(70)}));
    EXPECT_EQ(Order(2), " p5 a50 a51 p6 a60");
    // The lines carry the party id as the caller or message gave it: 0 stays 0 even though it
    // means party 2. Each change is followed by a mark update for the agent concerned.
    EXPECT_EQ(Take(), (Lines{"S455 0 [60 6 1 0 0 0]", "AvCharUpdatePartyMark(60)", "S455 0 [50 5 1 0 0 0]",
                             "AvCharUpdatePartyMark(50)", "S455 0 [90 9 1 0 0 0]", "AvCharUpdatePartyMark(90)",
                             "S452 0 70 \"Hench\" 1 2", "AvCharUpdatePartyMark(70)", "S455 0 [51 5 1 0 0 0]",
                             "AvCharUpdatePartyMark(51)", "MINION_ADDED 2 80", "AvCharUpdatePartyMark(80)",
                             "MINION_REMOVED 0 80", "AvCharUpdatePartyMark(80)", "S453 2 70",
                             "AvCharUpdatePartyMark(70)"}));
    // A repeated henchman changes nothing; an empty party has an empty order.
    Henchman(0, 71);
    Henchman(0, 71);
    EXPECT_EQ(PyCliPartyGetHenchmanCount(0), 1u);
    MakeParty(12, {});
    EXPECT_EQ(Order(12), "");
    EXPECT_EQ(PyCliPartyGetSlot(40, 0), nullptr);
}

TEST_F(PyCliModel, TheArrivalListFollowsTheMembersAcross469And472) {
    MakeOwn(1, {5, 6, 7});
    PyCliSetMemberAgent(5, 50);
    PyCliSetMemberAgent(6, 60);
    PyCliSetMemberAgent(7, 70);
    PyCliSetMemberAgent(8, 80);   // not a member
    EXPECT_EQ(Take(), (Lines{"MEMBER_UPDATED 5 50", "MEMBER_UPDATED 6 60", "MEMBER_UPDATED 7 70"}));
    // The newest arrival comes first: agents were set in the order 5, 6, 7, so the list reads 7,
    // 6, 5.
    EXPECT_EQ(PyCliGetArrivedMember(0)->player, 7u);
    EXPECT_EQ(PyCliGetArrivedMember(2)->player, 5u);
    EXPECT_EQ(PyCliGetArrivedMember(3), nullptr);

    Feed(PyMsg(469, {GmdU16(1), GmdU16(6)}));
    EXPECT_EQ(PyCliGetArrivedMember(0)->player, 7u);
    EXPECT_EQ(PyCliGetArrivedMember(1)->player, 5u);
    EXPECT_EQ(PyCliGetArrivedMember(2), nullptr);

    // Player 7 leaves with the update; 5 is listed again at its new place.
    MakeParty(1, {9, 5});
    // Compares addresses, not just players: the update replaced the member list, so the arrival
    // must be the new record at index 1. Player 9 is a member but has no agent yet, so it is not
    // listed.
    EXPECT_EQ(PyCliGetArrivedMember(0), PyCliPartyGetMember(0, 1));
    EXPECT_EQ(PyCliGetArrivedMember(1), nullptr);

    // An agent going back to 0 leaves the list.
    PyCliSetMemberAgent(9, 90);
    PyCliSetMemberAgent(5, 0);
    // Player 9 went to the front when its agent was set, and dropping 5 leaves it alone.
    EXPECT_EQ(PyCliGetArrivedMember(0)->player, 9u);
    EXPECT_EQ(PyCliGetArrivedMember(1), nullptr);
}

TEST_F(PyCliModel, TheLockCounterAnnouncesOnlyItsEdges) {
    Feed(PyMsg(446, {}));
    Feed(PyMsg(446, {}));
    Feed(PyMsg(447, {}));
    // The count goes 0, 1, 2, 1, so LOCK appears only on leaving 0. FLAG40 comes with each
    // message, and LIST_CHANGED with each 447, whether or not the lock changed.
    EXPECT_EQ(Take(), (Lines{"LOCK 1", "FLAG40 1", "FLAG40 1", "LIST_CHANGED", "FLAG40 0"}));
    EXPECT_TRUE(PyCliIsLocked());
    Feed(PyMsg(447, {}));
    Feed(PyMsg(447, {}));   // at 0: logged, stays 0
    EXPECT_EQ(Take(), (Lines{"LOCK 0", "LIST_CHANGED", "FLAG40 0", "LIST_CHANGED", "FLAG40 0"}));
    EXPECT_FALSE(PyCliIsLocked());

    Feed(PyMsg(478, {GmdU8(3), GmdU8(1), PyStr(L"Go")}));
    Feed(PyMsg(478, {GmdU8(3), GmdU8(0), PyStr(L"")}));
    // The two messages with first byte 3 raise the lock once between them. Here LOCK comes before
    // S478; on the way back to 0 it comes after.
    EXPECT_EQ(Take(), (Lines{"LOCK 1", "S478 1", "P12B \"Go\" 1 0"}));
    EXPECT_TRUE(PyCliIsEntered());
    Feed(PyMsg(478, {GmdU8(2), GmdU8(1), PyStr(L"")}));
    // The first byte selects the state: 3 is entered, 2 is pending travel and 0 is neither, so
    // going from 3 to 2 ends the one as it starts the other.
    EXPECT_TRUE(PyCliHasPendingTravel());
    EXPECT_FALSE(PyCliIsEntered());
    Feed(PyMsg(478, {GmdU8(0), GmdU8(0), PyStr(L"")}));
    EXPECT_EQ(Take(), (Lines{"S478 0", "LOCK 0"}));
    EXPECT_FALSE(PyCliHasPendingTravel());
}

TEST_F(PyCliModel, TheSearchBoardKeepsEntriesAndTrimmedRelations) {
    // `e` and `f` are the two values that 487 later compares and changes.
    auto entry = [](uint32_t id, uint32_t e, uint32_t f) {
        return PyMsg(482, {GmdU16(id), GmdU16(1), GmdU8(2), GmdU8(3), GmdU8(4), GmdU8(e), GmdU8(f), PyStr(L"text"),
                           PyStr(L"name"), GmdU8(7), GmdU8(8), GmdU8(9), GmdU32(10)});
    };
    Feed(entry(5, 1, 1));
    Feed(entry(9, 1, 1));
    Feed(entry(40, 1, 1));
    const PartyClient::SearchEntry * nine = PyCliSearchGetEntry(9);
    Feed(entry(9, 1, 1));
    // A repeated 482 updates the entry in place, so pointers to it stay good.
    EXPECT_EQ(PyCliSearchGetEntry(9), nine);
    Feed(PyMsg(487, {GmdU16(9), GmdU8(1), GmdU8(1)}));
    Feed(PyMsg(487, {GmdU16(9), GmdU8(2), GmdU8(1)}));
    Feed(PyMsg(487, {GmdU16(9), GmdU8(2), GmdU8(3)}));
    Feed(PyMsg(485, {GmdU16(9), GmdU8(5), GmdU8(6)}));
    // The 487 that repeats 1, 1 gives no line. Changing the first value reports 4, changing the
    // second reports 2, and 485 reports 1; the 0 comes from the repeated 482.
    EXPECT_EQ(Take(), (Lines{"SEARCH_ADDED 5", "SEARCH_ADDED 9", "SEARCH_ADDED 40", "SEARCH_CHANGED 9 0",
                             "SEARCH_CHANGED 9 4", "SEARCH_CHANGED 9 2", "SEARCH_CHANGED 9 1"}));

    // Sets the own id to 5, which decides the direction of each 480 below: with 5 first the other
    // entry gets bit B, with 5 second it gets bit A.
    Feed(PyMsg(483, {GmdU16(5)}));
    Feed(PyMsg(480, {GmdU16(5), GmdU16(9)}));
    Feed(PyMsg(480, {GmdU16(5), GmdU16(40)}));
    Feed(PyMsg(480, {GmdU16(40), GmdU16(5)}));
    Feed(PyMsg(480, {GmdU16(5), GmdU16(33)}));   // no entry 33: ignored
    EXPECT_TRUE(PyCliSearchHasBitB(9) && PyCliSearchHasBitB(40) && PyCliSearchHasBitA(40));
    // The set is kept as words of bits: 9 lies in the first word and 40 (32 + 8) in the second,
    // hence a size of 2.
    EXPECT_EQ(PyCliGetContext()->search.given.size(), 2u);
    Feed(PyMsg(481, {GmdU16(5), GmdU16(40)}));
    EXPECT_EQ(PyCliGetContext()->search.given.size(), 1u);   // the empty word went
    Feed(PyMsg(481, {GmdU16(5), GmdU16(9)}));
    EXPECT_TRUE(PyCliGetContext()->search.given.empty());
    Feed(PyMsg(484, {GmdU16(9)}));
    Feed(PyMsg(484, {GmdU16(40)}));
    // Removing an entry first withdraws the relation it still has. Entry 40 had kept bit A, so
    // P136 40 precedes S484 40; entry 9 had nothing left and gives S484 alone.
    EXPECT_EQ(Take(), (Lines{"S483 5", "S480_137 9", "S480_137 40", "S480 40", "P136 40", "P136 9", "S484 9",
                             "P136 40", "S484 40"}));
    EXPECT_FALSE(PyCliSearchHasBitA(40));
    EXPECT_EQ(PyCliSearchGetEntry(9), nullptr);
    uint32_t cursor = 0;
    EXPECT_EQ(PyCliSearchNextEntry(&cursor)->id, 5u);
    EXPECT_EQ(PyCliSearchNextEntry(&cursor), nullptr);

    // 483 empties both sets; the reset keeps the own id.
    Feed(PyMsg(480, {GmdU16(5), GmdU16(5)}));
    Feed(PyMsg(483, {GmdU16(5)}));
    EXPECT_FALSE(PyCliSearchHasBitB(5));
    PyCliReset();
    EXPECT_EQ(PyCliSearchGetOwnId(), 5u);
    EXPECT_EQ(PyCliSearchGetEntry(5), nullptr);
}

TEST_F(PyCliModel, ServerDataThatBreaksTheProtocolIsRefusedAndChangesNothing) {
    MakeOwn(1, {5});
    Battle(2, 0, 0);
    MakeParty(3, {6});
    // Puts party 3 in a list that is not the outgoing one, which is what makes both 457 and 459
    // fail for it below.
    Feed(PyMsg(458, {GmdU16(3)}));
    Take();
    PyCliGetContext()->state |= PYCLI_STATE_PENDING_ENTER;   // kept by the refused 439
    // Taken after all the setup, so any later difference comes from a refused message. The dump
    // covers the model and the empty Take covers notifications.
    const std::string before = PyCliDevDump();
    const Bytes refused[] = {
        PyMsg(439, {GmdU16(9), GmdU8(1)}),            // unknown party
        PyMsg(444, {GmdU8(7)}),                       // outside the battle list
        PyMsg(457, {GmdU16(3)}),                      // already in a list
        PyMsg(459, {GmdU16(3)}),                      // not in the outgoing list
        PyMsg(460, {GmdU16(9)}),                      // unknown party
        PyMsg(464, {GmdU16(9), GmdU16(5), GmdU8(0)}), // unknown party
        PyMsg(465, {GmdU16(1), GmdU16(8)}),           // not a member
        PyMsg(469, {GmdU16(1), GmdU16(8)}),
        PyMsg(470, {GmdU16(9), GmdU16(5), GmdU8(1)}),
        PyMsg(472, {GmdU16(1)}),                      // no update begun
        PyMsg(484, {GmdU16(4)}),                      // no such search entry
        PyMsg(487, {GmdU16(4), GmdU8(1), GmdU8(1)}),  // outside the entries
    };
    for (const Bytes & message : refused)
        Feed(message);
    EXPECT_EQ(PyCliDevDump(), before);
    EXPECT_EQ(Take(), Lines{});
    // Optional parties are ignored quietly.
    Feed(PyMsg(452, {GmdU16(9), GmdU16(1), PyStr(L"x"), GmdU8(0), GmdU8(0)}));
    Feed(PyMsg(468, {GmdU16(9), GmdU16(1)}));
    Feed(PyMsg(479, {GmdU16(9), GmdU8(1)}));
    EXPECT_EQ(PyCliDevDump(), before);
    // A second 471 starts anew; 472 with another id is refused.
    Feed(PyMsg(471, {GmdU16(3)}));
    Feed(PyMsg(464, {GmdU16(3), GmdU16(7), GmdU8(0)}));
    Feed(PyMsg(471, {GmdU16(3)}));
    Feed(PyMsg(472, {GmdU16(4)}));
    Feed(PyMsg(464, {GmdU16(3), GmdU16(8), GmdU8(0)}));
    Feed(PyMsg(472, {GmdU16(3)}));
    // Player 7 went with the restarted update. The 472 for party 4 did not close the one open for
    // party 3, so player 8 was still staged and is the only member.
    EXPECT_EQ(PyCliPartyGetMemberCount(3), 1u);
    EXPECT_EQ(PyCliPartyGetMember(3, 0)->player, 8u);
}

TEST_F(PyCliModel, BattleEntriesOfTournamentKindsNeedAKnownTournament) {
    for (uint32_t kind = 0; kind <= 8; ++kind)
        Battle(kind + 1, kind, 0);
    Battle(10, 0, 77);   // no such tournament
    std::vector<uint32_t> visible;
    uint32_t cursor = 0;
    while (const PartyClient::BattleEntry * entry = PyCliGetParty(&cursor))
        visible.push_back(entry->id);
    // Ids are kind + 1, so kinds 0 to 5 are listed and kinds 6 to 8 are hidden while their
    // tournament is 0. Entry 10 is hidden for its unknown tournament 77, yet it is stored and can
    // be found by id.
    EXPECT_EQ(visible, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(PyCliGetPartyById(10)->tournament, 77u);
    Feed(PyMsg(440, {GmdU8(3), GmdU8(6), PyStr(L"Quiet"), GmdU32(1), GmdU8(2), GmdU32(0)}));
    Feed(PyMsg(443, {}));
    // This is the first Take of the test, so all the entries together gave one line, not one each.
    EXPECT_EQ(Take(), Lines{"LIST_CHANGED"});
}

// One row: state bits, entry state, then what the request does.
struct GuardCase {
    uint32_t    state;
    uint32_t    entry;
    const char * result;   // the request's first word, or "REFUSED n"
};

// Starts each test with an own party of two members and battle entry 2, which has tournament 0,
// and with no lines queued. The tests then set the state words directly to reach each guard.
class PyCliGuards : public PyCliModel {
protected:
    PyCliGuards() {
        MakeOwn(1, {5, 6});
        Battle(2, 0, 0);
        Take();
    }

    // Overwrites both state words for each row, so the pending bits an earlier request set cannot
    // affect the next one. Gives the one outcome, or the number of outcomes in brackets: "(0)"
    // means nothing was sent and nothing refused.
    std::string Run(const GuardCase & row, void (*request)()) {
        PyCliGetContext()->state = row.state;
        PyCliGetContext()->entryState = row.entry;
        request();
        Lines codes = Codes();
        for (const std::string & line : Take())
            if (line.rfind("REFUSED", 0) == 0)
                codes.push_back(line.substr(0, line.rfind(' ')));
        if (codes.size() == 1)
            return codes[0];
        std::string count = "(";
        count += std::to_string(codes.size());
        return count + ')';
    }

    void Check(const GuardCase * rows, size_t count, void (*request)(), const char name[]) {
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(Run(rows[i], request), rows[i].result) << name << " row " << i;
    }
};

constexpr uint32_t IN = PYCLI_STATE_IN_PARTY, LIST = PYCLI_STATE_BATTLE_LIST;

TEST_F(PyCliGuards, EnterAndRequest170TestTheirConditionsInOrder) {
    // Rows that break two conditions show the order of the tests: LIST alone gives 42 rather than
    // 55, and LIST | 1 gives 2 rather than 42.
    const GuardCase enter[] = {
        {IN, 0, "159"}, {0, 0, "REFUSED 55"}, {LIST, 0, "REFUSED 42"}, {LIST | 1, 0, "REFUSED 2"},
        {IN | LIST, 0, "REFUSED 42"}, {IN | 4, 0, "REFUSED 2"},
    };
    Check(enter, std::size(enter), PyCliEnterMission, "159");
    const GuardCase alt[] = {{IN | LIST, 0, "160"}, {IN, 0, "REFUSED 42"}, {LIST, 0, "REFUSED 55"}};
    Check(alt, std::size(alt), PyCliEnterMissionAlt, "160");
    // This request goes out with bit 1 set and no party; without that bit it is refused with 42,
    // not 2, even when another low bit is set.
    const GuardCase r170[] = {{1, 0, "170"}, {2, 0, "REFUSED 42"}, {4 | IN, 0, "REFUSED 42"}};
    Check(r170, std::size(r170), PyCliRequestAction170, "170");
    PyCliGetContext()->state = IN;
    PyCliEnterMission();
    // Sending sets the pending bit itself, before any answer, and that bit is what refuses the
    // next call.
    EXPECT_EQ(PyCliGetContext()->state, IN | PYCLI_STATE_PENDING_ENTER);
    // The refusal also goes to the chat.
    PyCliEnterMission();
    EXPECT_EQ(Take(), (Lines{"CHAT 10 #2599", "REFUSED 2 #2599"}));
}

TEST_F(PyCliGuards, BattleAndTravelRequestsTestTheirConditionsInOrder) {
    // Check takes a plain function pointer, which a lambda with captures cannot become, so the
    // entry id reaches the lambda through a static.
    static uint32_t s_entry;
    auto battle = [] { PyCliRequestAction171(s_entry, L"go"); };
    const GuardCase rows[] = {
        {IN | LIST, 0, "171"}, {IN, 0, "REFUSED 42"}, {LIST, 0, "REFUSED 55"}, {IN | LIST, 3, "REFUSED 42"},
        {IN | LIST | 2, 0, "REFUSED 2"}, {LIST | 1, 3, "REFUSED 2"},
    };
    s_entry = 2;
    Check(rows, std::size(rows), battle, "171");
    // With a bad entry and no party the answer is 55, so the party is tested before the entry.
    const GuardCase badEntry[] = {{IN | LIST, 0, "REFUSED 42"}, {LIST, 0, "REFUSED 55"}};
    for (uint32_t entry : {0u, 1u, 200u}) {
        s_entry = entry;
        Check(badEntry, std::size(badEntry), battle, "171 entry");
    }
    // By key: the visible entry of that tournament, else id 0.
    const GuardCase byKey[] = {{IN | LIST, 0, "171"}};
    // Key 0 finds entry 2, whose tournament is 0. Key 5 matches none and falls back to id 0, which
    // is refused like any bad entry.
    Check(byKey, std::size(byKey), [] { PyCliRequestByKey(0); }, "by key 0");
    const GuardCase noKey[] = {{IN | LIST, 0, "REFUSED 42"}};
    Check(noKey, std::size(noKey), [] { PyCliRequestByKey(5); }, "by key 5");

    const GuardCase travel[] = {{IN, 0, "173"}, {0, 0, "REFUSED 55"}, {IN, 2, "REFUSED 42"}, {2, 2, "REFUSED 2"}};
    Check(travel, std::size(travel), [] { PyCliTravel(878, 4, 7); }, "travel");
    PyCliGetContext()->state = IN;
    PyCliGetContext()->entryState = 0;
    Take();
    PyCliTravel(878, 4, 7);
    // The first travel left its pending bit set; without this the second request would be refused
    // with 2.
    PyCliGetContext()->state = IN;
    PyCliTravelToOutpost(9);
    EXPECT_EQ(Requests(), (Lines{"173 [878 4 7]", "172 [9]"}));
    EXPECT_EQ(PyCliGetContext()->state, IN | PYCLI_STATE_PENDING_TRAVEL);

    const uint32_t ready = IN | PYCLI_STATE_477;
    // Unlike the requests above, this one gives no refusal line when a condition fails.
    const GuardCase r174[] = {{ready, 0, "174"}, {IN, 0, "(0)"}, {PYCLI_STATE_477, 0, "(0)"}, {ready | 1, 0, "(0)"},
                              {ready, 1, "(0)"}};
    Check(r174, std::size(r174), PyCliRequestAction174, "174");
}

TEST_F(PyCliGuards, RequestsThatNeedAPartyOrAnEntrySendOnlyThen) {
    PyCliGetContext()->state = 0;
    PyCliRequestJoin(1);
    PyCliInviteAgent(2);
    PyCliKickMember(3);
    PyCliLeaveParty(4);
    PyCliRequest178();
    PyCliSearchSend(1, L"x", 2);
    PyCliSearchRequest179(2);
    PyCliSearchRequest181(1);
    EXPECT_EQ(Requests(), Lines{});
    PyCliGetContext()->state = IN;
    PyCliRequestJoin(1);
    PyCliKickMember(3);
    PyCliRequestAction169();   // two members
    PyCliSearchSend(1, L"", 2);   // no entry 2: sent for entry 0
    PyCliSetReady(1);
    // No server message was fed in between, so the flag is set by the request itself.
    EXPECT_TRUE(PyCliIsPartyFlag4());
    // 177: the value, the empty text's 16 words, entry 0.
    std::string search = "177 [1";
    for (int i = 0; i < 17; ++i)
        search += " 0";
    EXPECT_EQ(Requests(), (Lines{"166 [1]", "175 [3]", "169", search + "]", "162 [1]"}));

    // Request 161 is answered from the record of 476 once there is one.
    PyCliRequestAction161();
    EXPECT_EQ(Codes(), Lines{"161"});
    Feed(PyMsg(476, {GmdU16(2), GmdU16(11), GmdU16(12), GmdU8(1), GmdU32(1), GmdU32(2), GmdU32(3)}));
    PyCliRequestAction161();
    EXPECT_EQ(Requests(), Lines{});
    // One line comes from the arrival of 476 and one from the second request, answered without
    // sending. As nothing was drained since the setup, this also shows that the requests held back
    // at state 0 gave no refusal lines.
    EXPECT_EQ(Take(), (Lines{"PENDING_RECORD [11 12] [1 2 3]", "PENDING_RECORD [11 12] [1 2 3]"}));
}

} // namespace
