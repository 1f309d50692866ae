// The district counts against tools/auth_server.py, run by tools/gc_auth_check.py (scenario
// "districts", whose data file holds the counts and whose script answers the second request
// with an error); the script checks the requests the server received.
#include "UiTestApp.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/GcTestSupport.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"

namespace {

constexpr uint32_t MAP = 7, OTHER_MAP = 9;
constexpr int32_t TERRITORY = 2, OTHER_TERRITORY = -2;

class UiDistrictCountsLoopback : public CUiTestApp {
protected:
    // Pumps the connection until its next district answer and hands it to the context.
    void DeliverAnswer() {
        std::vector<GcPosted> & app = GcTestApp();
        const int at = GcTestWaitApp(GC_APP_DISTRICTS, m_next);
        ASSERT_GE(at, 0);
        m_next = size_t(at) + 1;
        Deliver(app[size_t(at)].id, app[size_t(at)].data.data(), uint32_t(app[size_t(at)].data.size()));
    }
    std::vector<uint32_t> Counts(uint32_t map, int32_t territory) {
        std::vector<uint32_t> counts;
        In([&] {
            for (uint32_t language = 0; language < UI_DISTRICT_LANGUAGES; ++language)
                counts.push_back(UiDistrictCountsGetCount(map, territory, language));
        });
        return counts;
    }

    size_t m_next = 0;
};

} // namespace

TEST_F(UiDistrictCountsLoopback, RequestsAndCountsFromTheServer) {
    if (!GcTestConnectLoopback())
        GTEST_SKIP() << "run through tools/gc_auth_check.py districts";
    In([] {
        UiDistrictCountsInit();
        UiDistrictCountsRequest(MAP, TERRITORY);
        UiDistrictCountsRequest(MAP, TERRITORY);
    });
    DeliverAnswer();
    // The data file's pairs {0, 7}, {2, 3}, {10, 1}.
    const std::vector<uint32_t> served{7, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(Counts(MAP, TERRITORY), served);

    // The server refuses this one: it stays pending and is not asked again.
    In([] { UiDistrictCountsRequest(OTHER_MAP, OTHER_TERRITORY); });
    DeliverAnswer();
    Advance(31000);
    In([] {
        EXPECT_EQ(UiDistrictCountsQuery(OTHER_MAP, OTHER_TERRITORY), UI_DISTRICT_COUNTS_FRESH);
        EXPECT_EQ(UiDistrictCountsFind(OTHER_MAP, OTHER_TERRITORY)->pending, 1u);
        UiDistrictCountsRequest(OTHER_MAP, OTHER_TERRITORY);
        // Stale after 31 s: asked again.
        EXPECT_EQ(UiDistrictCountsQuery(MAP, TERRITORY), UI_DISTRICT_COUNTS_STALE);
        UiDistrictCountsRequest(MAP, TERRITORY);
    });
    DeliverAnswer();
    In([] { EXPECT_EQ(UiDistrictCountsQuery(MAP, TERRITORY), UI_DISTRICT_COUNTS_FRESH); });
    EXPECT_EQ(Counts(MAP, TERRITORY), served);
    EXPECT_EQ(Counts(OTHER_MAP, OTHER_TERRITORY), std::vector<uint32_t>(UI_DISTRICT_LANGUAGES, 0));
    In([] { UiDistrictCountsShutdown(); });
    GcTestStopLayer();
}
