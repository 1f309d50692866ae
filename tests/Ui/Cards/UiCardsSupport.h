// The card chooser's tests: a chooser under the error tests' recording parent, on the recording
// graphics device and sound device, driven by the frame cycle and by mouse and key events.
#pragma once
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Ui/Cards/UiCardSelectPanel.h"

#include <string>
#include <vector>

// The panel behind a chooser frame.
CUiCardSelect & UiCardsPanel(FrameId chooser);
// Where the middle of a card's face (as last placed) shows, in the chooser's client units.
Vec2 UiCardsFacePoint(FrameId chooser, uint32_t index);

// The textures the recorder's render-target commands named, in order (0xFFFFFFFF: the back
// buffer); cards show what is drawn into them.
std::vector<uint32_t> UiCardsRenderTargets(const CGrRecorder & recorder);

// The error tests' frames on a known display, rendering, with the sounds played recorded.
class CUiSoundsTest : public CUiErrorTest {
protected:
    static constexpr uint32_t SOUND_HIGHLIGHT = 175324, SOUND_ENTRY = 175326, SOUND_BUTTON = 175328,
                              SOUND_CHOSEN = 175330;

    void SetUp() override;
    void TearDown() override;
    // The interface sounds played since the last call, by archive file (0: another sound).
    static std::vector<uint32_t> TakeSounds();

    static inline std::vector<std::wstring> s_played;
    CSndTestClock m_clock;
    CSndRecDevice m_sound;
};

class CUiCardsTest : public CUiSoundsTest {
protected:
    // The play-mode page's, and a deep arc whose cards all stand in sight, never scrolled.
    static constexpr UiCardSelectParam PAGE = {0.6f, 0.6f, -0.2f, 0, 1.0f, 4};
    static constexpr UiCardSelectParam ROW = {0.5f, 0.5f, 0.6f, 0.8f, 1.0f, 7};
    void SetUp() override;
    void TearDown() override;

    // A chooser filling the 800 x 600 parent with `count` selectable cards (the listed ones not).
    void Open(uint32_t count, const UiCardSelectParam & param = PAGE, std::vector<uint32_t> unselectable = {});
    CUiCardSelect & Panel() const { return UiCardsPanel(m_cards); }
    void Send(uint32_t message, uintptr_t data = 0, uintptr_t result = 0) const;
    int32_t Chosen() const;
    // The mouse over a card's face, and a press there (twice: a double click).
    void PointAt(uint32_t index);
    void ClickAt(Vec2 client, bool twice = false);
    void Key(uint32_t action);

    FrameId       m_parent = 0;
    FrameId       m_cards = 0;
    HandleRec *   m_material = nullptr;
};
