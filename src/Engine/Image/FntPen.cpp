/*
 * Places glyphs along a line by tracking, besides the position, how far each of four height zones
 * is filled. For each glyph FntPenPlace picks the x and FntPenAdvance then raises the right edges,
 * so they must be called in that order. FntPenReset and FntPenSpace bring all zones to one value.
 */
#include "Engine/Image/FntPen.h"

#include <algorithm>

void FntPenReset(FntPen * pen, uint32_t x) {
    pen->x = x;
    std::fill(std::begin(pen->right), std::end(pen->right), x);
}

uint32_t FntPenPlace(FntPen * pen, const FntProfile & profile, uint32_t spacing, bool afterProfiled) {
    // right[0] speaks for all zones here, since a reset and an unprofiled advance set the four
    // alike.
    if (!profile.profiled && !afterProfiled) {
        pen->x = std::max(pen->x, pen->right[0]) + spacing;
        return pen->x;
    }
    uint32_t extent = 0;
    for (int z = 0; z < 4; ++z) {
        if (!profile.width[z])
            continue;
        // A right edge of 20 and ink starting 3 columns in give 17, so the ink begins at the edge.
        const uint32_t required = profile.left[z] > pen->right[z] ? pen->right[z] : pen->right[z] - profile.left[z];
        pen->x = std::max(pen->x, required);
        extent = std::max(extent, profile.left[z] + profile.width[z]);
    }
    pen->x += spacing;
    // A glyph tucks under the previous one by at most a third of its own extent.
    for (uint32_t right : pen->right) {
        // The test prevents unsigned wrap; a right edge of 50 and an extent of 30 hold the pen at
        // 40 or beyond.
        if (right >= extent / 3)
            pen->x = std::max(pen->x, right - extent / 3);
    }
    return pen->x;
}

uint32_t FntPenAdvance(FntPen * pen, const FntProfile & profile, uint32_t extra) {
    if (!profile.profiled) {
        const uint32_t r = std::max(pen->x + extra + profile.width[0], pen->right[0] + extra);
        pen->x += extra;
        std::fill(std::begin(pen->right), std::end(pen->right), r);
        return r;
    }
    pen->x += extra;
    uint32_t reached = pen->x;
    for (int z = 0; z < 4; ++z) {
        const uint32_t r = (profile.width[z] ? profile.left[z] + profile.width[z] : 0) + pen->x;
        pen->right[z] = std::max(r, pen->right[z] + extra);
        reached = std::max(reached, pen->right[z]);
    }
    return reached;
}

uint32_t FntPenSpace(FntPen * pen, uint32_t width) {
    const uint32_t m = std::max(pen->x, *std::max_element(std::begin(pen->right), std::end(pen->right)));
    FntPenReset(pen, m + width);
    return m;
}
