// The cinematic client's begin and end: their side effects in order, once each.
#include "AgentView/AvTestSupport.h"
#include "CiCliTestSupport.h"
#include "AgentView/Av.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Engine/Frame/Frame.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_steps;

// Each broadcast with the streaming count and the cinematic flag as they are when it goes out.
void SeeBroadcast(uint32_t message, const void * record) {
    if (message == UI_MSG_CINEMATIC_GET_CAMERA)
        return;
    std::string line = "broadcast " + std::to_string(message - 0x10000000);
    if (message == UI_MSG_CINEMATIC_BEGIN)
        line += " flag " + std::to_string(*static_cast<const uint32_t *>(record));
    s_steps.push_back(line + " streaming " + std::to_string(CiCliTestStreaming()) + " mode " + std::to_string(AvTestModeFlag()));
}

void SeeCall(const std::string & line) {
    s_steps.push_back(line);
}

class CiCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_steps.clear();
        FrTestSetBroadcastHook(SeeBroadcast);
        AvDevSetHook(SeeCall);
    }
    void TearDown() override {
        CiCliReset();
        AvDevSetHook(nullptr);
        FrTestSetBroadcastHook(nullptr);
        EXPECT_EQ(CiCliTestStreaming(), 0);
    }
    CAvTestContext m_context;
};

} // namespace

TEST_F(CiCliTest, BeginAndEndInOrder) {
    CiCliOnMsg259(1);
    EXPECT_TRUE(CiCliIsCinematicRunning());
    EXPECT_EQ(CiCliTestStreaming(), 1);
    CiCliOnMsg263();
    Vec3 eye, lookAt;
    float fov = 0.0f;
    uint32_t flags = 0;
    CiCliGetCamera(&eye, &lookAt, 0.1f, &fov, &flags);
    EXPECT_EQ(flags, CICLI_CAMERA_ENDED);
    EXPECT_FALSE(CiCliIsCinematicRunning());
    const std::vector<std::string> want = {
        "CiCliBegin(0)", "AvBeginCinematic()", "broadcast 117 flag 0 streaming 1 mode 1",
        "broadcast 122 streaming 1 mode 1",
        s_steps.size() > 4 ? s_steps[4] : "",  // the camera line
        "CiCliEnd(1)", "AvRefreshViews()", "broadcast 121 streaming 0 mode 0",
    };
    EXPECT_EQ(s_steps, want);
    EXPECT_EQ(s_steps[4].rfind("CiCliGetCamera(0.1000000)", 0), 0u) << s_steps[4];
    EXPECT_NE(s_steps[4].find(" ended"), std::string::npos);
}

// A second 261 leaves the suspensions as they are: the end undoes them once.
TEST_F(CiCliTest, ASecondBeginIsIgnored) {
    CiCliOnMsg262(0, nullptr);
    CiCliOnMsg261();
    CiCliOnMsg261();
    EXPECT_EQ(CiCliTestStreaming(), 1);
    CiCliReset();
    EXPECT_EQ(CiCliTestStreaming(), 0);
    EXPECT_EQ(AvTestModeFlag(), 0u);
}

// A script that never began ends without resuming what it never suspended, and without notice.
TEST_F(CiCliTest, AScriptThatNeverBeganEndsQuietly) {
    CiCliOnMsg262(0, nullptr);
    const uint8_t chunk[] = {0, 1};
    CiCliOnMsg262(2, chunk);
    EXPECT_FALSE(CiCliIsCinematicRunning());
    EXPECT_EQ(CiCliTestStreaming(), 0);
    EXPECT_EQ(s_steps, std::vector<std::string>{"CiCliEnd(1)"});
}

// Without a cinematic the messages that need one change nothing.
TEST_F(CiCliTest, MessagesWithoutACinematic) {
    CiCliOnMsg258(1);
    CiCliOnMsg260(1, 2, L"Orn");
    CiCliOnMsg261();
    CiCliOnMsg263();
    CiCliOnMsg256();
    CiCliOnMsg257(1, 2);
    EXPECT_FALSE(CiCliIsCinematicRunning());
    EXPECT_TRUE(s_steps.empty());
}
