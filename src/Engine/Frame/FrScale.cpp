// The UI scale: the size of one screen pixel in UI units, from the display size and the font
// scale; small displays show at least 792 x 536 units.
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>

namespace IFrame {
namespace {

// Turns the display size in pixels into one shared scale record, which the other calls read.
// ScaleApply fills it, and ScaleRefresh repeats that with the last size, so a changed font scale
// takes effect.
constexpr float MIN_WIDTH = 792;
constexpr float MIN_HEIGHT = 536;
constexpr uint64_t SMALL_DIAGONAL_SQUARED = 1280 * 1280;

struct CScale {
    float    uiScale = 1;
    float    width = 0;
    float    height = 0;
    uint32_t lastWidth = 0;
    uint32_t lastHeight = 0;
};

CScale & Scale() {
    static CScale s_scale;
    return s_scale;
}

} // namespace

void ScaleApply(uint32_t width, uint32_t height) {
    // A zero size keeps the previous scale; ScaleRefresh before the first real size therefore does
    // nothing.
    if (!width || !height)
        return;
    CScale & scale = Scale();
    float w = float(width);
    float h = float(height);
    float f = FrGetFontScale();
    if (w < MIN_WIDTH || h < MIN_HEIGHT) {
        // At font scale 1, 396 x 536 gives k = 0.5 and a screen of 792 x 1072 units.
        const float k = std::min(w / MIN_WIDTH, h / MIN_HEIGHT);
        if (k > 0) {
            w /= k;
            h /= k;
        }
    } else if (uint64_t(width) * width + uint64_t(height) * height < SMALL_DIAGONAL_SQUARED) {
        f *= 0.9f;
    }
    scale.uiScale = 1 / f;
    scale.width = w * (1 / f);
    scale.height = h * (1 / f);
    // Broadcast after the record is complete, so receivers read the new scale, and only when the
    // pixel size differs.
    if (width != scale.lastWidth || height != scale.lastHeight) {
        scale.lastWidth = width;
        scale.lastHeight = height;
        FrMsgBroadcast(FR_MSG_SCALE_CHANGED, 0, 0);
    }
}

void ScaleRefresh() {
    ScaleApply(Scale().lastWidth, Scale().lastHeight);
}

void ScaleScreenSize(float * width, float * height) {
    *width = Scale().width;
    *height = Scale().height;
}

void ScaleReset() {
    Scale() = CScale{};
}

} // namespace IFrame

float FrGetUiScale() {
    return IFrame::Scale().uiScale;
}
