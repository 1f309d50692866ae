// The effect kernels and the registry FontConvert picks them from: one indexed load per pixel,
// the effects differing only in which shadow table they index.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Image/FntColor.h"

#include <algorithm>

namespace IFntConv {

// GR_TEXT_ACCEL, GR_TEXT_STRIKE and GR_TEXT_UNDERLINE fall outside the mask: no kernel is
// registered for them, and a bit left in would make FntConvFind's exact match fail.
constexpr uint32_t EFFECT_MASK = 0x7D;

const uint32_t * Table(const uint32_t * ramp, uint32_t k) {
    return ramp + size_t(k) * FNT_RAMP_ENTRIES;
}

// Runs `pick(x, y, d)` -> table index for every pixel and stores that table's entry for d.
template <class Pixel, class Pick>
void Walk(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp, Pick pick) {
    for (uint32_t y = 0; y < size.height; ++y) {
        // The pitch counts pixels, so it is added after the cast; added to the byte pointer it
        // would fall short for 16 and 32-bit pixels.
        Pixel * row = reinterpret_cast<Pixel *>(dest) + size_t(y) * pitch;
        for (uint32_t x = 0; x < size.width; ++x) {
            const uint8_t d = source[size_t(y) * size.width + x];
            const auto [k, entry] = pick(x, y, d);
            row[x] = Pixel(Table(ramp, k)[entry]);
        }
    }
}

struct Pick {
    uint32_t table;
    uint32_t entry;
};

template <class Pixel>
void Plain(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp) {
    Walk<Pixel>(dest, pitch, source, size, ramp, [](uint32_t, uint32_t, uint8_t d) { return Pick{0, d}; });
}

// Spreads ink one column to the right by taking the stronger of a pixel and its left neighbour:
// 200 followed by 50 gives 200, 200. Reading the source rather than the output stops the spread
// after one column.
template <class Pixel>
void Bold(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp) {
    Walk<Pixel>(dest, pitch, source, size, ramp, [&](uint32_t x, uint32_t y, uint8_t d) {
        const uint8_t left = x ? source[size_t(y) * size.width + x - 1] : 0;
        return Pick{0, left ? std::max(left, d) : d};
    });
}

template <class Pixel>
void Inverse(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp) {
    Walk<Pixel>(dest, pitch, source, size, ramp, [](uint32_t, uint32_t, uint8_t d) { return Pick{0, 255u - d}; });
}

// Sum of the intensities within `radius` of (x, y), clipped at the edges.
uint32_t Neighbourhood(const uint8_t * source, ImgSize size, uint32_t x, uint32_t y, int32_t radius) {
    uint32_t sum = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy) {
        // Signed 64-bit arithmetic lets row -1 be recognised as outside; in uint32_t it would
        // wrap.
        const int64_t row = int64_t(y) + dy;
        if (row < 0 || row >= int64_t(size.height))
            continue;
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            const int64_t column = int64_t(x) + dx;
            if (column >= 0 && column < int64_t(size.width))
                sum += source[size_t(row) * size.width + size_t(column)];
        }
    }
    return sum;
}

// The 3 x 3 sum selects the table while the pixel's own intensity still selects the entry: a sum
// of 100 gives table 100 / 32 + 1 = 4, and from 512 on the table is capped at 16. Sums of 0 and 1
// keep table 0.
template <class Pixel>
void Outline(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp) {
    Walk<Pixel>(dest, pitch, source, size, ramp, [&](uint32_t x, uint32_t y, uint8_t d) {
        const uint32_t s = Neighbourhood(source, size, x, y, 1);
        return Pick{s >= 512 ? 16 : s > 1 ? s / 32 + 1 : 0, d};
    });
}

// The neighbour up and to the left casts the shadow, so it falls down and to the right.
// Intensities 1..255 map to tables 1..16 (100 gives 100 / 16 + 1 = 7); 0 or a missing neighbour
// keeps table 0.
template <class Pixel>
void Shadow(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp) {
    Walk<Pixel>(dest, pitch, source, size, ramp, [&](uint32_t x, uint32_t y, uint8_t d) {
        const uint8_t u = x && y ? source[size_t(y - 1) * size.width + x - 1] : 0;
        return Pick{u ? u / 16u + 1 : 0, d};
    });
}

// Mirrors Shadow by reading the neighbour below and to the right. The last row and column have
// none and use table 0.
template <class Pixel>
void ShadowUp(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp) {
    Walk<Pixel>(dest, pitch, source, size, ramp, [&](uint32_t x, uint32_t y, uint8_t d) {
        const bool inside = x + 1 < size.width && y + 1 < size.height;
        const uint8_t u = inside ? source[size_t(y + 1) * size.width + x + 1] : 0;
        return Pick{u ? u / 16u + 1 : 0, d};
    });
}

// Selects the table like Outline, but from 5 x 5 pixels: a sum of 1200 gives v = 100 and table 7,
// and a fully lit neighbourhood, 6375 / 12 = 531, hits the cap of 16.
template <class Pixel>
void Glow(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size, const uint32_t * ramp) {
    Walk<Pixel>(dest, pitch, source, size, ramp, [&](uint32_t x, uint32_t y, uint8_t d) {
        const uint32_t v = Neighbourhood(source, size, x, y, 2) / 12;
        return Pick{v >= 256 ? 16 : v > 0 ? v / 16 + 1 : 0, d};
    });
}

struct CRegistration {
    uint32_t      bytesPerPixel;
    uint32_t      flags;
    FntConvKernel kernel;
};

// Each pixel size listed has an entry with effect 0, on which FontConvert falls back. Effects do
// not combine: bold with shadow, 0x11, matches no entry.
constexpr CRegistration REGISTRATIONS[] = {
    {1, 0, Plain<uint8_t>},
    {2, 0, Plain<uint16_t>},
    {4, 0, Plain<uint32_t>},
    {2, GR_TEXT_BOLD, Bold<uint16_t>},
    {1, GR_TEXT_INVERSE, Inverse<uint8_t>},
    {2, GR_TEXT_INVERSE, Inverse<uint16_t>},
    {4, GR_TEXT_INVERSE, Inverse<uint32_t>},
    {2, GR_TEXT_OUTLINE, Outline<uint16_t>},
    {1, GR_TEXT_SHADOW, Shadow<uint8_t>},
    {2, GR_TEXT_SHADOW, Shadow<uint16_t>},
    {4, GR_TEXT_SHADOW, Shadow<uint32_t>},
    {2, GR_TEXT_SHADOW_UP, ShadowUp<uint16_t>},
    {2, GR_TEXT_GLOW, Glow<uint16_t>},
};

} // namespace IFntConv

FntConvKernel FntConvFind(uint32_t bytesPerPixel, uint32_t flags) {
    for (const IFntConv::CRegistration & r : IFntConv::REGISTRATIONS) {
        if (r.bytesPerPixel == bytesPerPixel && r.flags == flags)
            return r.kernel;
    }
    return nullptr;
}

void FontConvert(uint8_t * const target[], uint32_t x, uint32_t y, uint32_t pitch, const uint8_t * const source[],
                 ImgSize size, uint32_t levels, uint32_t flags, const uint32_t * ramp, uint32_t bytesPerPixel) {
    ASSERT(pitch >= size.width);
    const uint32_t effects = flags & IFntConv::EFFECT_MASK;
    FntConvKernel kernel = FntConvFind(bytesPerPixel, effects);
    // The text is still drawn, only without its effect; the assert fails just for a pixel size
    // without a plain kernel, such as 3.
    if (!kernel) {
        LogPrintA(LOG_LEVEL_ERROR, "FontConvert(): No converter available for effects 0x%x", effects);
        kernel = FntConvFind(bytesPerPixel, 0);
        ASSERT(kernel);
    }
    for (uint32_t i = 0; i < levels; ++i) {
        // Pitch and width shrink by the same shift, so the pitch stays at least the width on each
        // level.
        const uint32_t levelPitch = std::max(1u, pitch >> i);
        const ImgSize levelSize{std::max(1u, size.width >> i), std::max(1u, size.height >> i)};
        // The position shrinks with the level too: x = 10 lands at column 2 of level 2.
        uint8_t * dest = target[i] + size_t(bytesPerPixel) * (size_t(y >> i) * levelPitch + (x >> i));
        kernel(dest, levelPitch, source[i], levelSize, ramp);
    }
}
