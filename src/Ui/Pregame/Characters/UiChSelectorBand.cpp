// The band along the selector's upper edge: two mirrored ends and a middle stretched from one
// column of the picture.
#include "Ui/Pregame/Characters/UiChSelectorPanel.h"

#include "Ui/Controls/UiArt.h"

#include <algorithm>

namespace IUiChSelectorBand {
namespace {

constexpr uint32_t BAND_LAYER = 1;
constexpr uint32_t BAND_TEXTURE_FLAGS = 48, BAND_OP = 7, BAND_STAGE = 402, BAND_FLAGS = 992;
constexpr float BAND_HEIGHT = 256, END_WIDTH = 502, TEXTURE_WIDTH = 512;
constexpr float TOP_V = 1.0f / 512, BOTTOM_V = 511.0f / 512;

} // namespace
} // namespace IUiChSelectorBand

using namespace IUiChSelectorBand;

// Fills a strip of four columns, left to right, with an upper and a lower vertex per column and
// five floats per vertex: x, y, z, u, v. At width 1200 the columns stand at 0, 502, 698 and 1200;
// at width 800 the two ends shrink to 400 and the middle has no width.
void UiChSelectorBandVertices(float width, float height, float vertices[UI_ART_STRIP_FLOATS]) {
    float end = END_WIDTH, middleU = END_WIDTH / TEXTURE_WIDTH;
    if (width < 2 * END_WIDTH) {
        end = width / 2;
        middleU = end / END_WIDTH;
    }
    const float xs[4] = {0, end, width - end, width};
    // The two inner columns share one u, which stretches a single picture column across the
    // middle; going back to 0 mirrors the right end.
    const float us[4] = {0, middleU, middleU, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        const float upper[5] = {xs[i], height, 0, us[i], TOP_V};
        // y grows upward: a height of 600 puts the band between 600 and 344.
        const float lower[5] = {xs[i], height - BAND_HEIGHT, 0, us[i], BOTTOM_V};
        std::copy_n(upper, 5, vertices + 10 * i);
        std::copy_n(lower, 5, vertices + 10 * i + 5);
    }
}

void CUiChSelector::OnDrawContent(uintptr_t data) {
    const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
    float vertices[UI_ART_STRIP_FLOATS];
    UiChSelectorBandVertices(record.width, record.height, vertices);
    const UiArtStrip art{UI_CH_SELECTOR_BAND_PICTURE, BAND_TEXTURE_FLAGS, BAND_OP, BAND_STAGE, BAND_FLAGS};
    UiArtDrawStrip(m_frame, BAND_LAYER, art, vertices);
}
