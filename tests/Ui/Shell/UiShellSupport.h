// The shell's screen keys and options window on a stand-in root: a full-screen frame with the
// screen procedure attached that ticks the string cache each frame, a frame answering the screen
// state and recording what the shell broadcasts, the default key map, preferences loaded fresh
// for each test.
#pragma once
#include "../../Engine/Controls/CtlTestSupport.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the listener heard since the test began.
struct CShellHeard {
    std::vector<uint32_t>                          customise;  // the customise broadcasts' data
    std::vector<std::pair<uint32_t, std::wstring>> chat;       // channel, encoded text
    std::vector<std::pair<uint32_t, uint32_t>>     leaves;     // the leave broadcasts' words
};

class CUiShellTest : public CCtlKeyTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen state the stand-in game-screen frame answers.
    static void SetScreenState(uint32_t state);
    static CShellHeard & Heard();
    // A key pressed and released through the event context (key code, modifier mask).
    void Press(uint32_t key, uint32_t modifiers = 0);
    // UI frames: the tick, the frame (timers, layout, drawing), a layout pass.
    static void Frames(int count);
    // The root's child, 0 when absent or going.
    FrameId Child(uint32_t childId) const;
    // A button-0 click in the middle of a frame.
    void Click(FrameId frame);
    static FrRect ScreenRect(FrameId frame);

    std::optional<CCtlTextStrings> m_strings;
    FrameId                        m_root = 0;
};
