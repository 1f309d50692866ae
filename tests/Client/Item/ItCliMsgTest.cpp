// The bench's message driver: raw item messages reach their handlers through the game
// connection's tables (the handlers are still the recording stand-ins).
#include "ItCliTestSupport.h"
#include "Client/CliRecord.h"
#include "Support/GameMsgDriver.h"

namespace {

using ItCliMessages = ItCliTest;

TEST_F(ItCliMessages, RawMessagesReachTheirHandlers) {
    CGameMsgDriver driver;
    CliTestRecord(true);
    // Message 349 (item, agent) and 364 (two 16-bit values), in one read.
    EXPECT_EQ(driver.Feed(GmdCat({GmdU16(349), GmdU32(70000), GmdU16(9), GmdU16(364), GmdU16(1), GmdU16(65535)})), 1);
    EXPECT_EQ(CliTestTakeCalls(), (Lines{"ItCliOnMsg349([70000 9])", "ItCliOnMsg364([1 65535])"}));
    // A message split across reads waits for its end.
    EXPECT_EQ(driver.Feed(GmdCat({GmdU16(363)})), 1);
    EXPECT_EQ(CliTestTakeCalls(), Lines{});
    EXPECT_EQ(driver.Feed(GmdU8(4)), 1);
    EXPECT_EQ(CliTestTakeCalls(), (Lines{"ItCliOnMsg363([4])"}));
    CliTestRecord(false);
}

} // namespace
