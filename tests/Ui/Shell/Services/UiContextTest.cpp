// Tests of the Services folder: the shell's services: context, preferences, device, fonts,
// languages, icons, tooltips.
// The UI context: what creating, destroying and changing the account do to the session clock,
// the district counts and the in-game contexts (seen in the stand-ins' calls).
#include "UiTestApp.h"
#include "Base/rtl/Time.h"
#include "Support/TestAssert.h"
#include "Ui/Shell/Services/UiContext.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"

using Calls = std::vector<std::string>;

namespace {

constexpr uint32_t MINUTE = 60000;
const uint32_t kAccount[4] = {0x11, 0x22, 0x33, 0x44};
const uint32_t kOtherAccount[4] = {0x11, 0x22, 0x33, 0x45};

class UiContextTest : public CUiTestApp {
protected:
    uint32_t Minutes() {
        uint32_t minutes = 0;
        In([&] { minutes = TimeGetMinutes(); });
        return minutes;
    }
    // The session's two times.
    std::pair<uint32_t, uint32_t> Times() {
        std::pair<uint32_t, uint32_t> times;
        In([&] { times = {UiContextGet()->sessionStartMinutes, UiContextGet()->lastReminderMinutes}; });
        return times;
    }
};

} // namespace

TEST_F(UiContextTest, CreateMakesTheCachesInOrderAndDestroyUndoesThem) {
    In([] { UiContextCreate(); });
    EXPECT_EQ(TakeCalls(), (Calls{"GmHelpGuideInit()", "AtnContextCreate()", "GuildContextCreate()", "ObContextCreate()"}));
    const uint32_t created = Minutes();
    EXPECT_EQ(Times(), std::make_pair(created, created));
    In([] {
        for (uint32_t word : UiContextGet()->accountKey)
            EXPECT_EQ(word, 0u);
        EXPECT_EQ(UiDistrictCountsQuery(7, 1), UI_DISTRICT_COUNTS_NONE);
        EXPECT_ASSERTS(UiContextCreate());
    });

    In([] { UiContextDestroy(); });
    EXPECT_EQ(TakeCalls(), (Calls{"AtnContextDestroy()", "GuildContextDestroy()", "GmHelpGuideDestroy()",
                                  "ObContextDestroy()"}));
    In([] {
        EXPECT_ASSERTS(UiContextGet());
        EXPECT_ASSERTS(UiDistrictCountsQuery(7, 1));
        // Without a context nothing happens.
        UiContextDestroy();
    });
    EXPECT_EQ(TakeCalls(), Calls{});
    // The cache's handler went with it: a late answer reaches nobody.
    DeliverCounts(7, 1, {4});
    EXPECT_TRUE(TakeArrived().empty());
}

TEST_F(UiContextTest, SameAccountKeepsTheSessionAnotherStartsAfresh) {
    In([] { UiContextCreate(); });
    TakeCalls();
    Advance(3 * MINUTE);
    In([] { UiContextSetAccount(kAccount); });
    const uint32_t login = Minutes();
    EXPECT_EQ(Times(), std::make_pair(login, login));
    EXPECT_EQ(TakeCalls(), (Calls{"AtnContextReset()", "GuildContextReset()", "GmHelpGuideReset()", "ObContextReset()"}));
    In([] { UiDistrictCountsRequest(7, 1); });
    DeliverCounts(7, 1, {4, 5});

    // Logged out and in again with the same account: clock, counts and contexts kept.
    Advance(5 * MINUTE);
    In([] { UiContextSetAccount(kAccount); });
    EXPECT_EQ(Times(), std::make_pair(login, login));
    EXPECT_EQ(TakeCalls(), Calls{});
    In([] { EXPECT_EQ(UiDistrictCountsGetCount(7, 1, 1), 5u); });

    // Another account: counts cleared and contexts reset before anything else, new session.
    In([] { UiContextSetAccount(kOtherAccount); });
    EXPECT_EQ(TakeCalls(), (Calls{"AtnContextReset()", "GuildContextReset()", "GmHelpGuideReset()", "ObContextReset()"}));
    EXPECT_EQ(Times(), std::make_pair(login + 5, login + 5));
    In([] {
        EXPECT_EQ(UiDistrictCountsFind(7, 1), nullptr);
        EXPECT_EQ(UiContextGet()->accountKey[3], 0x45u);
        UiContextDestroy();
    });
}
