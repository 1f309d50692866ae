// Random key actions, releases, buttons, mouse moves, timer expiries, frame ticks and server moves
// and stops on the walk module (a fixed seed, printed): no assertion fails; once nothing is held
// the camera requests 4 and 6 are clear; a double-tap window lasts its whole 0.2 s, so no timer
// of an earlier window is left to end it.
#include "GmWalkSupport.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Walk/GmWalkState.h"
#include "App/PrApi.h"
#include "Client/Character/CharCliNotice.h"

#include <cstdio>
#include <random>
#include <set>

namespace {

constexpr uint32_t SEED = 0x5EED0264;
constexpr int      STEPS = 20000;
constexpr int      CHECK_EVERY = 500;
constexpr uint32_t CAMERA_MOVING = 4, CAMERA_CURSOR_WALK = 6;
constexpr uint32_t KEYS[] = {WALK_KEY_FORWARD,    WALK_KEY_FORWARD2,    WALK_KEY_BACKWARD, WALK_KEY_LEFT,
                             WALK_KEY_RIGHT,      WALK_KEY_TURN_LEFT,   WALK_KEY_TURN_RIGHT, WALK_KEY_AROUND,
                             WALK_KEY_AUTORUN};

class GmWalkMutation : public CGmWalkTest {
protected:
    void Key(uint32_t key, bool down) {
        if (down == (m_down.count(key) != 0))
            return;
        if (down)
            m_down.insert(key);
        else
            m_down.erase(key);
        Run((down ? "kd " : "ku ") + std::to_string(key));
    }
    void Tick(uint32_t ms) {
        m_at += ms;
        Play({std::to_string(m_at) + " tick"});
    }
    // Everything let go, autorun off, and ticks past the turn-around's hold.
    void ReleaseAll() {
        while (!m_down.empty())
            Key(*m_down.begin(), false);
        GmWalkMouseButtons(0, false);
        GmWalkLeftRelease();
        GmWalkAutorunOff();
        Tick(600);
        Tick(100);
    }
    // With double tap on: two presses of forward 150 ms apart switch autorun on.
    void ProbeWindow() {
        IGmWalk::State & s = IGmWalk::Get();
        if (!(s.mode & IGmWalk::MODE_DOUBLE_TAP) || s.tapPending[IGmWalk::TAP_FORWARD] ||
            m_down.count(WALK_KEY_FORWARD))
            return;
        Key(WALK_KEY_FORWARD, true);
        Key(WALK_KEY_FORWARD, false);
        ASSERT_EQ(s.tapPending[IGmWalk::TAP_FORWARD], 1u);
        m_at += 150;
        AdvanceTo(m_at);
        Key(WALK_KEY_FORWARD, true);
        Key(WALK_KEY_FORWARD, false);
        ASSERT_EQ(s.keys.autorun, 1u) << "a window ended early";
    }

    std::set<uint32_t> m_down;
    uint32_t           m_at = 0;
};

TEST_F(GmWalkMutation, RandomInput) {
    std::printf("GmWalk mutation seed %u\n", SEED);
    std::mt19937 random(SEED);
    const auto pick = [&random](uint32_t n) { return uint32_t(random() % n); };
    const auto coordinate = [&random]() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random); };
    MakeOwn(5000.0f, 5000.0f);
    Notify(1);
    for (int step = 1; step <= STEPS && !HasFatalFailure(); ++step) {
        switch (pick(16)) {
        case 0:
        case 1:
        case 2: Key(KEYS[pick(std::size(KEYS))], true); break;
        case 3:
        case 4: Key(KEYS[pick(std::size(KEYS))], false); break;
        case 5: GmWalkClickAt({coordinate(), coordinate()}); break;
        case 6: GmWalkBeginHold(); break;
        case 7: GmWalkMouseMove({coordinate(), coordinate()}); break;
        case 8: GmWalkMouseButtons(pick(4) * 2, pick(2) != 0); break;
        case 9: GmWalkLeftRelease(); break;
        case 10:
        case 11: Tick(pick(300)); break;
        case 12: Place(1000.0f + 8.0f * float(pick(1000)), 1000.0f + 8.0f * float(pick(1000))); break;
        case 13: AgStopAgent(WALK_AGENT, 0); break;
        case 14: {
            const uintptr_t change[2] = {66, pick(2)};
            FrBroadcastMessage(UI_MSG_PREF_NUMBER_CHANGED, change, 0);
            break;
        }
        default:
            switch (pick(4)) {
            case 0: GmWalkEnable(WALK_PLAYER); break;
            case 1: FrBroadcastMessage(UI_MSG_OWN_ACTION_RESET, nullptr, 0); break;
            case 2: GmWalkSuspend(); break;
            default: ProbeWindow(); break;
            }
            break;
        }
        if (step % CHECK_EVERY == 0) {
            ReleaseAll();
            ASSERT_EQ(GmCamGetModeRequest(CAMERA_MOVING), 0u) << "step " << step;
            ASSERT_EQ(GmCamGetModeRequest(CAMERA_CURSOR_WALK), 0u) << "step " << step;
        }
        Sent();
    }
}

} // namespace
