// The mission status line over a host frame: the backdrop and the buttons that status records set,
// the automated tournament window's answer and state.
#include "Ui/Shell/Errors/UiErrorSupport.h"
#include "Ui/Game/Hud/GmMissionStatus.h"

#include "Ui/Controls/Text/UiCtlTip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An automated tournament window that is open.
void OpenTournamentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == UI_MSG_QUERY_AUTO_TOURN_OPEN && result)
        *reinterpret_cast<uint32_t *>(result) = 1;
    FrDefaultProc(msg, data, result);
}

class GmMissionStatusTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        m_host = Make({'H', 0, 0, 0, 800, 600});
        m_line = FrCreate(m_host, 0, 85, GmMissionStatusProc, 0, nullptr);
        FrSetPosition(m_line, {100, 100}, {400, 60});
    }
    void Apply(uint32_t flags, uint32_t kind = 0, uint32_t duration = 0) {
        const GmMissionStatusRecord record = {{kind, 0, flags, 0, duration, 0}, nullptr, nullptr};
        FrSendMessage(m_line, GM_MISSION_STATUS_SET, reinterpret_cast<uintptr_t>(&record), 0);
    }
    // "b" for the tinted panel, "m" for the margins, then the buttons present: "0", "1", "2", and
    // "h" after a hidden one.
    std::string State() const {
        std::string out;
        if (FrHasProc(m_line, UiCtlTipProc))
            out += 'b';
        if (FrHasProc(m_line, GmMissionStatusMarginsProc))
            out += 'm';
        for (uint32_t id = 0; id < 3; ++id) {
            if (const FrameId button = FrGetChild(m_line, id)) {
                out += char('0' + id);
                if (!FrIsVisible(button))
                    out += 'h';
            }
        }
        return out;
    }

    FrameId m_host = 0, m_line = 0;
};

TEST_F(GmMissionStatusTest, RecordsSetBackdropAndButtons) {
    struct Step {
        uint32_t    flags;
        const char * state;
    };
    // One backdrop at a time whichever way the flag goes; the buttons follow each record.
    const Step steps[] = {
        {0x00, "m"},   {0x10, "b"},   {0x10, "b"},   {0x00, "m"},   {0x00, "m"}, {0x11, "b"},
        {0x5A, "b012"}, {0x02, "m0"}, {0x06, "m0"}, {0x08, "m1"}, {0x40, "m2"}, {0x00, "m"},
    };
    for (const Step & step : steps) {
        SCOPED_TRACE(step.flags);
        Apply(step.flags);
        EXPECT_EQ(State(), step.state);
    }
    // Plain margins 7, 9, 7, 9 around the content.
    const FrMargins margins = FrGetMargins(m_line);
    EXPECT_EQ((std::vector<float>{margins.left, margins.lower, margins.right, margins.upper}),
              (std::vector<float>{7, 9, 7, 9}));
}

TEST_F(GmMissionStatusTest, TournamentWindowHidesTheThirdButton) {
    const FrameId window = FrCreate(m_host, 0, 9, OpenTournamentProc, 0, nullptr);
    FrSubscribeMessage(window, UI_MSG_QUERY_AUTO_TOURN_OPEN);
    Apply(0x4A);
    EXPECT_EQ(State(), "m012h");
    const uint32_t closed = 0, open = 1;
    FrBroadcastMessage(UI_MSG_AUTO_TOURN_WINDOW_STATE, &closed, 0);
    EXPECT_EQ(State(), "m012");
    FrBroadcastMessage(UI_MSG_AUTO_TOURN_WINDOW_STATE, &open, 0);
    EXPECT_EQ(State(), "m012h");
    // Without button 2 the state changes nothing.
    Apply(0x02);
    FrBroadcastMessage(UI_MSG_AUTO_TOURN_WINDOW_STATE, &closed, 0);
    EXPECT_EQ(State(), "m0");
}

// A timer without its duration comes from a faulty server: the record is left out, logged.
TEST_F(GmMissionStatusTest, TimerWithoutDurationIsIgnored) {
    Apply(0x1A);
    Apply(0x02, 3, 0);
    EXPECT_EQ(State(), "b01");
    Apply(0x02, 3, 90);
    EXPECT_EQ(State(), "m0");
}

} // namespace
