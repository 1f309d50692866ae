// The walk tests' bench: a key frame that hands its key actions to the in-game view's key
// handling, over the real mission, character and agent models with the player's own character
// standing on a flat map, the thread clock stepped by the test. What the walk does comes back as
// timed lines: the requests sent on the game connection, the facing it gave the own character
// and the camera requests it changed.
#pragma once
#include "Ui/Shell/Errors/UiErrorSupport.h"
#include "Engine/Agent/Agent.h"

#include <string>
#include <vector>

using WalkLines = std::vector<std::string>;

// Keys bound to the movement actions (their key codes are letters).
constexpr uint32_t WALK_KEY_FORWARD = 87, WALK_KEY_BACKWARD = 83, WALK_KEY_LEFT = 65, WALK_KEY_RIGHT = 68,
                   WALK_KEY_TURN_LEFT = 81, WALK_KEY_TURN_RIGHT = 69, WALK_KEY_AROUND = 88, WALK_KEY_AUTORUN = 82,
                   WALK_KEY_FORWARD2 = 31;
constexpr uint32_t WALK_PLAYER = 2, WALK_AGENT = 40;

class CGmWalkTest : public CUiErrorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The own character of WALK_PLAYER on WALK_AGENT at (x, y), facing +x; bit 0 of its owner
    // notice is the readiness that makes it the player's.
    void MakeOwn(float x, float y);
    void Notify(uint32_t bits);
    // The own character's display copy moved there.
    void Place(float x, float y);
    // Steps at times in ms from the start, each "T word ...": "kd K" and "ku K" keys, "tick"
    // (the frame step with the time since the last tick), "click X Y", "hold", "move X Y",
    // "buttons MASK 1|0", "lrelease", "suspend", "enable", "place X Y", "moveto X Y", "autorunoff".
    // The lines that came of them, each "T what".
    WalkLines Play(const std::vector<std::string> & steps);
    // The clock to the time, due timers fired.
    void AdvanceTo(uint32_t ms);
    // The lines since the last call, without times.
    WalkLines Sent();

    FrameId  m_keys = 0;
    uint32_t m_start = 0, m_ms = 0, m_lastTick = 0;
    bool     m_cameras[11] = {};
    std::string m_facing;  // as last given
};

std::string WalkFloat(float value);
