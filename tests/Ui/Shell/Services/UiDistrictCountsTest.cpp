// The district-count cache on the context's clock: when a request goes to the connection layer,
// what answers and errors leave, the purge, and damaged answers.
#include "UiTestApp.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Support/TestAssert.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"

#include <cstdio>
#include <map>
#include <random>

namespace {

// Runs the district-count cache through requests, answers and clock steps, and compares its
// entries with tables or with a model kept beside it. A request makes a pending entry and goes out
// to the connection layer; an answer delivered as an application message fills the entry and
// raises an arrival notice. The tests move the clock by hand, because both staleness and purging
// depend on the age of the last answer. The cache must be initialised before the first request,
// which the fixture does.
constexpr uint32_t SECOND = 1000;
constexpr uint32_t MAP = 7, OTHER_MAP = 9;
// One territory is negative because messages carry it as an unsigned word; it has to come back
// from the cast with its sign.
constexpr int32_t TERRITORY = 2, OTHER_TERRITORY = -2;

class UiDistrictCountsTest : public CUiTestApp {
protected:
    void SetUp() override {
        CUiTestApp::SetUp();
        In([] { UiDistrictCountsInit(); });
    }
    void TearDown() override {
        // Reverse order of SetUp: the cache is shut down while the application it was initialised
        // in still exists.
        In([] { UiDistrictCountsShutdown(); });
        CUiTestApp::TearDown();
    }
};

} // namespace

TEST_F(UiDistrictCountsTest, RequestsAnswersAndErrorsInSequence) {
    enum Action { REQUEST, ANSWER, FAIL };
    struct Step {
        const char * what;
        uint32_t     advanceMs;
        Action       action;
        uint32_t     map;
        int32_t      territory;
        uint32_t     count0;    // answered count of language 0
        size_t       requests;  // requests made so far
        uint32_t     query;
        uint32_t     known, pending;
    };
    // Counts are fresh for 30 s after an answer and stale at 31 s: the ask at 30 s sends nothing
    // and the query stays 1, one second later the query is 2 and the second request goes out. A
    // stale entry keeps its old counts, here 3, until the new answer brings 8. An error leaves the
    // entry pending with nothing known, so even 40 s later no further request is sent and the
    // total stays 3.
    const Step steps[] = {
        {"first ask", 0, REQUEST, MAP, TERRITORY, 0, 1, 1, 0, 1},
        {"asked again while pending", 0, REQUEST, MAP, TERRITORY, 0, 1, 1, 0, 1},
        {"answer", 0, ANSWER, MAP, TERRITORY, 3, 1, 1, 1, 0},
        {"asked 30 s after the answer", 30 * SECOND, REQUEST, MAP, TERRITORY, 3, 1, 1, 1, 0},
        {"asked 31 s after the answer", 1 * SECOND, REQUEST, MAP, TERRITORY, 3, 2, 2, 1, 1},
        {"still stale while pending", 5 * SECOND, REQUEST, MAP, TERRITORY, 3, 2, 2, 1, 1},
        {"new answer", 0, ANSWER, MAP, TERRITORY, 8, 2, 1, 1, 0},
        {"another pair", 0, REQUEST, OTHER_MAP, OTHER_TERRITORY, 0, 3, 1, 0, 1},
        {"error answer", 0, FAIL, OTHER_MAP, OTHER_TERRITORY, 0, 3, 1, 0, 1},
        {"asked after the error", 40 * SECOND, REQUEST, OTHER_MAP, OTHER_TERRITORY, 0, 3, 1, 0, 1},
    };
    In([] { EXPECT_EQ(UiDistrictCountsQuery(MAP, TERRITORY), UI_DISTRICT_COUNTS_NONE); });
    for (const Step & s : steps) {
        SCOPED_TRACE(s.what);
        if (s.advanceMs)
            Advance(s.advanceMs);
        // Answers and errors share one path: both carry a 1 for language 10, and an error differs
        // by its nonzero result 5. Counts that came with an error would therefore show up in the
        // check of language 10.
        if (s.action == REQUEST)
            In([&] { UiDistrictCountsRequest(s.map, s.territory); });
        else
            DeliverCounts(s.map, s.territory, {s.count0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, s.action == FAIL ? 5 : 0);
        EXPECT_EQ(Requests(), s.requests);
        In([&] {
            EXPECT_EQ(UiDistrictCountsQuery(s.map, s.territory), s.query);
            const UiDistrictCountsEntry * e = UiDistrictCountsFind(s.map, s.territory);
            // Protects the dereferences below. Inside the lambda it leaves only the lambda, so the
            // rest of the step still runs.
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->known, s.known);
            EXPECT_EQ(e->pending, s.pending);
            EXPECT_EQ(UiDistrictCountsGetCount(s.map, s.territory, 0), s.count0);
            // Every delivered message has 1 here, so the count equals the known flag: 0 before the
            // first good answer, 1 afterwards.
            EXPECT_EQ(UiDistrictCountsGetCount(s.map, s.territory, 10), s.known);
        });
        const std::vector<UiDistrictCountsArrived> arrived = TakeArrived();
        // Taking the notices also empties the list, so each step sees only its own: one for a good
        // answer, none for a request or an error.
        ASSERT_EQ(arrived.size(), s.action == ANSWER ? 1u : 0u);
        if (s.action == ANSWER) {
            EXPECT_EQ(arrived[0].mapId, s.map);
            EXPECT_EQ(arrived[0].territory, s.territory);
        }
    }
    In([] {
        // Languages run from 0 to 10. Asking for a count also requires an entry for the pair,
        // whereas the query above simply reports that there is none.
        EXPECT_ASSERTS(UiDistrictCountsGetCount(MAP, TERRITORY, 11));
        EXPECT_ASSERTS(UiDistrictCountsGetCount(MAP + 1, TERRITORY, 0));
    });
}

TEST_F(UiDistrictCountsTest, AnswersNotAskedForOrOfTheWrongSizeChangeNothing) {
    In([] { UiDistrictCountsRequest(MAP, TERRITORY); });
    DeliverCounts(MAP, OTHER_TERRITORY, {4});
    // Built to match the pending request, with the map in values[1] and the territory in
    // callerValue. It is sent once 4 bytes short and once whole under the next message id, so size
    // and id are each the sole reason for being ignored.
    GcDistrictPayload reply{};
    reply.values[1] = MAP;
    reply.callerValue = uint32_t(TERRITORY);
    reply.counts[0] = 4;
    Deliver(GC_APP_DISTRICTS, &reply, sizeof reply - 4);
    Deliver(GC_APP_DISTRICTS + 1, &reply, sizeof reply);
    EXPECT_TRUE(TakeArrived().empty());
    In([] {
        EXPECT_EQ(UiDistrictCountsFind(MAP, OTHER_TERRITORY), nullptr);
        EXPECT_EQ(UiDistrictCountsFind(MAP, TERRITORY)->pending, 1u);
        EXPECT_EQ(UiDistrictCountsGetCount(MAP, TERRITORY, 0), 0u);
    });
}

TEST_F(UiDistrictCountsTest, PurgeFreesAnswersOlderThan300SecondsAndUnanswered) {
    In([] {
        UiDistrictCountsRequest(MAP, TERRITORY);
        UiDistrictCountsRequest(OTHER_MAP, TERRITORY);
    });
    DeliverCounts(MAP, TERRITORY, {2});
    // Exactly 300 s is still kept; the answered entry goes at 301 s, after the extra second below.
    Advance(300 * SECOND);
    In([] {
        UiDistrictCountsPurge();
        EXPECT_NE(UiDistrictCountsFind(MAP, TERRITORY), nullptr);
        // Never answered: its time is -1, far more than 300 s back.
        EXPECT_EQ(UiDistrictCountsFind(OTHER_MAP, TERRITORY), nullptr);
    });
    Advance(1 * SECOND);
    In([] {
        UiDistrictCountsPurge();
        EXPECT_EQ(UiDistrictCountsFind(MAP, TERRITORY), nullptr);
        UiDistrictCountsRequest(MAP, TERRITORY);
    });
    // Unanswered entries stay while fewer than 301 whole seconds lie between -1 and the clock.
    SetClock(301 * SECOND - 2);
    In([] {
        UiDistrictCountsPurge();
        EXPECT_NE(UiDistrictCountsFind(MAP, TERRITORY), nullptr);
    });
    // The clock was at 300998 ms, which is 300999 ms after -1 and so 300 whole seconds. One more
    // millisecond makes it 301000 ms, and the entry is freed.
    Advance(1);
    In([] {
        UiDistrictCountsPurge();
        EXPECT_EQ(UiDistrictCountsFind(MAP, TERRITORY), nullptr);
        UiDistrictCountsRequest(MAP, TERRITORY);
        // Clearing ignores age and state: the entry was requested a moment ago and is still
        // pending.
        UiDistrictCountsClear();
        EXPECT_EQ(UiDistrictCountsQuery(MAP, TERRITORY), UI_DISTRICT_COUNTS_NONE);
    });
    // MAP was asked for three times and OTHER_MAP once. Each repeat went out because the purge had
    // removed the entry that would have held it back.
    EXPECT_EQ(Requests(), 4u);
}

TEST_F(UiDistrictCountsTest, RandomAnswersThroughTheHandler) {
    // The seed is fixed and printed, so a failing message number can be reached again.
    const uint32_t seed = 14305;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const uint32_t maps[] = {MAP, OTHER_MAP, 0, 0xFFFFFFFFu};
    const int32_t territories[] = {TERRITORY, OTHER_TERRITORY, 0, -1};
    In([&] {
        for (uint32_t map : maps)
            UiDistrictCountsRequest(map, TERRITORY);
    });
    // What the cache must hold: the last good answer of each pair asked for.
    std::map<std::pair<uint32_t, int32_t>, uint32_t> expected;
    CTestAssertCatcher catcher;
    for (int i = 0; i < 5000; ++i) {
        GcDistrictPayload reply;
        for (uint32_t & word : reinterpret_cast<uint32_t(&)[sizeof reply / 4]>(reply))
            word = rng();
        // About two thirds of the results are 0 and therefore good; the rest are a random word or
        // 1.
        reply.result = rng() % 3 ? 0 : rng() % 4 ? reply.result : 1;
        reply.values[1] = maps[rng() % 4];
        reply.callerValue = uint32_t(territories[rng() % 4]);
        // Half the messages have the right size; the others are empty, a single word, or one byte
        // short.
        const uint32_t sizes[] = {sizeof reply, sizeof reply, sizeof reply, 0, 4, sizeof reply - 1};
        const uint32_t bytes = sizes[rng() % 6];
        try {
            Deliver(GC_APP_DISTRICTS, &reply, bytes);
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "assertion " << a.expression << " at message " << i;
            return;
        }
        // The model's acceptance rule: full size, result 0 and the one territory that was
        // requested. A later good answer replaces the earlier one, and counts[3] represents the
        // whole array.
        if (bytes == sizeof reply && !reply.result && int32_t(reply.callerValue) == TERRITORY)
            expected[{reply.values[1], TERRITORY}] = reply.counts[3];
    }
    In([&] {
        for (const auto & [pair, count] : expected)
            EXPECT_EQ(UiDistrictCountsGetCount(pair.first, pair.second, 3), count) << pair.first;
    });
    // Roughly one message in 48 is a good answer for a given map, about 100 in 5000, so each of
    // the four maps should have been filled.
    EXPECT_EQ(expected.size(), 4u);
}
