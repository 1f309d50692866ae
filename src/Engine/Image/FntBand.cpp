// Band plan: the visible part of a text line, its intensity buffer and how its bands fill textures.
#include "Engine/Image/FntBand.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace IFntBand {

// Finds the pixels of a text line that the clip rectangle leaves visible and cuts them into bands
// stacked in textures at most 256 on a side. FntBandInit must run first: it stores the visible
// rectangle and band size and allocates the level buffer. FntBandPlan derives texture counts and
// sizes from those fields, while FntBandGetRect and FntBandCellPosition place a single band. They
// rely on one shared rule: neighbouring bands overlap by one column.
constexpr uint32_t MAX_SIDE = 256;

uint32_t Log2(uint32_t powerOfTwo) {
    return uint32_t(std::bit_width(powerOfTwo)) - 1;
}

// 70 becomes 128, 300 is capped at 256 and 2 is raised to 4.
uint32_t BufferSide(uint32_t side) {
    return std::max<uint32_t>(4, std::bit_ceil(std::min(side, MAX_SIDE)));
}

// The visible rectangle against the clip rectangle, in 64 bits so clipping far outside the line
// cannot wrap; empty (all 0) when nothing is visible.
void Clip(FntBand * plan, float size, FntPoint position, const FntClip & clip, ImgSize pixels) {
    const double w = pixels.width, h = pixels.height;
    const double extent = w * size / h;
    // Edges round outwards to keep partly visible pixels. Rows count down while output y grows up,
    // so clip.y0 sets y1 and clip.y1 sets y0. A line of 400 x 20 pixels at size 10 has 2 pixels
    // per unit: a clip bottom 2 units above the position gives y1 = 16, a clip top 7 units above
    // it gives y0 = 6.
    int64_t x0 = 0, y0 = 0, x1 = pixels.width, y1 = pixels.height;
    if (clip.x0 > position.x)
        x0 = int64_t(std::floor((double(clip.x0) - position.x) * w / extent));
    if (extent + position.x > clip.x1)
        x1 = int64_t(std::ceil(std::max(0.0, double(clip.x1) - position.x) * w / extent));
    if (clip.y0 > position.y)
        y1 = int64_t(h) - int64_t(std::floor((double(clip.y0) - position.y) * h / size));
    if (double(size) + position.y > clip.y1)
        y0 = int64_t(std::floor((double(size) + position.y - clip.y1) * h / size));
    if (x0 >= x1 || y0 >= y1)
        return;
    plan->x0 = uint32_t(x0);
    plan->y0 = uint32_t(y0);
    plan->x1 = uint32_t(x1);
    plan->y1 = uint32_t(y1);
}

} // namespace IFntBand

void FntBandInit(FntBand * plan, float size, FntPoint position, const FntClip & clip, ImgSize pixels) {
    using namespace IFntBand;
    *plan = FntBand{};
    if (pixels.width && pixels.height && size != 0 && double(pixels.width) * size / pixels.height != 0)
        Clip(plan, size, position, clip, pixels);
    // The 2 leaves one spare column on each side of the visible part. An empty plan still gets a 4
    // x 4 buffer.
    plan->bandWidth = BufferSide(plan->x1 - plan->x0 + 2);
    plan->bandHeight = BufferSide(plan->y1 - plan->y0 + 1);
    plan->levelCount = std::max(Log2(plan->bandWidth), Log2(plan->bandHeight)) + 1;
    size_t bytes = 0;
    for (uint32_t i = 0; i < plan->levelCount; ++i)
        bytes += size_t(std::max(1u, plan->bandWidth >> i)) * std::max(1u, plan->bandHeight >> i);
    // The pointer table comes first, where the allocation is aligned for pointers.
    const size_t table = plan->levelCount * sizeof(uint8_t *);
    plan->buffer = std::make_unique<uint8_t[]>(table + bytes);
    plan->levels = reinterpret_cast<uint8_t **>(plan->buffer.get());
    uint8_t * level = plan->buffer.get() + table;
    for (uint32_t i = 0; i < plan->levelCount; ++i) {
        plan->levels[i] = level;
        level += size_t(std::max(1u, plan->bandWidth >> i)) * std::max(1u, plan->bandHeight >> i);
    }
}

FntBandLayout FntBandPlan(const FntBand & plan) {
    using namespace IFntBand;
    FntBandLayout layout{};
    const uint32_t w = plan.x1 - plan.x0 + 2;
    // A full band has 256 columns but shares one with its neighbour, so each adds 255: w = 256
    // needs one band, 257 needs two.
    layout.bands = (w + 253) / 255;
    const uint32_t perTexture = MAX_SIDE / plan.bandHeight;
    ASSERT(perTexture * plan.bandHeight == MAX_SIDE);
    layout.textures = (layout.bands + perTexture - 1) / perTexture;
    const uint32_t inLast = (layout.bands - 1) % perTexture + 1;
    ImgSize last;
    if (inLast > 1) {
        last = {MAX_SIDE, std::max<uint32_t>(4, std::bit_ceil(inLast * plan.bandHeight))};
    } else {
        // For w = 600 there are three bands, and the last has 600 - 510 = 90 columns, which rounds
        // up to 128.
        const uint32_t lastBand = w <= MAX_SIDE ? w : w - 255 * (layout.bands - 1);
        last = {std::max({4u, plan.bandHeight, std::bit_ceil(lastBand)}), plan.bandHeight};
    }
    // Keeps the width at most eight times the height: 256 x 16 becomes 256 x 32.
    while (Log2(last.width) > Log2(last.height) + 3)
        last.height *= 2;
    layout.lastSize = last;
    layout.lastLevels = std::min(plan.levelCount, std::max(Log2(last.width), Log2(last.height)) + 1);
    if (layout.textures >= 2) {
        layout.fullSize = {MAX_SIDE, MAX_SIDE};
        layout.fullLevels = plan.levelCount;
    } else {
        layout.fullSize = layout.lastSize;
        layout.fullLevels = layout.lastLevels;
    }
    return layout;
}

bool FntBandGetRect(const FntBand & plan, uint32_t n, uint32_t * textureWidth, FntBandRect * rect,
                    int32_t * lastColumn) {
    if (plan.x0 >= plan.x1)
        return false;
    // With 256-wide bands and plan.x0 = 0, band 0 covers columns -1 to 254 and band 1 starts at
    // 254 again.
    const int64_t x0 = int64_t(plan.x0) + int64_t(n) * (plan.bandWidth - 1) - 1;
    if (x0 >= int64_t(plan.x1))
        return false;
    int64_t x1 = x0 + plan.bandWidth;
    *textureWidth = plan.bandWidth;
    // The last band stops one column past the visible part, and its texture shrinks to the next
    // power of two.
    if (x1 > int64_t(plan.x1) + 1) {
        x1 = int64_t(plan.x1) + 1;
        *textureWidth = std::max<uint32_t>(4, std::bit_ceil(uint32_t(x1 - x0)));
    }
    *rect = {int32_t(x0), int32_t(plan.y0), int32_t(x1), int32_t(plan.y1)};
    *lastColumn = int32_t(x1 - 1);
    return true;
}

// With a band height of 64, four bands fit a texture, so band 6 lies in texture 1 at height 128.
uint32_t FntBandCellPosition(const FntBand & plan, uint32_t n, ImgSize * offset) {
    const uint32_t perTexture = std::max(1u, IFntBand::MAX_SIDE / plan.bandHeight);
    *offset = {0, plan.bandHeight * (n % perTexture)};
    return n / perTexture;
}

uint8_t * FntBandClearPage(FntBand * plan, ImgSize size) {
    ASSERT(plan->levels);
    // Only areas are compared, so a 64 x 64 page fits a 128 x 32 buffer.
    ASSERT(uint64_t(size.width) * size.height <= uint64_t(plan->bandWidth) * plan->bandHeight);
    std::memset(plan->levels[0], 0, size_t(size.width) * size.height);
    return plan->levels[0];
}
