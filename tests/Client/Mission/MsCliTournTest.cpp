// Tournaments fed with the server's messages through the game connection's tables: the refresh
// between two tables, slots and their participants, the slot requests' pacing, the status notice,
// refused server data, and the party's battle list that depends on them.
#include "Client/MsCliListsSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliTourn.h"
#include "Client/Party/PyCli.h"
#include "Client/Party/PyCliModel.h"
#include "Support/TestLog.h"
#include "Support/TestText.h"

namespace {

using MissionClient::Tournament;

class MsCliTourn : public MsListsTest {
protected:
    void Store(const TournFields & t) { Feed(MsTournMsg(374, t)); }
    void Register(uint32_t id, uint32_t state) { Feed(MsRegistrationMsg(378, id, 1, state, L"Team")); }

    static std::string Ids() {
        std::string ids;
        uint32_t position = 0;
        while (const Tournament * t = MsCliTournGetList(&position))
            ids.append(" ").append(std::to_string(t->id));
        return ids;
    }

    static std::string Slot(uint32_t id, uint32_t slot) {
        std::string line;
        for (uint32_t n = 0; n < MsCliTournGetSlotEntryCount(id, slot); ++n) {
            const auto * p = MsCliTournGetSlotEntry(id, slot, n);
            line.append(" ").append(std::to_string(p->position)).append(":").append(TestNarrow(p->name));
        }
        return line;
    }
};

TEST_F(MsCliTourn, ARefreshIsBuiltBesideTheVisibleTable) {
    Store({5, 0, 0, 0, 0, 0});
    EXPECT_EQ(Take(), (Lines{"TOURN_CHANGED"}));
    Feed(GmdMsg(372, {}));
    Store({3, 0, 0, 0, 0, 0});
    EXPECT_EQ(Ids(), " 5");
    EXPECT_EQ(MsCliTournGetEntry(3), nullptr);
    Feed(GmdMsg(373, {}));
    EXPECT_EQ(Ids(), " 3");
    EXPECT_EQ(MsCliTournGetCount(), 1u);
    EXPECT_EQ(Take(), (Lines{"TOURN_LIST", "TOURN_CHANGED"}));

    const Tournament * t = MsCliTournGetEntry(3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, 1003u);
    EXPECT_EQ(t->slotCount, 4u);
    EXPECT_EQ(t->f21, 21u);
    EXPECT_EQ(t->f20, 20u);
    EXPECT_EQ(t->baseTime, MS_TEST_SECONDS);

    // 377 replaces, 375 removes; both only for a tournament the table holds.
    Feed(MsTournMsg(377, {3, 1, 2, 0, 0, 0}));
    EXPECT_EQ(MsCliTournGetEntry(3)->kind, 1u);
    Feed(MsTournMsg(377, {4, 1, 2, 0, 0, 0}));
    Feed(GmdMsg(375, {GmdU32(4)}));
    Feed(GmdMsg(376, {GmdU32(4)}));
    Feed(GmdMsg(375, {GmdU32(3)}));
    EXPECT_EQ(Ids(), "");
    EXPECT_EQ(Take(), (Lines{"TOURN_CHANGED", "TOURN_CHANGED"}));
}

TEST_F(MsCliTourn, RefreshMessagesOutOfOrderAreRefused) {
    Store({1, 0, 0, 0, 0, 0});
    Feed(GmdMsg(373, {}));   // no refresh: nothing changes
    EXPECT_EQ(Ids(), " 1");
    Feed(GmdMsg(372, {}));
    Store({2, 0, 0, 0, 0, 0});
    Feed(GmdMsg(372, {}));   // a second begin keeps what was built
    Feed(GmdMsg(373, {}));
    EXPECT_EQ(Ids(), " 2");
    Store({70000, 0, 0, 0, 0, 0});   // beyond the table's reach
    Store({0xFFFFFFFF, 0, 0, 0, 0, 0});
    EXPECT_EQ(Ids(), " 2");
}

TEST_F(MsCliTourn, SlotsTakeThePendingParticipantsInOrder) {
    Store({3, 0, 0, 0, 0, 0});
    Take();
    Feed(MsParticipantMsg(1, L"Ash"));
    Feed(MsParticipantMsg(2, L"Birch"));
    Feed(GmdMsg(382, {GmdU32(3), GmdU16(1), GmdU8(7)}));
    EXPECT_EQ(Slot(3, 1), " 1:Ash 2:Birch");
    EXPECT_EQ(MsCliTournGetSlotEntry(3, 1, 0)->g4, -1);
    EXPECT_EQ(TestNarrow(MsCliTournGetSlotEntry(3, 1, 0)->tag), "TAG");
    EXPECT_EQ(MsCliTournGetSlotEntry(3, 1, 2), nullptr);
    EXPECT_EQ(MsCliTournGetSlotEntryCount(3, 0), 0u);
    EXPECT_EQ(MsCliTournGetSlotEntryCount(9, 1), 0u);
    EXPECT_EQ(Take(), (Lines{"TOURN_SLOT 3 1"}));

    // A commit for an unknown tournament drops what waited.
    Feed(MsParticipantMsg(3, L"Cedar"));
    Feed(GmdMsg(382, {GmdU32(8), GmdU16(1), GmdU8(7)}));
    Feed(MsParticipantMsg(4, L"Dogwood"));
    Feed(GmdMsg(382, {GmdU32(3), GmdU16(1), GmdU8(8)}));
    EXPECT_EQ(Slot(3, 1), " 1:Dogwood");
    EXPECT_EQ(Take(), (Lines{"TOURN_SLOT 3 1"}));

    // A flood waits at most 4,096 strong.
    for (uint32_t i = 0; i < MSCLI_TOURN_MAX_PENDING + 10; ++i)
        Feed(MsParticipantMsg(i, L"Elm"));
    Feed(GmdMsg(382, {GmdU32(3), GmdU16(2), GmdU8(1)}));
    EXPECT_EQ(MsCliTournGetSlotEntryCount(3, 2), MSCLI_TOURN_MAX_PENDING);

    // A slot beyond the cap is dropped with its participants, and logged.
    {
        CTestLogLines log;
        Feed(MsParticipantMsg(5, L"Fir"));
        Feed(GmdMsg(382, {GmdU32(3), GmdU16(MSCLI_TOURN_MAX_SLOTS), GmdU8(1)}));
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(MsCliTournGetSlotEntryCount(3, MSCLI_TOURN_MAX_SLOTS), 0u);
        Feed(GmdMsg(382, {GmdU32(3), GmdU16(MSCLI_TOURN_MAX_SLOTS - 1), GmdU8(1)}));
        EXPECT_EQ(MsCliTournGetSlotEntryCount(3, MSCLI_TOURN_MAX_SLOTS - 1), 0u);
    }

    // 376 frees the slots.
    Feed(GmdMsg(376, {GmdU32(3)}));
    EXPECT_EQ(MsCliTournGetSlotEntryCount(3, 1), 0u);
}

TEST_F(MsCliTourn, SlotRequestsWaitTwoSecondsAndForgetTheGenerationAfterAMinute) {
    Store({3, 0, 0, 0, 0, 0});
    MsCliTournRequestSlot(3, 1);   // no slot yet: generation 0
    MsCliTournRequestSlot(9, 1);   // no tournament: nothing
    Feed(GmdMsg(382, {GmdU32(3), GmdU16(1), GmdU8(7)}));
    TimeAdvanceThreadClock(1999);
    MsCliTournRequestSlot(3, 1);
    TimeAdvanceThreadClock(1);
    MsCliTournRequestSlot(3, 1);
    MsCliTournRequestSlot(3, 1);
    TimeAdvanceThreadClock(61000);
    MsCliTournRequestSlot(3, 1);
    EXPECT_EQ(MsListsTakeRequests(), (Lines{"157 [3 1 0]", "157 [3 1 7]", "157 [3 1 0]"}));
}

TEST_F(MsCliTourn, TheNoticeNamesTheSoonestActiveTournamentOfTheMapsKind) {
    // Two tournaments of kind 1 starting in 50 s, one of kind 0 and one of state 2.
    Store({7, 1, 1, 0, 60, 10});
    Store({4, 1, 3, 0, 50, 0});
    Store({2, 0, 1, 0, 5, 0});
    Store({9, 1, 1, 0, 1, 0});
    Register(7, 1);
    Register(2, 1);
    Register(9, 2);
    EXPECT_EQ(MsCliTournFindById(7), 1u);
    EXPECT_EQ(MsCliTournFindById(5), 0u);
    Take();
    EnterMap(MS_MAP_TYPE0);
    MsCliTournUpdateStatus();
    EXPECT_EQ(Take(), Lines{});   // a map of no tournament kind: nothing
    EnterMap(MS_MAP_TYPE4);
    Register(4, 4);   // as soon as 7: the lower id gives the notice
    const Lines four = Take();
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four[1].substr(0, 26), "TOURN_NOTICE 4 icon 4 left");
    EXPECT_EQ(four[1].substr(26, 4), " 50 ");
    EnterMap(MS_MAP_TYPE15);
    MsCliTournUpdateStatus();
    const Lines fifteen = Take();
    ASSERT_EQ(fifteen.size(), 1u);
    EXPECT_EQ(fifteen[0].substr(0, 29), "TOURN_NOTICE 2 icon 4 left 5 ");

    // Phase 2 by the party's entry: waiting, entered, entered with a travel.
    Feed(MsTournMsg(377, {2, 0, 2, 0, 5, 0}));
    Feed(MsRegistrationMsg(380, 2, 1, 6, L"Team"));
    Take();
    PyCliGetContext()->entryState = 3;
    MsCliTournUpdateStatus();
    PyCliGetContext()->state |= PYCLI_STATE_IN_PARTY;
    MsCliTournUpdateStatus();
    PyCliGetContext()->entryState = 0;
    MsCliTournUpdateStatus();
    Lines icons;
    for (const std::string & line : Take())
        icons.push_back(line.substr(0, 22));
    EXPECT_EQ(icons, (Lines{"TOURN_NOTICE 2 icon 4 ", "TOURN_NOTICE 2 icon 6 ", "TOURN_NOTICE 2 icon 5 "}));

    // No active registration left: the zero notice, once.
    Feed(GmdMsg(379, {GmdU32(2), GmdU16(0)}));
    MsCliTournUpdateStatus();
    EXPECT_EQ(Take(), (Lines{"TOURN_LIST", "TOURN_NOTICE 0 icon 0 left 0 null"}));
}

TEST_F(MsCliTourn, BattleEntriesOfTournamentKindsFollowTheRegistrations) {
    Store({3, 0, 0, 0, 0, 0});
    Store({4, 0, 0, 0, 0, 0});
    Register(4, 1);
    for (uint32_t kind = 6; kind <= 8; ++kind) {
        for (uint32_t t : {3u, 4u, 5u}) {
            const uint32_t id = kind * 10 + t;
            Feed(GmdMsg(442, {GmdU8(id), GmdU8(kind), GmdStr(L"Field"), GmdU32(1), GmdU8(2), GmdU32(t)}));
        }
    }
    std::string visible;
    uint32_t cursor = 0;
    while (const PartyClient::BattleEntry * entry = PyCliGetParty(&cursor))
        visible.append(" ").append(std::to_string(entry->id));
    // Kind 6 without a registration, kinds 7 and 8 with one; tournament 5 is unknown.
    EXPECT_EQ(visible, " 63 74 84");
}

} // namespace
