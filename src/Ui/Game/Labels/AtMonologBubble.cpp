// The speech bubble's picture: six columns (the 4-unit border at each side and the 8-unit tail
// between) by four rows (the 4-unit border above, the 10-unit tail band below) over the frame.
#include "Ui/Game/Labels/AtMonolog.h"

#include <algorithm>
#include <cmath>

namespace IAtMonologBubble {
namespace {

constexpr float BORDER = 4.0f, TAIL_WIDTH = 8.0f, TAIL_BAND = 10.0f;
constexpr float COLUMN_U[6] = {0, 1.0f / 16, 7.0f / 16, 9.0f / 16, 15.0f / 16, 1};
constexpr float ROW_V[4] = {0, 1.0f / 16, 27.0f / 32, 1};

constexpr std::array<uint16_t, AT_BUBBLE_INDICES> Indices() {
    std::array<uint16_t, AT_BUBBLE_INDICES> out{};
    size_t n = 0;
    for (uint16_t row = 0; row < 3; ++row) {
        for (uint16_t column = 0; column < 5; ++column) {
            const uint16_t a = uint16_t(row * 6 + column), b = uint16_t(a + 1), c = uint16_t(a + 6),
                           d = uint16_t(a + 7);
            for (const uint16_t i : {a, c, b, b, c, d})
                out[n++] = i;
        }
    }
    return out;
}

} // namespace
} // namespace IAtMonologBubble

const std::array<uint16_t, AT_BUBBLE_INDICES> AT_BUBBLE_INDEX_LIST = IAtMonologBubble::Indices();

float AtMonologTailX(const FrRect & rect, float anchorFromLeft, float boxWidth) {
    using namespace IAtMonologBubble;
    const float w = rect.x1 - rect.x0;
    // fmax and fmin take a place that is not a number as the lower bound.
    const float a = std::fmin(std::fmax(anchorFromLeft, 0.0f), std::fmax(boxWidth, 0.0f));
    // The lower bound wins on a bubble too narrow for the tail between its borders.
    return rect.x0 + std::max(std::min(a - BORDER, w - BORDER - TAIL_WIDTH), BORDER);
}

void AtMonologGrid(const FrRect & r, float tailX, AtBubbleVertex out[AT_BUBBLE_VERTICES]) {
    using namespace IAtMonologBubble;
    const float xs[6] = {r.x0, r.x0 + BORDER, tailX, tailX + TAIL_WIDTH, r.x1 - BORDER, r.x1};
    const float ys[4] = {r.y1, r.y1 - BORDER, r.y0 + TAIL_BAND, r.y0};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
            out[row * 6 + column] = {xs[column], ys[row], 0, COLUMN_U[column], ROW_V[row]};
}
