// Observable matches and feat lists fed with the server's messages through the game connection's
// tables: publication on the list's end, the request pacing and the lists' renewal.
#include "Client/MsCliListsSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliFeat.h"
#include "Client/Mission/MsCliObserve.h"
#include "Support/TestLog.h"
#include "Support/TestText.h"

namespace {

using MsCliObserve = MsListsTest;
using MsCliFeat = MsListsTest;

std::string Published() {
    std::string ids;
    for (uint32_t i = 0; i < MsCliObserveGetMatchCount(); ++i)
        ids.append(" ").append(std::to_string(MsCliObserveGetMatch(i)->matchId));
    return ids;
}

TEST_F(MsCliObserve, TheListIsPublishedWholeWhenTheServerEndsIt) {
    Feed(MsObserveMsg(8, 100, 2, L"Alder"));
    Feed(MsObserveMsg(5, 101, 1, L"Beech"));
    EXPECT_EQ(MsCliObserveFindMatch(8), nullptr);
    Feed(GmdMsg(419, {}));
    EXPECT_EQ(Published(), " 8 5");
    EXPECT_EQ(Take(), Lines{"OBSERVE_LIST"});

    const auto * m = MsCliObserveFindMatch(8);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->map, 100u);
    EXPECT_EQ(m->sort, 7u);
    EXPECT_EQ(m->partyCount, 2u);
    EXPECT_EQ(m->parties[0].flagA, 1u);
    EXPECT_EQ(m->parties[0].flagB, 1u);
    EXPECT_EQ(m->parties[1].flagB, 0u);
    EXPECT_EQ(m->parties[1].colour, 5u);
    EXPECT_EQ(m->parties[0].emblem[5], 600u);
    EXPECT_EQ(TestNarrow(m->parties[0].name), "Alder");
    EXPECT_EQ(TestNarrow(m->parties[1].name), "Second");
    // The one-party match after a two-party one: its second party is empty.
    const auto * one = MsCliObserveFindMatch(5);
    EXPECT_EQ(one->partyCount, 1u);
    EXPECT_EQ(one->parties[1].name, nullptr);
    EXPECT_EQ(one->parties[1].emblem[5], 0u);

    // Received but not ended: the queries keep the published list.
    Feed(MsObserveMsg(9, 102, 0, L""));
    EXPECT_EQ(Published(), " 8 5");
    EXPECT_EQ(MsCliObserveFindMatch(9), nullptr);
    Feed(GmdMsg(419, {}));
    EXPECT_EQ(Published(), " 9");
    Feed(GmdMsg(419, {}));
    EXPECT_EQ(Published(), "");
    EXPECT_EQ(MsCliObserveGetMatch(0), nullptr);
}

// A list longer than the cap keeps its first matches; the drop is logged once per list.
TEST_F(MsCliObserve, AListKeepsAtMostItsCap) {
    CTestLogLines log;
    for (uint32_t list = 0; list < 2; ++list) {
        for (uint32_t id = 1; id <= MSCLI_OBSERVE_MAX_MATCHES + 3; ++id)
            Feed(MsObserveMsg(id, 100, 1, L"Alder"));
        Feed(GmdMsg(419, {}));
        EXPECT_EQ(MsCliObserveGetMatchCount(), MSCLI_OBSERVE_MAX_MATCHES);
        EXPECT_EQ(MsCliObserveGetMatch(MSCLI_OBSERVE_MAX_MATCHES - 1)->matchId, MSCLI_OBSERVE_MAX_MATCHES);
    }
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(MsCliObserve, RefreshAsksAtMostEveryFifteenSeconds) {
    MsCliObserveRefresh();
    TimeAdvanceThreadClock(10000);
    MsCliObserveRefresh();
    EXPECT_EQ(Take(), Lines{"OBSERVE_LIST"});
    TimeAdvanceThreadClock(5000);
    MsCliObserveRefresh();
    Feed(MsObserveMsg(8, 100, 1, L"Alder"));
    Feed(GmdMsg(419, {}));
    MsCliObserveRequestMatch(8);
    EXPECT_EQ(MsListsTakeRequests(), (Lines{"150 []", "150 []", "148 [8]"}));
}

TEST_F(MsCliFeat, ListsFillByIndexAndAreAnnouncedWhenClosed) {
    MsCliFeatRequest(7, 2);
    Feed(MsFeatMsg(7, 2, 0, L"First", {L"Ann", L"Bo"}));
    Feed(MsFeatMsg(7, 2, 2, L"Third", {}));
    Feed(GmdMsg(408, {GmdU16(7), GmdU8(2)}));
    EXPECT_EQ(Take(), Lines{"FEAT_LIST 7 2"});
    const auto * first = MsCliFeatGetEntry(7, 2, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TestNarrow(first->text), "First");
    EXPECT_EQ(first->nameCount, 2u);
    EXPECT_EQ(TestNarrow(first->names[1]), "Bo");
    EXPECT_EQ(first->names[2], nullptr);
    EXPECT_EQ(first->number, 100u);
    EXPECT_EQ(MsCliFeatGetEntry(7, 2, 1), nullptr);
    EXPECT_NE(MsCliFeatGetEntry(7, 2, 2), nullptr);
    EXPECT_EQ(MsCliFeatGetEntry(7, 2, 3), nullptr);
    EXPECT_EQ(MsCliFeatGetEntry(7, 3, 0), nullptr);

    // Fresh for a minute: only the notification.
    TimeAdvanceThreadClock(30000);
    MsCliFeatRequest(7, 2);
    EXPECT_EQ(Take(), Lines{"FEAT_LIST 7 2"});
    TimeAdvanceThreadClock(31000);
    MsCliFeatRequest(7, 2);
    EXPECT_EQ(MsListsTakeRequests(), (Lines{"147 [7 2]", "147 [7 2]"}));

    // An entry after the close starts the list anew; a second close empties it.
    Feed(MsFeatMsg(7, 2, 1, L"New", {L"Cy"}));
    EXPECT_EQ(MsCliFeatGetEntry(7, 2, 0), nullptr);
    EXPECT_EQ(TestNarrow(MsCliFeatGetEntry(7, 2, 1)->text), "New");
    Feed(GmdMsg(408, {GmdU16(7), GmdU8(2)}));
    Feed(GmdMsg(408, {GmdU16(7), GmdU8(2)}));
    EXPECT_EQ(MsCliFeatGetEntry(7, 2, 1), nullptr);
    // A close for a list never seen posts nothing.
    Feed(GmdMsg(408, {GmdU16(8), GmdU8(2)}));
    EXPECT_EQ(Take(), (Lines{"FEAT_LIST 7 2", "FEAT_LIST 7 2"}));
}

} // namespace
