// Run by tools/cinematic_check.py: the loopback game server sends a script built by
// tools/cinematic_script.py in chunks of 1,024 bytes, then 261, 258 and 263. The real client
// builds and begins it; the begin's and the end's steps come in order (the streaming count and
// the cinematic mode as each broadcast goes out), a tracked download asked for during the
// cinematic waits and is asked for at its end; the skip goes to the server as 105 while the
// cinematic runs and not after it.
#include "AgentView/AvTestSupport.h"
#include "CiCliTestSupport.h"
#include "Client/ClientLoopback.h"
#include "AgentView/Av.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Client/Character/CharCli.h"
#include "Engine/Frame/Frame.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/Download/Dn.h"

#include <cstdlib>

namespace {

constexpr uint32_t TITLE = 0x10000064;
std::vector<std::string> s_steps;

// The request ids of the secondary list's tracked records.
std::vector<uint32_t> TrackedRequests() {
    DnTestTracked tracked[4] = {};
    const uint32_t count = DnTestGetTracked(DN_LIST_SECONDARY, tracked, 4);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count && i < 4; ++i)
        ids.push_back(tracked[i].requestId);
    return ids;
}

void SeeBroadcast(uint32_t message, const void *) {
    if (message == TITLE)
        s_steps.push_back("title");
    if (message == UI_MSG_CINEMATIC_BEGIN || message == UI_MSG_CINEMATIC_END)
        s_steps.push_back((message == UI_MSG_CINEMATIC_BEGIN ? "begin" : "end") + std::string(" streaming ") +
                          std::to_string(CiCliTestStreaming()) + " mode " + std::to_string(AvTestModeFlag()));
}

void SeeCall(const std::string & line) {
    if (line.rfind("CiCliGetCamera(", 0) != 0)
        s_steps.push_back(line);
}

} // namespace

TEST(CiCliLoopback, TheServersCinematicPlaysThroughTheRealClient) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/cinematic_check.py";
    CAvTestContext context;
    FrTestSetBroadcastHook(SeeBroadcast);
    AvDevSetHook(SeeCall);
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        DnTestReset();
        ASSERT_TRUE(ExeTestWaitFor([] {
            GcTestPump(0);
            return !s_steps.empty() && s_steps.back().rfind("begin", 0) == 0;
        }));
        // While the downloads are paused a tracked request waits for the end.
        const uint32_t file = 0x4D21;
        DnRequestFiles(1, &file, DN_REQ_SECONDARY);
        EXPECT_EQ(TrackedRequests(), std::vector<uint32_t>{DN_NO_REQUEST});
        EXPECT_TRUE(CiCliIsCinematicRunning());
        // The cinematic ends after its last event (0.5 s), once the server's 263 came.
        CiCliRequestSkip();
        uint32_t ended = 0, frames = 0;
        EXPECT_TRUE(ExeTestWaitFor([&] {
            GcTestPump(0);
            Vec3 eye, lookAt;
            float fov = 0.0f;
            uint32_t flags = 0;
            if (CiCliIsCinematicRunning()) {
                CiCliGetCamera(&eye, &lookAt, 0.05f, &fov, &flags);
                ++frames;
            }
            ended += flags & CICLI_CAMERA_ENDED;
            return !CiCliIsCinematicRunning();
        }));
        EXPECT_EQ(ended, 1u);
        EXPECT_GE(frames, 10u);
        // The end asked for it.
        const std::vector<uint32_t> after = TrackedRequests();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_NE(after[0], DN_NO_REQUEST);
        CiCliRequestSkip();
        // The server answers the title request with a title: what went before it reached the server.
        CharCliSendTitleRequest94(1);
        ASSERT_TRUE(ExeTestWaitFor([] {
            GcTestPump(0);
            return !s_steps.empty() && s_steps.back() == "title";
        }));
    }
    AvDevSetHook(nullptr);
    FrTestSetBroadcastHook(nullptr);
    const std::vector<std::string> want = {"CiCliBegin(1)",  "AvBeginCinematic()", "begin streaming 1 mode 1",
                                           "CiCliEnd(1)",    "AvRefreshViews()",   "end streaming 0 mode 0",
                                           "title"};
    EXPECT_EQ(s_steps, want);
    DnTestReset();
}
