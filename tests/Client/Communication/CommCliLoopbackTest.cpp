// Message 265 against tools/auth_server.py, run by tools/gc_auth_check.py (scenario
// "chat_report"): a slot holding a sent line reports that line to the authentication server; a
// slot past the memory or one never filled reports nothing. The script checks what the server
// received.
#include "Client/MsCliTestSupport.h"
#include "Client/Communication/CommCli.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/GcTestSupport.h"
#include "Support/GameMsgDriver.h"

namespace {

const uint8_t kUserId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

using CommCliLoopback = MsCliTest;

} // namespace

TEST_F(CommCliLoopback, RememberedLinesAreReported) {
    if (!GcTestConnectLoopback())
        GTEST_SKIP() << "run through tools/gc_auth_check.py chat_report";
    const size_t from = GcTestApp().size();
    ASSERT_TRUE(GcCreateLoginRequest(kUserId, kUserId, L"Ada Quill", L"", L"player@example.invalid"));
    ASSERT_GE(GcTestWaitApp(GC_APP_LOGIN, from), 0);
    {
        CCommGroup group;
        CGameMsgDriver driver(false);  // the layer registered the game tables
        CommCliClearHistory();
        CommCliSendChat(L"first line", 0);
        CommCliSendChat(L"second line", 0);
        // The server sees the second line, then, after the slots that hold nothing, the first.
        for (uint32_t slot : {1u, 16u, 2u, 15u, 0xFFFFFFFFu, 0u}) {
            EXPECT_EQ(driver.Feed(GmdMsg(265, {GmdU32(slot)})), 1) << slot;
            GcTestPump(0);
        }
        CommCliClearHistory();
    }
    GcTestStopLayer();
}
