// The appearance and body steps on the recording devices with the generator's composite data: the
// creation steps' context set to a campaign, sex and profession, the previews the pickers load
// and the body scale slider's placements recorded, and a pre-game frame that reports the figure's
// extent on screen the test chooses.
#pragma once
#include "CrStepsSupport.h"

#include "Ui/Pregame/Creation/CrAppearance.h"

#include <array>
#include <vector>

struct CrLoad {
    FrameId  picker;
    uint32_t index;
    uint32_t round;
    bool operator==(const CrLoad &) const = default;
};

struct CrPlacement {
    bool  valid;
    Vec2  position, size;
};

class CCrAppearanceTest : public CCrStepsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The campaign, sex and profession the server stand-in confirms; the step the context is at.
    void Combination(uint32_t campaign, uint32_t sex, uint32_t profession);
    // The group at the appearance step (or the body panel at the body step) filling the parent.
    FrameId OpenGroup();
    FrameId OpenBody();
    FrameId Picker(uint32_t child) const { return FrGetChild(m_panel, child); }
    // The picker's choice of its field in the context.
    uint32_t Choice(uint32_t field) const;
    // Frames of 8 ms (the preview timer of 31.25 ms fires on every fourth).
    static void Ticks(uint32_t frames);
    std::vector<CrLoad> TakeLoads();
    std::vector<CrPlacement> TakePlacements();
    // The mouse over the middle of a frame.
    void Hover(FrameId frame);

    static inline std::array<float, 2> s_extent{};
};
