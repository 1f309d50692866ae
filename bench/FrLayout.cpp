// The layout pass after a display change: every rectangle of a 2,000-frame tree reset and laid
// out again, in frames per millisecond (target: the whole tree in under 4 ms).
#include "BenchUtil.h"

#include "Engine/Frame/FrRect.h"

#include <cstdint>

namespace {

// Panels and controls with borders, as most frames have.
void Bordered(const FrameMsg * msg, uintptr_t, uintptr_t result) {
    if (msg->message == FR_MSG_GET_MARGINS)
        *reinterpret_cast<FrMargins *>(result) = {2, 2, 2, 2};
}

constexpr uint32_t ANCHORS[4] = {FR_PLACE_LEFT | FR_PLACE_BOTTOM, FR_PLACE_RIGHT | FR_PLACE_TOP, 0,
                                 FR_PLACE_LEFT | FR_PLACE_RIGHT | FR_PLACE_BOTTOM};

} // namespace

int main() {
    constexpr int WINDOWS = 40, CONTROLS = 49;  // 2,000 frames under the root
    FrInitialize(nullptr);
    IFrame::LayoutPass();
    for (int w = 0; w < WINDOWS; ++w) {
        const FrameId window = FrCreate(0, 0, uint32_t(w), Bordered, 0, nullptr);
        FrSetPosition(window, {float(w % 8) * 120, float(w / 8) * 140}, {110, 130});
        IFrame::LayoutPass();
        for (int c = 0; c < CONTROLS; ++c) {
            const FrameId control = FrCreate(window, 0, uint32_t(c), Bordered, 0, nullptr);
            FrSetPlacement(control, {float(c % 7) * 15, float(c / 7) * 18}, {14, 16}, ANCHORS[c % 4]);
        }
    }
    IFrame::LayoutPass();
    const std::vector<BenchSide> sides = BenchInterleaved({[] {
        IFrame::RectResetAll();
        IFrame::LayoutPass();
    }});
    const double frames = WINDOWS * (1 + CONTROLS);
    BenchReportEnv("frame_layout_pass_2000", frames / (sides[0].best * 1e3), nullptr, "frames/ms", &sides[0]);
    FrShutdown();
    return 0;
}
