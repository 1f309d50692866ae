// Building and caching colour ramps.
#include "Engine/Image/FntColor.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"

#include <algorithm>
#include <array>
#include <memory>

namespace IFntColor {

// Turns a fill colour and four thresholds into tables that map an intensity from 0 to 255 to a
// pixel in the wanted format. FntColorBuildRamp looks the key up in the cache and runs Build on a
// miss, which passes each entry through s_converter. The cache owns the tables, so a returned
// pointer lasts only until FntColorRelease frees that ramp. Each lookup resets the idle count that
// FntColorRelease raises.
uint32_t ConvertFromArgb(ImgFormat format, uint32_t argb) {
    return ImgFmtConvertPixel(format, IMG_ARGB_8888, argb);
}

FntPixelConverter s_converter = ConvertFromArgb;

struct CRampKey {
    ImgFormat format;
    uint32_t  fill;
    uint8_t   t0, t1, e0, e1;

    bool operator==(const CRampKey &) const = default;
    // The sum of the nine key values.
    uint32_t Hash() const {
        // Swapping two values, such as t0 and t1, gives the same sum, so lookups must also compare
        // the whole key.
        return uint32_t(format) + (fill & 0xFF) + (fill >> 8 & 0xFF) + (fill >> 16 & 0xFF) + (fill >> 24) + t0 + t1 +
               e0 + e1;
    }
};

struct CRamp {
    explicit CRamp(const CRampKey & key_) : key(key_) {}

    CRampKey  key;
    uint32_t  tables[FNT_RAMP_TABLES][FNT_RAMP_ENTRIES];
    uint32_t  idle = 0;
    CHashLink link{};
};

THashTable<CRamp> & Cache() {
    static THashTable<CRamp> cache(&CRamp::link);
    return cache;
}

// Each channel must be at most 255, or it would spill into its neighbour.
uint32_t Pack(const std::array<uint32_t, 3> & bgr, uint32_t alpha) {
    return alpha << 24 | bgr[2] << 16 | bgr[1] << 8 | bgr[0];
}

void Build(CRamp * ramp) {
    const CRampKey & key = ramp->key;
    const uint32_t col[3] = {key.fill & 0xFF, key.fill >> 8 & 0xFF, key.fill >> 16 & 0xFF};
    const uint32_t a = key.fill >> 24;
    const uint32_t t0 = key.t0, t1 = key.t1, e0 = key.e0, e1 = key.e1;
    uint32_t dark[3], bright[3];
    for (int c = 0; c < 3; ++c) {
        // With t1 = 64, e0 = 128 and a channel of 200, dark is 100. The division is why e0 must be
        // at least 1.
        dark[c] = std::min(t1, e0) * col[c] / e0;
        bright[c] = std::min(255u, (std::max(col[(c + 1) % 3], col[(c + 2) % 3]) + 5 * col[c]) / 3);
    }
    uint32_t alpha[256];
    std::array<uint32_t, 3> colour[256];
    for (uint32_t n = 0; n < 256; ++n) {
        // With t0 = 64, t1 = 192 and a = 255, n = 128 gives 127. When t1 <= t0 the middle case is
        // never reached, so nothing divides by zero.
        alpha[n] = n <= t0 ? 0 : n < t1 ? (n - t0) * a / (t1 - t0) : a;
        for (int c = 0; c < 3; ++c) {
            uint32_t v = dark[c];
            // Colour rises from dark at t1 through the fill at e0 to bright at e1. Equal
            // thresholds skip their slope and its division.
            if (n > e0 && n < e1)
                v = col[c] + int32_t(bright[c] - col[c]) * int32_t(n - e0) / int32_t(e1 - e0);
            else if (n > e0)
                v = bright[c];
            else if (n > t1)
                v = dark[c] + int32_t(col[c] - dark[c]) * int32_t(n - t1) / int32_t(e0 - t1);
            colour[n][c] = v;
        }
        ramp->tables[0][n] = s_converter(key.format, Pack(colour[n], alpha[n]));
    }
    for (uint32_t k = 1; k < FNT_RAMP_TABLES; ++k) {
        const uint32_t shadow = alpha[16 * (k - 1)];
        for (uint32_t n = 0; n < 256; ++n) {
            // Coverage of text over a black shadow: 128 over 128 gives 255 - 63 = 192, and a
            // channel of 200 is dimmed to 200 * 128 / 192 = 133.
            const uint32_t h = 255 - (255 - shadow) * (255 - alpha[n]) / 255;
            std::array<uint32_t, 3> c = colour[n];
            if (h)
                for (uint32_t & channel : c)
                    channel = channel * alpha[n] / h;
            ramp->tables[k][n] = s_converter(key.format, Pack(c, h));
        }
    }
    // Table 1 uses alpha[0], which is always 0, so it has no shadow and must equal table 0.
    ASSERT(std::equal(ramp->tables[0], ramp->tables[0] + 256, ramp->tables[1]));
}

void Free(CRamp * ramp) {
    HashRemove(&Cache(), ramp);
    delete ramp;
}

} // namespace IFntColor

void FntSetCallback(FntPixelConverter converter) {
    ASSERT(converter);
    IFntColor::s_converter = converter;
}

const uint32_t * FntColorBuildRamp(ImgFormat format, uint32_t fill, uint8_t t0, uint8_t t1, uint8_t e0, uint8_t e1) {
    using namespace IFntColor;
    ASSERT(e0 >= 1);
    const CRampKey key{format, fill, t0, t1, e0, e1};
    const uint32_t hash = key.Hash();
    CRamp * ramp = Cache().Find(hash, [&](const CRamp & entry) { return entry.key == key; });
    if (!ramp) {
        // The ramp enters the cache only once it is fully built.
        auto made = std::make_unique<CRamp>(key);
        Build(made.get());
        ramp = made.release();
        HashInsert(&Cache(), ramp, hash);
    }
    ramp->idle = 0;
    return ramp->tables[0];
}

void FntColorRelease(bool all) {
    using namespace IFntColor;
    for (CRamp * ramp = Cache().Head(); ramp;) {
        // The successor is read first because Free may delete the current ramp.
        CRamp * next = Cache().Next(ramp);
        if (all || ++ramp->idle > FNT_RAMP_IDLE_LIMIT)
            Free(ramp);
        ramp = next;
    }
}

uint32_t FntColorRampCount() {
    uint32_t count = 0;
    for (auto * ramp = IFntColor::Cache().Head(); ramp; ramp = IFntColor::Cache().Next(ramp))
        ++count;
    return count;
}
